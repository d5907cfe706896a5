// The fixture server of tests/fixtures (playlist_server.py) over HTTP or
// FTP on a free port of 127.0.0.1, serving a folder's files and logging
// each file asked for; stopped when the object goes.
#pragma once

#include "support/FixtureServer.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

class PlaylistServer {
public:
    // The system's interpreter, which has the distribution's FTP server module.
    PlaylistServer(const std::string& scheme, const std::string& folder, const std::string& logFile)
        : m_scheme(scheme), m_log(logFile), m_server("/usr/bin/python3", "playlist_server.py", {scheme, folder, logFile})
    {
    }

    bool IsRunning() const { return m_server.Port() > 0; }
    std::string Url(const std::string& name) const
    {
        return m_scheme + "://127.0.0.1:" + std::to_string(m_server.Port()) + "/" + name;
    }
    // The "<path> <status>" lines of the files asked for so far.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Whether the line is among them ("/list.pls held": its answer waits).
    bool Logged(const std::string& line) const
    {
        const std::vector<std::string> lines = Requests();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

private:
    std::string m_scheme;
    std::string m_log;
    FixtureServer m_server;
};

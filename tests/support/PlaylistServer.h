// The fixture server of tests/fixtures (playlist_server.py) over HTTP or
// FTP on a free port of 127.0.0.1, serving a folder's files and logging
// each file asked for; stopped when the object goes.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class PlaylistServer {
public:
    PlaylistServer(const std::string& scheme, const std::string& folder, const std::string& logFile)
        : m_scheme(scheme), m_log(logFile)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            std::string script = std::string(std::getenv("MELODARA_SOURCE_DIR")) + "/tests/fixtures/playlist_server.py";
            // The system's interpreter, which has the distribution's FTP server module.
            ::execl("/usr/bin/python3", "python3", script.c_str(), scheme.c_str(), folder.c_str(), logFile.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (line.size() < 16 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        m_port = std::atoi(line.c_str());
    }
    ~PlaylistServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    PlaylistServer(const PlaylistServer&) = delete;
    PlaylistServer& operator=(const PlaylistServer&) = delete;

    bool IsRunning() const { return m_port > 0; }
    std::string Url(const std::string& name) const
    {
        return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + "/" + name;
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

private:
    std::string m_scheme;
    std::string m_log;
    pid_t m_pid = -1;
    int m_port = 0;
};

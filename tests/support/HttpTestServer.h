// The fixture server of tests/fixtures (http_test_server.py) on a free port
// of 127.0.0.1, stopped when the object goes. A folder given serves its
// files under "/files/".
#pragma once

#include "support/FixtureServer.h"

#include <string>

class HttpServer {
public:
    explicit HttpServer(const std::string& folder = {})
        : m_server("python3", "http_test_server.py", folder.empty() ? std::vector<std::string>{}
                                                                     : std::vector<std::string>{folder})
    {
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }
    int Port() const { return m_server.Port(); }

private:
    FixtureServer m_server;
};

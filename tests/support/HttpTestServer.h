// The fixture server of tests/fixtures (http_test_server.py) on a free port
// of 127.0.0.1, stopped when the object goes. A folder given serves its
// files under "/files/".
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class HttpServer {
public:
    explicit HttpServer(const std::string& folder = {})
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            std::string script = std::string(std::getenv("MELODARA_SOURCE_DIR")) + "/tests/fixtures/http_test_server.py";
            ::execlp("python3", "python3", script.c_str(), folder.empty() ? nullptr : folder.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The whole line: closing early would break the server's pipe.
        std::string line;
        char c = 0;
        while (line.size() < 16 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        m_port = std::atoi(line.c_str());
    }
    ~HttpServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

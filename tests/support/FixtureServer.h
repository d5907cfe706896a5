// A fixture server of tests/fixtures: a python3 script that prints the port
// it listens on (127.0.0.1) as its first line; stopped when the object goes.
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class FixtureServer {
public:
    // Runs interpreter script args...; the script names a file of tests/fixtures.
    FixtureServer(const char* interpreter, const std::string& script, const std::vector<std::string>& args)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        std::string path = std::string(std::getenv("MELODARA_SOURCE_DIR")) + "/tests/fixtures/" + script;
        std::vector<char*> argv{const_cast<char*>("python3"), path.data()};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execvp(interpreter, argv.data());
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
    ~FixtureServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// A sound server of one test's own (the test environment's null sink
// "ci_sink" as default), so that changing its volume or suspending it
// disturbs no other test; and pactl run against it.
#pragma once

#include "support/TempDir.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

class PrivateSoundServer {
public:
    PrivateSoundServer()
    {
        const char* old = std::getenv("PULSE_SERVER");
        if (old)
            m_old = old;
        const char* source = std::getenv("MELODARA_SOURCE_DIR");
        std::string script = std::string(source ? source : ".") + "/scripts/testenv";
        std::string out = Run("'" + script + "' start '" + m_dir.path() + "' 2>/dev/null");
        auto at = out.find("PULSE_SERVER=");
        if (at == std::string::npos)
            return;
        std::string value = out.substr(at + 13);
        value = value.substr(0, value.find('\n'));
        ::setenv("PULSE_SERVER", value.c_str(), 1);
        m_started = true;
    }
    ~PrivateSoundServer()
    {
        const char* source = std::getenv("MELODARA_SOURCE_DIR");
        std::string script = std::string(source ? source : ".") + "/scripts/testenv";
        Run("'" + script + "' stop '" + m_dir.path() + "' 2>/dev/null");
        if (m_old)
            ::setenv("PULSE_SERVER", m_old->c_str(), 1);
        else
            ::unsetenv("PULSE_SERVER");
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool Started() const { return m_started; }
    // pactl's output for the arguments.
    static std::string Pactl(const std::string& args) { return Run("pactl " + args + " 2>&1"); }
    // The volumes of ci_sink's channels in percent, as pactl reports them.
    static std::string SinkPercents()
    {
        std::string out = Pactl("get-sink-volume ci_sink");
        std::string percents;
        for (std::size_t at = out.find('%'); at != std::string::npos; at = out.find('%', at + 1)) {
            std::size_t start = out.find_last_of(' ', at) + 1;
            percents += (percents.empty() ? "" : " ") + out.substr(start, at - start + 1);
        }
        return percents;
    }

    // The channel volumes in dB of the program's sink input ("Melodara"), as
    // pactl lists them ("-40.00 -15.00"); empty without one.
    static std::string SinkInputDbs()
    {
        std::string out = Pactl("list sink-inputs");
        std::size_t app = out.find("application.name = \"Melodara\"");
        if (app == std::string::npos)
            return {};
        std::size_t begin = out.rfind("Sink Input #", app);
        std::size_t line = out.find("Volume:", begin == std::string::npos ? 0 : begin);
        std::string volume = out.substr(line, out.find('\n', line) - line);
        std::string dbs;
        for (std::size_t at = volume.find(" dB"); at != std::string::npos; at = volume.find(" dB", at + 1)) {
            std::size_t start = volume.find_last_of(' ', at - 1) + 1;
            dbs += (dbs.empty() ? "" : " ") + volume.substr(start, at - start);
        }
        return dbs;
    }

private:
    static std::string Run(const std::string& command)
    {
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            std::array<char, 256> buffer;
            while (std::fgets(buffer.data(), buffer.size(), pipe))
                out += buffer.data();
            ::pclose(pipe);
        }
        return out;
    }

    TempDir m_dir;
    std::optional<std::string> m_old;
    bool m_started = false;
};

// icecast2 of one test's own on a free port of 127.0.0.1, fed by ffmpeg
// sources of the test (a sine tone as MP3 or Ogg Vorbis), with titles set
// through the admin interface. The server and the sources end with the
// thread that made them, even when the test crashes (their parent-death
// signal), so none is left holding its port.
#pragma once

#include "support/TempDir.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class RadioServer {
public:
    static bool Available() { return Has("icecast2") && Has("ffmpeg") && Has("curl"); }

    // A port picked free may be taken by another program before icecast2
    // binds it: then another one is tried.
    RadioServer()
    {
        for (int tries = 0; tries < 3 && !m_started; ++tries) {
            m_port = FreePort();
            m_started = m_port && StartServer();
        }
    }
    ~RadioServer()
    {
        for (pid_t pid : m_sources)
            StopPid(pid);
        StopServer();
    }
    RadioServer(const RadioServer&) = delete;
    RadioServer& operator=(const RadioServer&) = delete;

    bool Started() const { return m_started; }
    int Port() const { return m_port; }
    std::string Url(const std::string& mount) const { return "http://127.0.0.1:" + std::to_string(m_port) + mount; }

    // Streams a tone in real time to the mount; "ogg" mounts get Vorbis.
    // Returns the source's process id.
    pid_t StartTone(const std::string& mount, int seconds, int frequency = 1000, const std::string& bitrate = "128k")
    {
        bool ogg = mount.size() > 4 && mount.substr(mount.size() - 4) == ".ogg";
        std::vector<std::string> args = {"ffmpeg", "-v", "error", "-re", "-f", "lavfi", "-i",
                                         "sine=frequency=" + std::to_string(frequency) + ":duration=" +
                                             std::to_string(seconds) + ":sample_rate=44100",
                                         "-ac", "2"};
        if (ogg)
            args.insert(args.end(), {"-c:a", "libvorbis", "-b:a", bitrate, "-metadata", "artist=Tone Maker",
                                     "-metadata", "title=Ogg Tone", "-content_type", "application/ogg", "-f", "ogg"});
        else
            args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", bitrate, "-content_type", "audio/mpeg",
                                     "-f", "mp3"});
        args.insert(args.end(), {"-ice_name", "Probe Radio", "-ice_genre", "Test Tones",
                                 "icecast://source:srcpass@127.0.0.1:" + std::to_string(m_port) + mount});
        pid_t pid = Spawn(args);
        m_sources.push_back(pid);
        return pid;
    }
    // Whether the mount is listed as live.
    bool MountLive(const std::string& mount) const
    {
        return Run("curl -s 'http://127.0.0.1:" + std::to_string(m_port) + "/status-json.xsl'").find(
                   "\"listenurl\":\"http://127.0.0.1:" + std::to_string(m_port) + mount + "\"") != std::string::npos;
    }
    // The title of an MP3 mount, through the admin interface.
    bool SetTitle(const std::string& mount, const std::string& title) const
    {
        std::string escaped;
        for (unsigned char c : title) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += std::isalnum(c) ? std::string(1, char(c)) : std::string(hex);
        }
        return Run("curl -s -u admin:adminpass 'http://127.0.0.1:" + std::to_string(m_port) +
                   "/admin/metadata?mount=" + mount + "&mode=updinfo&song=" + escaped + "'")
                   .find("successful") != std::string::npos;
    }
    static void StopPid(pid_t pid)
    {
        if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
            return;
        ::waitpid(pid, nullptr, 0);
    }
    void StopServer()
    {
        std::system(("'" + Script() + "' stop '" + m_dir.path() + "' >/dev/null 2>&1").c_str());
        StopPid(m_serving);
        m_serving = -1;
    }
    // Starts icecast2 again on the same port after StopServer (sources too
    // must be started again).
    bool StartServer()
    {
        std::remove(m_dir.file("icecast.pid").c_str()); // the server stopped before
        m_serving = Spawn({"sh", Script(), "serve", m_dir.path(), std::to_string(m_port)});
        if (std::system(("'" + Script() + "' ready '" + m_dir.path() + "' " + std::to_string(m_port) +
                         " >/dev/null 2>&1").c_str()) == 0)
            return true;
        StopServer();
        return false;
    }

private:
    static bool Has(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null").c_str()) == 0; }
    static std::string Script()
    {
        const char* source = std::getenv("MELODARA_SOURCE_DIR");
        return std::string(source ? source : ".") + "/tests/fixtures/icecast_radio.sh";
    }
    static int FreePort()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
        return port;
    }
    static pid_t Spawn(const std::vector<std::string>& args)
    {
        const pid_t parent = ::getpid();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127); // the test ended before the signal was set
            ::setsid();
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::freopen("/dev/null", "r", stdin);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    static std::string Run(const std::string& command)
    {
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }

    TempDir m_dir;
    int m_port = 0;
    bool m_started = false;
    pid_t m_serving = -1; // the shell that runs icecast2
    std::vector<pid_t> m_sources;
};

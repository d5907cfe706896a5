/*
 * Brings up the X server, the window manager and the notification area in that order, each waited
 * for before the next, since the later ones find the server through the DISPLAY that StartServer
 * sets. The children go into one list as they start, so after a failed step Stop still ends those
 * already running, in reverse order.
 */
#include "e2e/support/Desktop.h"

#include "e2e/support/Command.h"
#include "e2e/support/Wait.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

constexpr int kStartMs = 30000;

bool WindowManagerRuns()
{
    return CommandText({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, 5000).find("window id") != std::string::npos;
}

bool NotificationAreaRuns()
{
    return !CommandText({"xdotool", "search", "--class", "trayer"}, 5000).empty();
}

void Quiet()
{
    int devNull = ::open("/dev/null", O_RDWR);
    if (devNull < 0)
        return;
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
}

} // namespace

pid_t Desktop::Spawn(const std::vector<std::string>& argv)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        Quiet();
        ExecArgv(argv);
    }
    if (pid > 0)
        m_children.push_back(pid);
    return pid;
}

// Xvfb picks a free display number and writes it to the pipe once it
// listens.
bool Desktop::StartServer()
{
    // A plain pipe, not close-on-exec: Xvfb has to inherit the write end whose number it is given.
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Quiet();
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
        const std::string clients = std::to_string(kMaxClients);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", "-maxclients", clients.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return false;
    }
    // Recorded before the display number is known, so Stop also ends a server that never reports
    // one.
    m_children.push_back(pid);
    std::string number;
    pollfd in{fds[0], POLLIN, 0};
    char c = 0;
    // Read byte by byte up to the newline, with the time bound counting for each byte; a server
    // that ends early closes the pipe, which stops the loop. "99" gives the display ":99".
    while (::poll(&in, 1, kStartMs) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty())
        return false;
    m_display = ":" + number;
    ::setenv("DISPLAY", m_display.c_str(), 1);
    return true;
}

bool Desktop::Start()
{
    if (!StartServer()) {
        m_error = "Xvfb did not start";
        return false;
    }
    Spawn({"openbox", "--sm-disable"});
    if (!WaitUntil(WindowManagerRuns, kStartMs)) {
        m_error = "openbox did not start";
        return false;
    }
    Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "100",
           "--heighttype", "pixel", "--height", "24", "--SetDockType", "true", "--transparent", "false"});
    if (!WaitUntil(NotificationAreaRuns, kStartMs)) {
        m_error = "trayer did not start";
        return false;
    }
    return true;
}

void Desktop::Stop()
{
    // The last started goes first: the X server last.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        ::kill(*it, SIGTERM);
        // Polled without blocking: a child that ignores SIGTERM gets five seconds, then SIGKILL.
        if (!WaitUntil([pid = *it] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 5000)) {
            ::kill(*it, SIGKILL);
            ::waitpid(*it, nullptr, 0);
        }
    }
    // Makes a second Stop, such as the destructor's after an explicit one, do nothing.
    m_children.clear();
}

} // namespace e2e

#include "platform/webview/HelperProcess.h"

#include "platform/com/Module.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ui {

namespace {

// The socket's number in the helper.
constexpr int kHelperSocket = 3;
constexpr auto kEndWait = std::chrono::milliseconds(2000);

[[noreturn]] void RunChild(const char* path, int socket, const char* fdText, const char* windowText, pid_t parent)
{
    // Only what is safe between fork and exec in a process with threads.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    if (socket == kHelperSocket)
        ::fcntl(socket, F_SETFD, 0);
    else if (::dup2(socket, kHelperSocket) < 0)
        ::_exit(127);
    char* const argv[] = {const_cast<char*>(path), const_cast<char*>(fdText), const_cast<char*>(windowText), nullptr};
    ::execv(path, argv);
    ::_exit(127);
}

} // namespace

std::string HelperProcess::ProgramHelper()
{
    return com::ProgramFolder() + kWebViewHelperFile;
}

HelperProcess::~HelperProcess()
{
    End();
}

bool HelperProcess::Start(const std::string& path, unsigned long window, std::string* why)
{
    if (::access(path.c_str(), X_OK) != 0) {
        *why = "falta el programa " + path;
        return false;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *why = "no se ha podido crear la conexión con " + path;
        return false;
    }
    const std::string fdText = std::to_string(kHelperSocket);
    const std::string windowText = std::to_string(window);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0)
        RunChild(path.c_str(), ends[1], fdText.c_str(), windowText.c_str(), parent);
    ::close(ends[1]);
    if (m_pid < 0) {
        ::close(ends[0]);
        *why = "no se ha podido iniciar " + path;
        return false;
    }
    m_socket = ends[0];
    return true;
}

bool HelperProcess::Running()
{
    if (m_pid <= 0)
        return false;
    if (::waitpid(m_pid, nullptr, WNOHANG) == 0)
        return true;
    m_pid = -1;
    return false;
}

void HelperProcess::End()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    const auto end = std::chrono::steady_clock::now() + kEndWait;
    while (Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

} // namespace ui

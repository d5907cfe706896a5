/*
 * Forks and runs a helper program that talks over a socket pair, and ends it without blocking.
 * Start checks the file, makes the pair, forks, and hands the child's record to GLib, whose loop
 * calls OnExited once the process is reaped. End closes the socket and detaches that record, which
 * then outlives the HelperProcess until the loop has seen the exit. So the toolkit's loop must
 * keep running for the helper to be reaped or killed late.
 */
#include "platform/webview/HelperProcess.h"

#include "platform/com/Module.h"

#include <csignal>
#include <fcntl.h>
#include <glib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ui {

namespace {

// The socket's number in the helper.
constexpr int kHelperSocket = 3;
constexpr guint kEndWaitMs = 2000;

[[noreturn]] void RunChild(const char* path, int socket, const char* fdText, const char* windowText, pid_t parent)
{
    // Only what is safe between fork and exec in a process with threads.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come; a changed parent
    // pid shows that case.
    if (::getppid() != parent)
        ::_exit(127);
    // The pair is close-on-exec. dup2 gives a copy without that flag, but does nothing when both
    // numbers are equal, so there the flag is cleared by hand.
    if (socket == kHelperSocket)
        ::fcntl(socket, F_SETFD, 0);
    else if (::dup2(socket, kHelperSocket) < 0)
        ::_exit(127);
    char* const argv[] = {const_cast<char*>(path), const_cast<char*>(fdText), const_cast<char*>(windowText), nullptr};
    ::execv(path, argv);
    ::_exit(127);
}

} // namespace

// The process as the toolkit's loop watches it. Until the child watch has
// reaped it, its pid is not free again, so a kill reaches only it.
struct HelperProcess::Child {
    pid_t pid;
    bool ended = false;
    bool letGo = false;
    guint killTimer = 0;

    static void OnExited(GPid, gint, gpointer data)
    {
        auto* child = static_cast<Child*>(data);
        child->ended = true;
        if (child->killTimer)
            g_source_remove(child->killTimer);
        // Cleared with its source gone, so OnLate cannot run on a freed record.
        child->killTimer = 0;
        if (child->letGo)
            delete child;
    }
    static gboolean OnLate(gpointer data)
    {
        auto* child = static_cast<Child*>(data);
        child->killTimer = 0;
        ::kill(child->pid, SIGKILL);
        return G_SOURCE_REMOVE;
    }
};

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
    // Built before fork: allocating in the child could hang on a lock another thread held.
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
    m_child = new Child{m_pid};
    g_child_watch_add(m_pid, &Child::OnExited, m_child);
    return true;
}

bool HelperProcess::Running() const
{
    return m_child && !m_child->ended;
}

void HelperProcess::End()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_pid = -1;
    if (!m_child)
        return;
    // Already reaped means no callback is left to free the record, so it is freed here; otherwise
    // OnExited does it.
    if (m_child->ended) {
        delete m_child;
    } else {
        m_child->letGo = true;
        m_child->killTimer = g_timeout_add(kEndWaitMs, &Child::OnLate, m_child);
    }
    m_child = nullptr;
}

} // namespace ui

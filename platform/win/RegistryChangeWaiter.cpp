#include "platform/win/RegistryChangeWaiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Without inotify (no folder yet, no watches left) the wait looks again
// after this long.
constexpr int kFallbackMs = 250;

std::mutex& WaitersMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The eventfd of every waiter, with the file it waits on.
std::multimap<int, std::string>& Waiters()
{
    static std::multimap<int, std::string> waiters;
    return waiters;
}

void Signal(int fd)
{
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof(one));
}

} // namespace

RegistryChangeWaiter::RegistryChangeWaiter(const std::string& filePath) : m_path(filePath)
{
    // A file that is a link is saved where it points: watch there.
    char resolved[PATH_MAX];
    std::string watched = ::realpath(filePath.c_str(), resolved) ? resolved : filePath;
    std::size_t slash = watched.rfind('/');
    std::string folder = slash == std::string::npos ? "." : watched.substr(0, slash + 1);
    m_name = slash == std::string::npos ? watched : watched.substr(slash + 1);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_inotify >= 0 &&
        ::inotify_add_watch(m_inotify, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_CREATE) < 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
    if (m_wake >= 0) {
        std::lock_guard<std::mutex> lock(WaitersMutex());
        Waiters().emplace(m_wake, m_path);
    }
}

RegistryChangeWaiter::~RegistryChangeWaiter()
{
    if (m_wake >= 0) {
        std::lock_guard<std::mutex> lock(WaitersMutex());
        Waiters().erase(m_wake);
        ::close(m_wake);
    }
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void RegistryChangeWaiter::Wait()
{
    for (;;) {
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_inotify, POLLIN, 0}};
        int timeout = m_inotify >= 0 && m_wake >= 0 ? -1 : kFallbackMs;
        int ready = ::poll(fds, 2, timeout);
        if (ready <= 0)
            return; // the fallback's time is up (or a signal came): look again
        if (fds[0].revents) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(m_wake, &count, sizeof(count));
            return;
        }
        if (FileEventPending())
            return;
    }
}

// Reads the queued events; true when one concerns the file itself (saves
// of the lock file or the replacement file next to it do not count).
bool RegistryChangeWaiter::FileEventPending()
{
    alignas(inotify_event) char buffer[4096];
    bool ours = false;
    ssize_t length;
    while ((length = ::read(m_inotify, buffer, sizeof(buffer))) > 0) {
        for (char* at = buffer; at < buffer + length;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            if ((event->mask & IN_Q_OVERFLOW) || (event->len && m_name == event->name))
                ours = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return ours;
}

void RegistryChangeWaiter::FileSaved(const std::string& filePath)
{
    std::lock_guard<std::mutex> lock(WaitersMutex());
    for (auto& [fd, path] : Waiters())
        if (path == filePath)
            Signal(fd);
}

void RegistryChangeWaiter::WakeAll()
{
    std::lock_guard<std::mutex> lock(WaitersMutex());
    for (auto& entry : Waiters())
        Signal(entry.first);
}

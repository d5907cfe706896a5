#include "platform/ui/SingleInstanceChannel.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/win/RuntimeDir.h"
#include "platform/win/Sync.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Limits that keep a broken or hostile peer from holding the listener.
constexpr std::uint32_t kMaxArgs = 256;
constexpr std::uint32_t kMaxBytes = 1 << 20;
constexpr int kPeerTimeoutMs = 2000;

bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

bool ReadFull(int fd, void* buf, size_t n)
{
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, kPeerTimeoutMs) <= 0)
            return false;
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteFull(int fd, const void* buf, size_t n)
{
    auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

bool ReadArgs(int fd, std::vector<std::string>& args)
{
    std::uint32_t count = 0;
    if (!ReadFull(fd, &count, sizeof(count)) || count > kMaxArgs)
        return false;
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t len = 0;
        if (!ReadFull(fd, &len, sizeof(len)) || len > kMaxBytes - total)
            return false;
        total += len;
        std::string arg(len, '\0');
        if (len > 0 && !ReadFull(fd, arg.data(), len))
            return false;
        args.push_back(std::move(arg));
    }
    return true;
}

bool TrySend(const std::string& path, const std::vector<std::string>& args)
{
    sockaddr_un addr;
    if (!MakeAddress(path, addr))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    std::uint32_t count = static_cast<std::uint32_t>(args.size());
    ok = ok && WriteFull(fd, &count, sizeof(count));
    for (const std::string& arg : args) {
        std::uint32_t len = static_cast<std::uint32_t>(arg.size());
        ok = ok && WriteFull(fd, &len, sizeof(len)) && WriteFull(fd, arg.data(), arg.size());
    }
    char ack = 0;
    ok = ok && ReadFull(fd, &ack, 1) && ack == 1;
    ::close(fd);
    return ok;
}

} // namespace

bool CSingleInstanceChannel::Listen(const std::string& name, Handler handler)
{
    if (m_listenFd >= 0)
        return false;
    m_path = RuntimeObjectPath(name, ".sock");
    sockaddr_un addr;
    if (!MakeAddress(m_path, addr))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::unlink(m_path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 8) != 0 ||
        ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_handler = std::move(handler);
    m_thread = std::thread([this] { AcceptLoop(); });
    return true;
}

void CSingleInstanceChannel::Close()
{
    if (m_listenFd < 0)
        return;
    char stop = 0;
    [[maybe_unused]] ssize_t n = ::write(m_wakePipe[1], &stop, 1);
    m_thread.join();
    ::close(m_listenFd);
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    ::unlink(m_path.c_str());
    m_listenFd = -1;
}

void CSingleInstanceChannel::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            Serve(fd);
            ::close(fd);
        }
    }
}

void CSingleInstanceChannel::Serve(int fd)
{
    std::vector<std::string> args;
    if (!PeerIsSameUser(fd) || !ReadArgs(fd, args))
        return;
    char ack = 1;
    WriteFull(fd, &ack, 1);
    ui::Post([handler = m_handler, args = std::move(args)] { handler(args); });
}

bool CSingleInstanceChannel::Send(const std::string& name, const std::vector<std::string>& args,
                                  unsigned timeoutMs)
{
    std::string path = RuntimeObjectPath(name, ".sock");
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (TrySend(path, args))
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(50);
    }
}

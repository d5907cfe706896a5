#include "platform/ui/SingleInstanceChannel.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/win/RuntimeDir.h"
#include "platform/win/Sync.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// Limits that keep a broken or hostile peer from holding the listener.
constexpr int kPeerDeadlineMs = 2000; // for the whole request, not per byte
constexpr size_t kMaxPeers = 16;
constexpr size_t kMaxMessage = CSingleInstanceChannel::kMaxArgumentBytes + (1 << 16);
constexpr unsigned kRetryMs = 50;

// A socket's address in the runtime folder. A path longer than an address
// holds (108 bytes) is reached through the folder, opened here:
// "/proc/self/fd/N/<file>" names the same file, and always fits.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path)
    {
        std::memset(&m_addr, 0, sizeof(m_addr));
        m_addr.sun_family = AF_UNIX;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return;
        std::string name = path;
        if (name.size() >= sizeof(m_addr.sun_path)) {
            m_folderFd = ::open(path.substr(0, slash + 1).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (m_folderFd < 0)
                return;
            name = "/proc/self/fd/" + std::to_string(m_folderFd) + path.substr(slash);
        }
        if (name.size() >= sizeof(m_addr.sun_path))
            return;
        std::memcpy(m_addr.sun_path, name.c_str(), name.size());
        m_valid = true;
    }
    ~SocketAddress()
    {
        if (m_folderFd >= 0)
            ::close(m_folderFd);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool IsValid() const { return m_valid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_addr); }
    static socklen_t Size() { return sizeof(sockaddr_un); }

private:
    sockaddr_un m_addr;
    int m_folderFd = -1;
    bool m_valid = false;
};

bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

void PutWord(std::string& out, std::uint32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

bool GetWord(const std::string& in, size_t& pos, std::uint32_t& value)
{
    if (in.size() - pos < sizeof(value))
        return false;
    std::memcpy(&value, in.data() + pos, sizeof(value));
    pos += sizeof(value);
    return true;
}

// Count, then the length and bytes of each argument. Empty when the
// arguments exceed the byte cap.
std::string EncodeRequest(const std::vector<std::string>& args)
{
    size_t bytes = 0;
    for (const std::string& arg : args)
        bytes += arg.size();
    if (bytes > CSingleInstanceChannel::kMaxArgumentBytes || args.size() * 4 + 4 > kMaxMessage - bytes)
        return {};
    std::string out;
    PutWord(out, static_cast<std::uint32_t>(args.size()));
    for (const std::string& arg : args) {
        PutWord(out, static_cast<std::uint32_t>(arg.size()));
        out += arg;
    }
    return out;
}

enum class Parse { Incomplete, Complete, Invalid };

// Reads a request from what arrived so far; what it declares is checked
// against the caps before its bytes are there. An incomplete request sets
// need to the size it must reach before another try can get further.
Parse DecodeRequest(const std::string& in, std::vector<std::string>& args, size_t& need)
{
    args.clear();
    size_t pos = 0;
    std::uint32_t count = 0;
    need = pos + sizeof(count);
    if (!GetWord(in, pos, count))
        return Parse::Incomplete;
    if (count > kMaxMessage / 4)
        return Parse::Invalid;
    size_t bytes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t len = 0;
        need = pos + sizeof(len);
        if (!GetWord(in, pos, len))
            return Parse::Incomplete;
        bytes += len;
        if (bytes > CSingleInstanceChannel::kMaxArgumentBytes)
            return Parse::Invalid;
        need = pos + len;
        if (in.size() - pos < len)
            return Parse::Incomplete;
        args.emplace_back(in, pos, len);
        pos += len;
    }
    return pos == in.size() ? Parse::Complete : Parse::Invalid;
}

int MillisecondsLeft(ULONGLONG deadline)
{
    ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

// Waits for the descriptor until the deadline; false when the time ran out.
bool WaitFor(int fd, short events, ULONGLONG deadline)
{
    for (;;) {
        pollfd pfd{fd, events, 0};
        int rc = ::poll(&pfd, 1, MillisecondsLeft(deadline));
        if (rc > 0)
            return true;
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

bool SendAll(int fd, const std::string& data, ULONGLONG deadline)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t put = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0 || errno != EAGAIN || !WaitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

// The answer bytes: the request is queued; then whether it was acted on.
constexpr char kQueued = 1;
constexpr char kActed = 1;
constexpr char kRefused = 2;

// One byte from the peer; -1 when it hung up, failed or the time ran out.
int ReceiveByte(int fd, ULONGLONG deadline)
{
    for (;;) {
        char byte = 0;
        ssize_t got = ::recv(fd, &byte, 1, 0);
        if (got == 1)
            return static_cast<unsigned char>(byte);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || errno != EAGAIN || !WaitFor(fd, POLLIN, deadline))
            return -1;
    }
}

// A connected socket, or -1 once the deadline passed or the error is not
// one of a listener that is starting or busy.
int Connect(const SocketAddress& addr, ULONGLONG deadline)
{
    for (;;) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        // A Unix socket connects at once or fails at once (EAGAIN: the
        // listener's backlog is full); it never blocks here.
        if (::connect(fd, addr.Get(), SocketAddress::Size()) == 0)
            return fd;
        int error = errno;
        ::close(fd);
        bool retry = error == EAGAIN || error == ENOENT || error == ECONNREFUSED || error == EINTR;
        if (!retry || MillisecondsLeft(deadline) < static_cast<int>(kRetryMs))
            return -1;
        Sleep(kRetryMs);
    }
}

} // namespace

CSingleInstanceChannel::Request::Request(Request&& other) noexcept
    : args(std::move(other.args)), m_fd(std::exchange(other.m_fd, -1))
{
}

CSingleInstanceChannel::Request& CSingleInstanceChannel::Request::operator=(Request&& other) noexcept
{
    if (this != &other) {
        Release();
        args = std::move(other.args);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void CSingleInstanceChannel::Request::Answer(bool acted)
{
    if (m_fd < 0)
        return;
    // A start that did not wait has hung up: the answer is dropped.
    const char answer = acted ? kActed : kRefused;
    ::send(m_fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    Release();
}

void CSingleInstanceChannel::Request::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

struct CSingleInstanceChannel::Peer {
    int fd;
    ULONGLONG deadline;
    std::string data;
    size_t need = 0; // bytes to wait for before decoding again
};

bool CSingleInstanceChannel::Listen(const std::string& name, Notify notify)
{
    if (m_listenFd >= 0)
        return false;
    m_path = RuntimeObjectPath(name, ".sock");
    const SocketAddress addr(m_path);
    if (!addr.IsValid())
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ::unlink(m_path.c_str());
    if (::bind(fd, addr.Get(), SocketAddress::Size()) != 0 || ::listen(fd, 8) != 0 ||
        ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_notify = std::move(notify);
    m_thread = std::thread([this] { Loop(); });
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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting.clear();
}

bool CSingleInstanceChannel::Take(Request& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_waiting.empty())
        return false;
    request = std::move(m_waiting.front());
    m_waiting.pop_front();
    return true;
}

void CSingleInstanceChannel::Queue(std::vector<std::string> args, int& fd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waiting.size() >= kMaxWaiting)
            return;
        // Before the UI thread can answer it and close the socket.
        ::send(fd, &kQueued, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        Request request;
        request.args = std::move(args);
        request.m_fd = std::exchange(fd, -1);
        m_waiting.push_back(std::move(request));
    }
    ui::Post([notify = m_notify] {
        if (notify)
            notify();
    });
}

// One thread serves every peer at once, so a slow one holds up nobody;
// each is dropped at its deadline.
void CSingleInstanceChannel::Loop()
{
    std::vector<Peer> peers;
    for (;;) {
        std::erase_if(peers, [](const Peer& peer) {
            bool late = MillisecondsLeft(peer.deadline) == 0;
            if (late)
                ::close(peer.fd);
            return late;
        });
        std::vector<pollfd> fds{{m_wakePipe[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        if (peers.size() >= kMaxPeers)
            fds[1].fd = -1; // new starts wait in the backlog meanwhile
        int timeout = -1;
        for (const Peer& peer : peers) {
            fds.push_back({peer.fd, POLLIN, 0});
            int left = MillisecondsLeft(peer.deadline);
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        size_t kept = 0;
        for (size_t i = 0; i < peers.size(); ++i) {
            if (fds[i + 2].revents && !Receive(peers[i])) {
                if (peers[i].fd >= 0)
                    ::close(peers[i].fd);
                continue;
            }
            if (kept != i)
                peers[kept] = std::move(peers[i]);
            ++kept;
        }
        peers.resize(kept);
        if (fds[1].revents & POLLIN)
            Accept(peers);
    }
    for (const Peer& peer : peers)
        ::close(peer.fd);
}

void CSingleInstanceChannel::Accept(std::vector<Peer>& peers)
{
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    if (!PeerIsSameUser(fd)) {
        ::close(fd);
        return;
    }
    peers.push_back({fd, GetTickCount64() + kPeerDeadlineMs, {}, 0});
}

bool CSingleInstanceChannel::Receive(Peer& peer)
{
    char buf[65536];
    ssize_t got = ::recv(peer.fd, buf, sizeof(buf), 0);
    if (got < 0)
        return errno == EAGAIN || errno == EINTR;
    if (got == 0 || peer.data.size() + static_cast<size_t>(got) > kMaxMessage)
        return false;
    peer.data.append(buf, static_cast<size_t>(got));
    if (peer.data.size() < peer.need)
        return true;
    std::vector<std::string> args;
    Parse parse = DecodeRequest(peer.data, args, peer.need);
    if (parse == Parse::Incomplete)
        return true;
    // Acknowledged only once queued: a refused start learns it was refused.
    if (parse == Parse::Complete)
        Queue(std::move(args), peer.fd);
    return false;
}

int CSingleInstanceChannel::Deliver(const std::string& name, const std::vector<std::string>& args,
                                    std::uint64_t deadline)
{
    std::string request = EncodeRequest(args);
    const SocketAddress addr(RuntimeObjectPath(name, ".sock"));
    if (request.empty() || !addr.IsValid())
        return -1;
    int fd = Connect(addr, deadline);
    if (fd < 0)
        return -1;
    if (!SendAll(fd, request, deadline) || ReceiveByte(fd, deadline) != kQueued) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool CSingleInstanceChannel::Send(const std::string& name, const std::vector<std::string>& args,
                                  unsigned timeoutMs)
{
    int fd = Deliver(name, args, GetTickCount64() + timeoutMs);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

CSingleInstanceChannel::Outcome CSingleInstanceChannel::SendAndWait(const std::string& name,
                                                                    const std::vector<std::string>& args,
                                                                    unsigned timeoutMs, unsigned answerMs)
{
    int fd = Deliver(name, args, GetTickCount64() + timeoutMs);
    if (fd < 0)
        return Outcome::NotTaken;
    const int answer = ReceiveByte(fd, GetTickCount64() + answerMs);
    ::close(fd);
    if (answer == kActed)
        return Outcome::Acted;
    return answer == kRefused ? Outcome::Refused : Outcome::NoAnswer;
}

/*
 * Drives a channel that hands a second start's arguments to the running instance over a Unix
 * socket. Listener plays the running instance: its callback drains the channel on the UI thread,
 * so nothing reaches its list until a test pumps the dispatcher. RawPeer and Trickler write the
 * wire format by hand, which lets tests send requests that the channel's own Send would not:
 * oversized, endless or from another user. A test that waits for an answer must do so off the UI
 * thread, because the answer comes from the callback there.
 */
#include "platform/ui/SingleInstanceChannel.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/RuntimeDir.h"
#include "platform/win/Sync.h"

#include "support/PumpUntil.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ChannelName(const char* what)
{
    return std::string("channel ") + what + " " + std::to_string(::getpid());
}

// A channel whose requests are collected as they arrive.
struct Listener {
    explicit Listener(const char* what) : name(ChannelName(what))
    {
        // The UI thread is set before listening starts, since the callback is to run there. It
        // captures this, so a Listener must stay where it was built.
        ui::SetUiThread();
        listening = channel.Listen(name, [this] {
            CSingleInstanceChannel::Request request;
            while (channel.Take(request)) {
                received.push_back(request.args);
                request.Answer(true);
            }
        });
    }
    std::string name;
    CSingleInstanceChannel channel;
    std::vector<std::vector<std::string>> received;
    bool listening = false;
};

std::string SocketPath(const std::string& name)
{
    return RuntimeObjectPath(name, ".sock");
}

// A peer that speaks the channel's socket by hand.
class RawPeer {
public:
    explicit RawPeer(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size());
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~RawPeer() { ::close(m_fd); }

    bool Connected() const { return m_connected; }
    // MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE
    // that would end the test program.
    bool Write(const std::string& bytes) { return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) >= 0; }
    // True when the listener closed the connection within the time without
    // answering.
    bool ClosedWithin(int ms)
    {
        pollfd pfd{m_fd, POLLIN, 0};
        char c;
        // A hang-up makes recv return 0, or -1 after a reset; a byte read means the listener
        // answered. With ms 0 the connection must be closed already.
        return ::poll(&pfd, 1, ms) == 1 && ::recv(m_fd, &c, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int m_fd;
    bool m_connected = false;
};

// A number as the channel's protocol carries it: four raw bytes in the machine's own order. A
// request is the argument count, then each argument's length and bytes, so {"x.pls"} is Word(1) +
// Word(5) + "x.pls".
std::string Word(std::uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Starts a request of one long argument, then sends a byte of it every
// 50 ms until stopped or the listener hangs up.
class Trickler {
public:
    explicit Trickler(const std::string& name) : m_peer(SocketPath(name))
    {
        // At one byte every 50 ms the promised 100000 bytes would take 5000 seconds, so the
        // request stays incomplete for the whole test.
        m_peer.Write(Word(1) + Word(100000));
        m_thread = std::thread([this] {
            while (!m_stop && m_peer.Write("a"))
                Sleep(50);
        });
    }
    ~Trickler()
    {
        // The thread uses m_peer and m_stop, so it is stopped and joined before the members go.
        m_stop = true;
        m_thread.join();
    }
    RawPeer& Peer() { return m_peer; }

private:
    RawPeer m_peer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

TEST(SingleInstanceChannel, HandsOverLongAndManyArgumentsFromAnotherProcess)
{
    Listener listener("handover");
    ASSERT_TRUE(listener.listening);
    std::vector<std::string> args{"melodara", std::string(600, 'z'), "ñ.pls"};
    for (int i = 0; i < 1000; ++i)
        args.push_back("station" + std::to_string(i) + ".pls");
    pid_t child = ::fork();
    // _exit skips the exit handlers and the buffered output that the child copied from the test
    // program. The parent waits without pumping, so Send has to succeed before the callback has
    // run.
    if (child == 0)
        ::_exit(CSingleInstanceChannel::Send(listener.name, args) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(PumpUntil([&] { return !listener.received.empty(); }));
    EXPECT_EQ(listener.received, std::vector<std::vector<std::string>>{args});
}

TEST(SingleInstanceChannel, EveryHandOverArrivesOnceInOrder)
{
    Listener listener("order");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(CSingleInstanceChannel::Send(listener.name, {"melodara", "f" + std::to_string(i)}));
    ASSERT_TRUE(PumpUntil([&] { return listener.received.size() == 5; }));
    // Pumps once more so that a request delivered twice would show in the count.
    ui::DispatchPending();
    ASSERT_EQ(listener.received.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(listener.received[i].at(1), "f" + std::to_string(i));
}

TEST(SingleInstanceChannel, AStartThatWaitsLearnsWhetherTheInstanceActed)
{
    using Outcome = CSingleInstanceChannel::Outcome;
    enum class Reply { Acted, Refused, Dropped, Held };
    const struct {
        const char* what;
        Reply reply;
        Outcome expected;
    } cases[] = {
        {"acted on", Reply::Acted, Outcome::Acted},
        {"refused", Reply::Refused, Outcome::Refused},
        {"taken and dropped unanswered", Reply::Dropped, Outcome::NoAnswer},
        {"taken and never answered", Reply::Held, Outcome::NoAnswer},
    };
    ui::SetUiThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = ChannelName("answer");
        CSingleInstanceChannel channel;
        std::vector<CSingleInstanceChannel::Request> held;
        ASSERT_TRUE(channel.Listen(name, [&] {
            CSingleInstanceChannel::Request request;
            while (channel.Take(request)) {
                // Dropped matches neither branch, so its request is given up unanswered when the
                // callback ends. Held moves the request into a list that outlives the wait, so
                // only the time limit can end that case.
                if (c.reply == Reply::Acted || c.reply == Reply::Refused)
                    request.Answer(c.reply == Reply::Acted);
                else if (c.reply == Reply::Held)
                    held.push_back(std::move(request));
            }
        }));
        // Sent from another thread because this one has to pump: the callback that answers runs
        // here.
        auto sent = std::async(std::launch::async, [&] {
            return CSingleInstanceChannel::SendAndWait(name, {"melodara", "close"}, 5000, 1000);
        });
        ASSERT_TRUE(PumpUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(sent.get(), c.expected);
    }
    EXPECT_EQ(CSingleInstanceChannel::SendAndWait(ChannelName("nobody"), {"x"}, 100, 100), Outcome::NotTaken);
}

// The socket's path in a deep runtime folder is longer than a socket
// address holds; the channel works all the same.
TEST(SingleInstanceChannel, HandsOverFromARuntimeFolderOfAnyDepth)
{
    TempDir runtime;
    std::string deep = runtime.path();
    // Each level adds 21 characters and is created before the next, since mkdir makes one folder
    // at a time; the loop ends at 160 or more, past the 108 bytes Linux gives sun_path.
    while (deep.size() < 160) {
        deep += "/carpeta-de-ejecucion";
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0) << std::strerror(errno);
    }
    ScopedEnvironment folder{"XDG_RUNTIME_DIR", deep};
    // Built after the variable is set, so that the listener and the sender resolve the same deep
    // folder.
    Listener listener("deep");
    ASSERT_GT(SocketPath(listener.name).size(), sizeof(sockaddr_un::sun_path));
    ASSERT_TRUE(listener.listening);
    ASSERT_TRUE(CSingleInstanceChannel::Send(listener.name, {"melodara", "lista.pls"}));
    ASSERT_TRUE(PumpUntil([&] { return !listener.received.empty(); }));
    EXPECT_EQ(listener.received.front().at(1), "lista.pls");
}

TEST(SingleInstanceChannel, SendWithoutListenerFailsWithinItsTime)
{
    EXPECT_FALSE(CSingleInstanceChannel::Send(ChannelName("nobody"), {"x"}, 100));
}

TEST(SingleInstanceChannel, ClosedChannelNoLongerListens)
{
    Listener listener("closed");
    listener.channel.Close();
    EXPECT_FALSE(listener.channel.IsListening());
    EXPECT_FALSE(CSingleInstanceChannel::Send(listener.name, {"x"}, 100));
}

TEST(SingleInstanceChannel, WaitingRequestsAreBounded)
{
    Listener listener("bounded");
    // Nothing is taken meanwhile: the UI thread does not pump.
    for (size_t i = 0; i < CSingleInstanceChannel::kMaxWaiting; ++i)
        ASSERT_TRUE(CSingleInstanceChannel::Send(listener.name, {"melodara", std::to_string(i)})) << i;
    EXPECT_FALSE(CSingleInstanceChannel::Send(listener.name, {"melodara", "one too many"}, 1000));
    ASSERT_TRUE(PumpUntil([&] { return listener.received.size() == CSingleInstanceChannel::kMaxWaiting; }));
    EXPECT_TRUE(CSingleInstanceChannel::Send(listener.name, {"melodara", "room again"}));
}

TEST(SingleInstanceChannel, OversizedRequestsAreRefused)
{
    Listener listener("oversized");
    const std::uint32_t cap = CSingleInstanceChannel::kMaxArgumentBytes;
    // The second case sends a length and none of its bytes, so the length alone must be refused.
    // The third sends cap bytes and then announces one more, which makes cap + 1.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a count no request can hold", Word(0xFFFFFFFF)},
        {"one argument above the cap", Word(1) + Word(cap + 1)},
        {"arguments that add up above the cap", Word(2) + Word(cap) + std::string(cap, 'a') + Word(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer peer(SocketPath(listener.name));
        ASSERT_TRUE(peer.Connected());
        peer.Write(c.bytes);
        EXPECT_TRUE(peer.ClosedWithin(5000)) << "hung up on without an answer";
    }
    // The 8 bytes of "melodara" put the total above the cap, though neither argument exceeds it
    // alone.
    std::vector<std::string> tooMuch{"melodara", std::string(cap, 'b')};
    EXPECT_FALSE(CSingleInstanceChannel::Send(listener.name, tooMuch, 500)) << "the sender knows the cap too";
    EXPECT_TRUE(CSingleInstanceChannel::Send(listener.name, {"melodara", "fine"}));
    ASSERT_TRUE(PumpUntil([&] { return !listener.received.empty(); }));
    EXPECT_EQ(listener.received.size(), 1u);
}

TEST(SingleInstanceChannel, TricklingPeerHoldsUpNobodyAndIsDroppedAtItsDeadline)
{
    Listener listener("trickle");
    Trickler trickler(listener.name);
    ASSERT_TRUE(trickler.Peer().Connected());
    // Another start gets through while the trickler still sends.
    EXPECT_TRUE(CSingleInstanceChannel::Send(listener.name, {"melodara", "other"}));
    ASSERT_TRUE(PumpUntil([&] { return !listener.received.empty(); }));
    EXPECT_EQ(listener.received[0].at(1), "other");
    // A limit on the gap between bytes would not trip here, as one comes every 50 ms; only a limit
    // on the whole request ends it.
    EXPECT_TRUE(trickler.Peer().ClosedWithin(5000)) << "its whole request had a deadline";
}

TEST(SingleInstanceChannel, CloseDoesNotWaitForAPeer)
{
    Listener listener("exit");
    Trickler trickler(listener.name);
    ASSERT_TRUE(trickler.Peer().Connected());
    listener.channel.Close();
    EXPECT_TRUE(trickler.Peer().ClosedWithin(0)) << "the peer was hung up on by Close";
}

TEST(SingleInstanceChannel, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    TempDir runtime;
    ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.path());
    Listener listener("other user");
    ASSERT_TRUE(listener.listening);
    // Let the other user reach the socket; the user check alone refuses it.
    std::string folder = GetUserRuntimeDir();
    std::string path = SocketPath(listener.name);
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    int status = RunUnprivileged([&] {
        RawPeer peer(path);
        // 2 means the socket was out of reach, so the user check was not tested; 1 means the peer
        // was answered or left connected.
        if (!peer.Connected())
            return 2;
        // A complete, well-formed request, so its format gives no reason to refuse it.
        peer.Write(Word(2) + Word(8) + "melodara" + Word(5) + "x.pls");
        return peer.ClosedWithin(5000) ? 0 : 1;
    });
    ::chmod(folder.c_str(), 0700); // private again
    ::chmod(runtime.path().c_str(), 0700);
    EXPECT_EQ(status, 0);
    ui::DispatchPending();
    EXPECT_TRUE(listener.received.empty());
}

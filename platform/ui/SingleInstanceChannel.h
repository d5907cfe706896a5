// The single-instance channel: a second start hands its command line to
// the running instance over a Unix socket in the user's private runtime
// folder. Only a peer with the same user id is heard, each connection has
// an overall deadline, and requests wait in a bounded queue until the UI
// thread takes them. A request is acknowledged once queued; the start that
// sent it may then wait for a second answer: whether the instance did what
// it asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSingleInstanceChannel {
public:
    using Notify = std::function<void()>;

    // What a start that waits for the answer learns.
    enum class Outcome {
        NotTaken, // no instance took the request
        Acted,    // the instance did what the request asked
        Refused,  // the instance took it and refused
        NoAnswer, // taken, but no answer came within the time
    };

    // A request taken from the queue. The start that sent it learns the
    // outcome from Answer; destroyed unanswered, it leaves that start
    // without an answer.
    class Request {
    public:
        Request() = default;
        ~Request() { Release(); }
        Request(Request&& other) noexcept;
        Request& operator=(Request&& other) noexcept;
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        // Once: later calls do nothing.
        void Answer(bool acted);

        std::vector<std::string> args;

    private:
        friend class CSingleInstanceChannel;
        void Release();
        int m_fd = -1;
    };

    // Requests received and not yet taken; beyond this a start is refused.
    static constexpr size_t kMaxWaiting = 64;
    // The most bytes of arguments one request may carry.
    static constexpr size_t kMaxArgumentBytes = 1 << 20;

    CSingleInstanceChannel() = default;
    ~CSingleInstanceChannel() { Close(); }
    CSingleInstanceChannel(const CSingleInstanceChannel&) = delete;
    CSingleInstanceChannel& operator=(const CSingleInstanceChannel&) = delete;

    // Listens under the name; notify runs on the UI thread (through the UI
    // dispatcher) after each request that arrived. Call only while holding
    // the single-instance lock: a stale socket of the name is replaced.
    bool Listen(const std::string& name, Notify notify);
    // Stops at once, whatever the peers are doing.
    void Close();
    bool IsListening() const { return m_listenFd >= 0; }
    // The oldest request that waits, in arrival order; false when none does.
    bool Take(Request& request);

    // Hands the arguments to the instance listening under the name; true
    // when it took them. Connecting is retried while the running instance
    // is still starting or busy; everything ends within the time, and a
    // request once written is never sent again.
    static bool Send(const std::string& name, const std::vector<std::string>& args,
                     unsigned timeoutMs = 5000);
    // Hands the arguments over as Send does, then waits up to answerMs for
    // the instance to say whether it acted on them.
    static Outcome SendAndWait(const std::string& name, const std::vector<std::string>& args,
                               unsigned timeoutMs, unsigned answerMs);

private:
    struct Peer;
    void Loop();
    void Accept(std::vector<Peer>& peers);
    // False when the peer is done with (answered or dropped).
    bool Receive(Peer& peer);
    // Acknowledges and queues the request, which takes the peer's socket
    // along for its answer; a full queue leaves it unanswered.
    void Queue(std::vector<std::string> args, int& fd);
    // A connected socket whose request was acknowledged; -1 when none.
    static int Deliver(const std::string& name, const std::vector<std::string>& args, std::uint64_t deadline);

    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::string m_path;
    Notify m_notify;
    std::thread m_thread;
    std::mutex m_mutex;
    std::deque<Request> m_waiting;
};

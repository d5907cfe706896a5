// One HTTP(S) connection to a radio stream (http::Transfer), on its own thread:
// GET with "Icy-MetaData: 1" and the client name as User-Agent, redirects
// to http and https only, certificates checked, connect and idle time-outs.
// The sink hears the final reply's headers, the body and how it ended.
#pragma once

#include "platform/filters/IcyStream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class IRadioStreamSink {
public:
    virtual ~IRadioStreamSink() = default;
    // On the connection's thread, before anything is sent.
    virtual void OnConnecting() = 0;
    // The final reply's headers; false ends the connection.
    virtual bool OnHeaders(const icy::Headers& headers) = 0;
    // Body bytes of a successful reply; false ends the connection.
    virtual bool OnData(const std::uint8_t* data, std::size_t length) = 0;
    // The connection ended: 0 when it was stopped or the sink ended it,
    // else the event code of the failure.
    virtual void OnEnd(long errorEvent) = 0;
};

struct RadioConnectionTimeouts {
    long connectMs = 10000;
    long idleSeconds = 15;
};

class CRadioConnection {
public:
    CRadioConnection() = default;
    // Stops and joins; released on its own thread (by its sink, say from the
    // end event), it lets the thread end by itself, which then calls the
    // sink no more and touches nothing of the connection.
    ~CRadioConnection();
    CRadioConnection(const CRadioConnection&) = delete;
    CRadioConnection& operator=(const CRadioConnection&) = delete;

    void Start(const std::string& url, const std::string& clientName, IRadioStreamSink* sink,
               RadioConnectionTimeouts timeouts = {});
    // Ends the transfer and joins the thread (from the thread itself it only
    // asks the transfer to end). Start and Stop may race from several threads.
    void Stop();
    bool IsCurrentThread() const;
    // From the sink, on the connection's thread: the body is handed over in
    // reads of at least this many bytes (the socket's low-water mark), so a
    // stream of small packets wakes the thread a few times a second instead
    // of once per packet. 0 (the start of each connection): as they come.
    void SetReadBatch(std::size_t bytes) { m_shared->batch = bytes; }

private:
    struct Transfer;
    // What a connection's thread shares with the connection; each start
    // makes new, and the thread keeps its own to its end.
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<bool> released{false};
        std::atomic<std::size_t> batch{0};
    };
    void JoinLocked();
    static void Run(const CRadioConnection* self, std::shared_ptr<Shared> shared, IRadioStreamSink* sink,
                    std::string url, std::string clientName, RadioConnectionTimeouts timeouts);

    std::mutex m_control; // guards m_thread and m_shared
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::thread m_thread;
};

// The client name as it may stand in a header: CR and LF taken out.
std::string CleanClientName(const std::string& name);

// The single-instance channel: a second start hands its command line to
// the running instance over a Unix socket in the user's private runtime
// folder. Only a peer with the same user id is heard.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CSingleInstanceChannel {
public:
    using Handler = std::function<void(const std::vector<std::string>& args)>;

    CSingleInstanceChannel() = default;
    ~CSingleInstanceChannel() { Close(); }
    CSingleInstanceChannel(const CSingleInstanceChannel&) = delete;
    CSingleInstanceChannel& operator=(const CSingleInstanceChannel&) = delete;

    // Listens under the name; each hand-over runs the handler on the UI
    // thread (through the UI dispatcher). Call only while holding the
    // single-instance lock: a stale socket of the name is replaced.
    bool Listen(const std::string& name, Handler handler);
    void Close();
    bool IsListening() const { return m_listenFd >= 0; }

    // Hands the arguments to the instance listening under the name; true
    // when it took them. Tries for up to the given time while the running
    // instance is still starting.
    static bool Send(const std::string& name, const std::vector<std::string>& args,
                     unsigned timeoutMs = 3000);

private:
    void AcceptLoop();
    void Serve(int fd);

    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::string m_path;
    Handler m_handler;
    std::thread m_thread;
};

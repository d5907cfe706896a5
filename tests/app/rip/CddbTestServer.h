// A CDDB server of the tests' own on 127.0.0.1: each connection reads one
// request and is answered with the next queued reply, piece by piece, with
// a pause before each piece; connections are served side by side. A reply may then keep the connection open
// until the client closes it, or send without end, or hold its later pieces
// until the test opens its gate.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class CddbTestServer {
public:
    struct Piece {
        std::string bytes;
        int pauseMs = 0;
    };
    struct Reply {
        std::vector<Piece> pieces;
        bool holdOpen = false;
        bool endless = false;
        // With a gate, the pieces after the first wait until it opens; the
        // filler is sent meanwhile, every 200 ms, so the client keeps waiting.
        std::shared_ptr<std::atomic<bool>> gate = nullptr;
        std::string filler = {};
    };

    // A reply whose HTTP header and body arrive in one piece.
    static Reply Whole(const std::string& body)
    {
        return Reply{{{Header() + body, 0}}};
    }
    static std::string Header() { return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"; }

    CddbTestServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~CddbTestServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    CddbTestServer(const CddbTestServer&) = delete;
    CddbTestServer& operator=(const CddbTestServer&) = delete;

    int Port() const { return m_port; }
    void Queue(Reply reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies.push_back(std::move(reply));
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            m_connections.emplace_back([this, fd] {
                Serve(fd);
                ::close(fd);
            });
        }
        for (std::thread& t : m_connections)
            t.join();
    }
    void Serve(int fd)
    {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && Readable(fd, 2000)) {
            ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            request.append(buffer, std::size_t(n));
        }
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            if (m_replies.empty())
                return;
            reply = m_replies.front();
            m_replies.pop_front();
        }
        for (const Piece& piece : reply.pieces) {
            while (&piece != &reply.pieces.front() && reply.gate && !*reply.gate && !m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (::send(fd, reply.filler.data(), reply.filler.size(), MSG_NOSIGNAL) < 0)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseMs));
            if (::send(fd, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL) < 0)
                return;
        }
        std::string endless(65536, 'x');
        while (reply.endless && !m_stop && ::send(fd, endless.data(), endless.size(), MSG_NOSIGNAL) > 0) {
        }
        // Held open until the client closes its end.
        while (reply.holdOpen && !m_stop)
            if (Readable(fd, 50) && ::recv(fd, buffer, sizeof(buffer), 0) <= 0)
                break;
    }
    static bool Readable(int fd, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::deque<Reply> m_replies;
    std::vector<std::string> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_thread;
};

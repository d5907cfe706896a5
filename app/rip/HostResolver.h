// Finds a host's stream addresses within a time limit. The system's name
// resolution cannot be interrupted, so it runs on a thread of its own: a
// caller that stops waiting (the limit passed, or it was cancelled) leaves
// that thread to end by itself, and the addresses it finds then are freed.
#pragma once

#include <netdb.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class CHostResolver {
public:
    using Addresses = std::unique_ptr<addrinfo, void (*)(addrinfo*)>;
    // The resolution itself: getaddrinfo's arguments and result.
    using ResolveFunction = std::function<int(const char* host, const char* port, const addrinfo* hints,
                                              addrinfo** found)>;
    enum class Outcome { Found, Unknown, TimedOut };

    // resolve: getaddrinfo unless another is given (tests).
    explicit CHostResolver(ResolveFunction resolve = nullptr);

    // The addresses of host:port, waiting until the deadline at most and
    // no longer once *cancel (when given) is true; null unless Found.
    Addresses Resolve(const std::string& host, uint16_t port, std::chrono::steady_clock::time_point deadline,
                      const std::atomic<bool>* cancel, Outcome& outcome) const;

private:
    ResolveFunction m_resolve;
};

/*
 * Runs the blocking resolve function on a detached thread and waits for it under a deadline and a
 * cancel flag. Both sides share a Resolution, whose lock settles who frees the addresses: the
 * thread if the caller has already given up, otherwise the caller.
 */
#include "app/rip/HostResolver.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting caller looks at its cancel flag.
constexpr auto kCancelCheck = std::chrono::milliseconds(50);

// What the resolving thread and its caller share; whoever is last frees it.
struct Resolution {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int status = EAI_FAIL;
    addrinfo* found = nullptr;
};

void FreeAddresses(addrinfo* list)
{
    // freeaddrinfo is not required to accept null.
    if (list)
        ::freeaddrinfo(list);
}

} // namespace

CHostResolver::CHostResolver(ResolveFunction resolve)
    : m_resolve(resolve ? std::move(resolve) : ResolveFunction(::getaddrinfo))
{
}

CHostResolver::Addresses CHostResolver::Resolve(const std::string& host, uint16_t port, Clock::time_point deadline,
                                                const std::atomic<bool>* cancel, Outcome& outcome) const
{
    outcome = Outcome::Unknown;
    auto shared = std::make_shared<Resolution>();
    try {
        // Everything is captured by value, because the thread may outlive both this call and the
        // resolver.
        std::thread([shared, resolve = m_resolve, host, service = std::to_string(port)] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            const int status = resolve(host.c_str(), service.c_str(), &hints, &found);
            std::lock_guard<std::mutex> lock(shared->lock);
            if (shared->abandoned) {
                FreeAddresses(found);
            } else {
                shared->status = status;
                shared->found = found;
            }
            shared->finished = true;
            shared->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started; the outcome stays Unknown.
        return Addresses(nullptr, FreeAddresses);
    }
    std::unique_lock<std::mutex> lock(shared->lock);
    // Nothing signals a cancel, so the wait is cut into slices of at most 50 ms, or less when the
    // deadline is nearer.
    while (!shared->finished && Clock::now() < deadline && !(cancel && *cancel))
        shared->done.wait_until(lock, std::min(deadline, Clock::now() + kCancelCheck));
    if (!shared->finished) {
        // Set under the lock the thread takes before it delivers, so a late result sees the flag.
        // A cancelled wait is reported as TimedOut too.
        shared->abandoned = true;
        outcome = Outcome::TimedOut;
        return Addresses(nullptr, FreeAddresses);
    }
    Addresses found(shared->status == 0 ? shared->found : nullptr, FreeAddresses);
    if (shared->status != 0)
        FreeAddresses(shared->found);
    // A zero status with an empty list still counts as Unknown.
    outcome = found ? Outcome::Found : Outcome::Unknown;
    return found;
}

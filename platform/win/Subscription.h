// A subscription: the right of a callback, queued closure or worker to reach
// an object for as long as the object holds the subscription's handle. The
// object keeps the Subscription as a member; whatever may outlive it (a
// closure posted to the UI thread, a worker's notification, an observer
// entry) carries a Subscription::Token and reaches the object only through
// Token::Run. Cancelling (or destroying) the handle waits for a call in
// progress on another thread and lets no later call through, so the object
// may go at once after.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

class Subscription {
    struct State {
        std::recursive_mutex lock;
        bool open = true;
    };

public:
    class Token {
    public:
        Token() = default;

        // Runs fn while the subscription is open; false when it was cancelled
        // (fn then does not run). A call on the cancelling thread itself (fn
        // cancels its own subscription) goes on to its end.
        template <typename Fn>
        bool Run(Fn&& fn) const
        {
            if (!m_state)
                return false;
            std::lock_guard<std::recursive_mutex> hold(m_state->lock);
            if (!m_state->open)
                return false;
            std::forward<Fn>(fn)();
            return true;
        }

        // Whether the subscription is still open.
        bool Open() const;

    private:
        friend class Subscription;
        explicit Token(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    Subscription();
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // A token for one more callback, closure or worker.
    Token MakeToken() const { return Token(m_state); }

    // Closes the subscription: no token reaches the object any more. Waits
    // for a call running on another thread.
    void Cancel();

private:
    std::shared_ptr<State> m_state;
};

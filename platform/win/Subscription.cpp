/*
 * Implements the handle's side: handle and tokens share one State, whose lock makes Cancel wait
 * for a running call.
 */
#include "platform/win/Subscription.h"

bool Subscription::Token::Open() const
{
    if (!m_state)
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_state->lock);
    return m_state->open;
}

Subscription::Subscription() : m_state(std::make_shared<State>()) {}

Subscription::~Subscription()
{
    Cancel();
}

Subscription::Subscription(Subscription&& other) noexcept : m_state(std::move(other.m_state)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // Closes the old subscription first; its tokens would otherwise stay open with no handle
        // left to cancel them.
        Cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void Subscription::Cancel()
{
    if (!m_state)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_state->lock);
    m_state->open = false;
}

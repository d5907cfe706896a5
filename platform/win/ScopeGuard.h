// A clean-up that runs when its scope is left, by any return or exception,
// unless dismissed once the work succeeded: a function that acquires
// things on the way cannot leave one of its failure paths without it.
#pragma once

#include <utility>

template <typename Fn>
class ScopeGuard {
public:
    explicit ScopeGuard(Fn cleanUp) : m_cleanUp(std::move(cleanUp)) {}
    ~ScopeGuard()
    {
        if (m_armed)
            m_cleanUp();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    // The work succeeded: the clean-up does not run.
    void Dismiss() { m_armed = false; }

private:
    Fn m_cleanUp;
    bool m_armed = true;
};

// Watches one registry key on a thread of its own and calls OnChange for
// every change of its values (and, when the subtree is watched, of the
// names below it).
#pragma once

#include "platform/win/Registry.h"

#include <memory>
#include <thread>

class CVrxRegKeyMonitor {
public:
    CVrxRegKeyMonitor() = default;
    // Stops the watcher.
    virtual ~CVrxRegKeyMonitor();
    CVrxRegKeyMonitor(const CVrxRegKeyMonitor&) = delete;
    CVrxRegKeyMonitor& operator=(const CVrxRegKeyMonitor&) = delete;

    // Opens the key for watching (with create, making it when missing) and
    // starts the watcher; a watcher already running is stopped first.
    // E_FAIL, traced, when the key cannot be opened or made.
    HRESULT StartMonitor(HKEY root, const char* subKey, bool create, bool watchSubtree);
    // Wakes the watcher by closing the key and waits up to 1000 ms for it;
    // one that still runs is traced and left detached, never killed.
    void StopMonitor();
    bool IsMonitoring() const { return m_thread.joinable(); }

protected:
    // On the watcher thread, once per change.
    virtual void OnChange() = 0;

private:
    struct State;
    static void Watch(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

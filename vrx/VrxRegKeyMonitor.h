// A watcher of one registry key: a thread that waits for changes of the
// key's values (and its sub-key names when the subtree is watched) and
// calls OnChange on that thread for each. Stopping closes the key, which
// wakes the thread, and waits for it.
#pragma once

#include "platform/win/Registry.h"

#include <atomic>
#include <string>
#include <thread>

class CVrxRegKeyMonitor {
public:
    CVrxRegKeyMonitor() = default;
    // A derived class stops the monitor in its own destructor, before its
    // members go; this one stops it again (harmless).
    virtual ~CVrxRegKeyMonitor();
    CVrxRegKeyMonitor(const CVrxRegKeyMonitor&) = delete;
    CVrxRegKeyMonitor& operator=(const CVrxRegKeyMonitor&) = delete;

    // Opens the key (creating it with create when missing) and starts the
    // thread; E_FAIL, traced, when the key cannot be had.
    HRESULT StartMonitor(HKEY root, const std::string& subKey, bool create, bool watchSubtree);
    void StopMonitor();
    bool IsMonitoring() const { return m_thread.joinable(); }

protected:
    // Runs on the watcher thread.
    virtual void OnChange() = 0;

private:
    void Watch();

    std::thread m_thread;
    std::atomic<HKEY> m_key{nullptr};
    bool m_watchSubtree = false;
    std::atomic<bool> m_stop{false};
};

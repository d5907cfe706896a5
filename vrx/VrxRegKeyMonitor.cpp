#include "vrx/VrxRegKeyMonitor.h"

#include "vrx/VRXTrace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr const char* kSource = "VrxRegKeyMonitor";
constexpr auto kStopWait = std::chrono::milliseconds(1000);

} // namespace

// Shared with the watcher, so that a watcher left detached never touches
// a monitor that is gone.
struct CVrxRegKeyMonitor::State {
    HKEY key = nullptr;
    DWORD filter = 0;
    bool subtree = false;
    CVrxRegKeyMonitor* owner = nullptr;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

CVrxRegKeyMonitor::~CVrxRegKeyMonitor()
{
    StopMonitor();
}

HRESULT CVrxRegKeyMonitor::StartMonitor(HKEY root, const char* subKey, bool create, bool watchSubtree)
{
    StopMonitor();
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey, 0, KEY_NOTIFY, &key) != ERROR_SUCCESS) {
        if (!create)
            return ReportError(theTrace, kSource, 40, E_FAIL);
        HKEY made = nullptr;
        if (RegCreateKeyEx(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &made,
                           nullptr) != ERROR_SUCCESS)
            return ReportError(theTrace, kSource, 28, E_FAIL);
        RegCloseKey(made);
        if (RegOpenKeyEx(root, subKey, 0, KEY_NOTIFY, &key) != ERROR_SUCCESS)
            return ReportError(theTrace, kSource, 34, E_FAIL);
    }
    m_state = std::make_shared<State>();
    m_state->key = key;
    m_state->subtree = watchSubtree;
    m_state->filter = REG_NOTIFY_CHANGE_LAST_SET | (watchSubtree ? REG_NOTIFY_CHANGE_NAME : 0);
    m_state->owner = this;
    m_thread = std::thread(&CVrxRegKeyMonitor::Watch, m_state);
    return S_OK;
}

void CVrxRegKeyMonitor::Watch(std::shared_ptr<State> state)
{
    while (!state->stop) {
        // Ends with an error once the key is closed (or deleted).
        if (RegNotifyChangeKeyValue(state->key, state->subtree, state->filter, nullptr, FALSE) != ERROR_SUCCESS)
            break;
        if (!state->stop)
            state->owner->OnChange();
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    state->done = true;
    state->ended.notify_all();
}

void CVrxRegKeyMonitor::StopMonitor()
{
    if (!m_state)
        return;
    m_state->stop = true;
    RegCloseKey(m_state->key);
    bool ended;
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        ended = m_state->ended.wait_for(lock, kStopWait, [this] { return m_state->done; });
    }
    if (ended) {
        m_thread.join();
    } else {
        theTrace.Trace(0xFFFFFFFF, "VrxRegKeyMonitor::StopMonitor(): watcher did not stop; left detached\n");
        m_thread.detach();
    }
    m_state.reset();
}

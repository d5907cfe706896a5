/*
 * Waits on a registry key in a thread of its own and calls OnChange after each wake-up that is not
 * a stop. StartMonitor ends an earlier watch, opens the key and launches Watch; StopMonitor raises
 * the stop flag, closes the key and joins. Both sides share the atomic key handle and stop flag.
 */
#include "vrx/VrxRegKeyMonitor.h"

#include "vrx/VRXTrace.h"

namespace {

constexpr const char* kSource = "VrxRegKeyMonitor";

} // namespace

CVrxRegKeyMonitor::~CVrxRegKeyMonitor()
{
    StopMonitor();
}

HRESULT CVrxRegKeyMonitor::StartMonitor(HKEY root, const std::string& subKey, bool create, bool watchSubtree)
{
    StopMonitor();
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey.c_str(), 0, KEY_NOTIFY, &key) != ERROR_SUCCESS) {
        if (!create)
            return ReportError(theTrace, kSource, 40, E_FAIL);
        HKEY created = nullptr;
        if (RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                           &created, nullptr) != ERROR_SUCCESS)
            return ReportError(theTrace, kSource, 28, E_FAIL);
        RegCloseKey(created);
        if (RegOpenKeyEx(root, subKey.c_str(), 0, KEY_NOTIFY, &key) != ERROR_SUCCESS)
            return ReportError(theTrace, kSource, 34, E_FAIL);
    }
    m_key = key;
    m_watchSubtree = watchSubtree;
    m_stop = false;
    m_thread = std::thread([this] { Watch(); });
    return S_OK;
}

void CVrxRegKeyMonitor::StopMonitor()
{
    // Set before the key is closed: closing ends the wait, and the woken thread must find the flag
    // up or it would report a change. Because of the join, OnChange must not call this.
    m_stop = true;
    if (HKEY key = m_key.exchange(nullptr))
        RegCloseKey(key); // wakes the waiting thread
    if (m_thread.joinable())
        m_thread.join();
}

void CVrxRegKeyMonitor::Watch()
{
    DWORD filter = REG_NOTIFY_CHANGE_LAST_SET | (m_watchSubtree ? REG_NOTIFY_CHANGE_NAME : 0);
    while (!m_stop) {
        HKEY key = m_key;
        if (!key || RegNotifyChangeKeyValue(key, m_watchSubtree, filter, nullptr, FALSE) != ERROR_SUCCESS)
            return;
        if (!m_stop)
            OnChange();
    }
}

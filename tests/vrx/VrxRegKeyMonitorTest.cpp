// The registry watcher: changes of the watched key reach OnChange on the
// watcher thread; a key that cannot be had starts nothing; stopping wakes
// the thread.
#include "platform/win/Registry.h"
#include "vrx/VrxRegKeyMonitor.h"

#include "support/RegistryEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr const char* kKey = "Software\\Varnholt Media\\Melodara Monitor\\Settings";

class CountingMonitor : public CVrxRegKeyMonitor {
public:
    ~CountingMonitor() override { StopMonitor(); }
    // Repeats the change every 100 ms until OnChange was called count times
    // (a change made before the watcher's first look at the key goes
    // unseen), for five seconds at most.
    template <class Change> bool ChangeUntilSeen(int count, Change change)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (int i = 0; i < 50; ++i) {
            lock.unlock();
            change(i);
            lock.lock();
            if (m_changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_changes >= count; }))
                return true;
        }
        return false;
    }

protected:
    void OnChange() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_changes;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_changes = 0;
};

void writeValue(const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

} // namespace

TEST(VrxRegKeyMonitor, EachValueChangeReachesOnChange)
{
    RegistryEnv registry;
    CountingMonitor monitor;
    ASSERT_EQ(monitor.StartMonitor(HKEY_CURRENT_USER, kKey, true, false), S_OK) << "created when missing";
    EXPECT_TRUE(monitor.IsMonitoring());
    EXPECT_TRUE(monitor.ChangeUntilSeen(1, [](int i) { writeValue("Min2Tray", static_cast<DWORD>(i)); }));
    EXPECT_TRUE(monitor.ChangeUntilSeen(2, [](int i) { writeValue("Other", static_cast<DWORD>(i)); }));
    monitor.StopMonitor();
    EXPECT_FALSE(monitor.IsMonitoring()) << "stopping wakes and joins the waiting thread";
}

TEST(VrxRegKeyMonitor, AMissingKeyThatMayNotBeCreatedStartsNothing)
{
    RegistryEnv registry;
    CountingMonitor monitor;
    EXPECT_EQ(monitor.StartMonitor(HKEY_CURRENT_USER, "Software\\Nowhere\\Settings", false, false), E_FAIL);
    EXPECT_FALSE(monitor.IsMonitoring());
}

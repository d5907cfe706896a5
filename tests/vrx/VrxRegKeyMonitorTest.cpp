#include "vrx/VRXRegistry.h"
#include "vrx/VrxRegKeyMonitor.h"

#include "support/RegistryEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>

namespace {

constexpr const char* kSettings = "Software\\Co\\Prod\\Settings";

class CountingMonitor : public CVrxRegKeyMonitor {
public:
    ~CountingMonitor() override { StopMonitor(); }
    // True once OnChange ran count times (five seconds at most).
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_changes >= count; });
    }
    int Changes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_changes;
    }

protected:
    void OnChange() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_changes;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_changes = 0;
};

// Time for the watcher to look at the key again after a change: a change
// before that look is not told (as with the system's notification).
void letTheWatcherRearm()
{
    ::usleep(150 * 1000);
}

// Another process edits the per-user file (sed writes a new file and
// renames it over the old one, as the store does).
void writeFromAnotherProcess(const std::string& file)
{
    std::string command = "sed -i 's/\"Min2Tray\"=dword:00000000/\"Min2Tray\"=dword:00000001/' '" + file + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

} // namespace

TEST(VrxRegKeyMonitor, AWriteHereAndOneFromAnotherProcessEachCallOnChangeOnce)
{
    RegistryEnv env;
    ASSERT_EQ(CVRXRegistry::SetEntry(HKEY_CURRENT_USER, kSettings, "Min2Tray", DWORD(1)), S_OK);
    CountingMonitor monitor;
    ASSERT_EQ(monitor.StartMonitor(HKEY_CURRENT_USER, kSettings, false, false), S_OK);
    EXPECT_TRUE(monitor.IsMonitoring());
    letTheWatcherRearm();
    ASSERT_EQ(CVRXRegistry::SetEntry(HKEY_CURRENT_USER, kSettings, "Min2Tray", DWORD(0)), S_OK);
    ASSERT_TRUE(monitor.WaitFor(1));
    letTheWatcherRearm();
    writeFromAnotherProcess(env.UserFile());
    ASSERT_TRUE(monitor.WaitFor(2));
    monitor.StopMonitor();
    EXPECT_FALSE(monitor.IsMonitoring());
    EXPECT_EQ(monitor.Changes(), 2);
}

TEST(VrxRegKeyMonitor, AMissingKeyFailsWithoutCreateAndIsMadeWithIt)
{
    RegistryEnv env;
    CountingMonitor monitor;
    EXPECT_EQ(monitor.StartMonitor(HKEY_CURRENT_USER, kSettings, false, false), E_FAIL);
    EXPECT_FALSE(monitor.IsMonitoring());
    ASSERT_EQ(monitor.StartMonitor(HKEY_CURRENT_USER, kSettings, true, true), S_OK);
    EXPECT_TRUE(monitor.IsMonitoring());
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Watching the subtree: a new key below counts.
    letTheWatcherRearm();
    ASSERT_EQ(CVRXRegistry::SetEntry(HKEY_CURRENT_USER, "Software\\Co\\Prod\\Settings\\Child", "x", DWORD(1)), S_OK);
    EXPECT_TRUE(monitor.WaitFor(1));
}

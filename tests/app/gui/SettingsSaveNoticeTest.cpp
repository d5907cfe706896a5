// The user hears of settings a full disk refused: one box on the UI thread
// for any number of refused saves, again after a save that succeeded.

#include "app/SettingsSaveNotice.h"
#include "app/rip/ConvertDvdForm2.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/FileIo.h"
#include "platform/win/StringTable.h"
#include "support/TempDir.h"
#include "vrx/gui/BoxAnswerer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every sync fails as on a full disk while it lives.
class FullDisk {
public:
    FullDisk() : m_before(SetSyncCall(&Refuse)) {}
    ~FullDisk() { SetSyncCall(m_before); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    static int Refuse(int)
    {
        errno = ENOSPC;
        return -1;
    }
    SyncCall m_before;
};

struct SettingsSaveNoticeTest : ::testing::Test {
    TempDir dir;
    RegistryStore store{dir.file("reg/user.reg"), "HKEY_CURRENT_USER", RegistryStore::Access::Private};
    EveryBoxAnswerer answerer;
    DWORD next = 0;

    void SetUp() override
    {
        RegisterSettingsSaveNoticeStrings();
        SetRegistryReporter(ReportSettingsStore);
    }
    void TearDown() override { SetRegistryReporter(nullptr); }

    // Saves on a worker thread, which never waits for the box.
    std::vector<LONG> SaveOnAWorker(int times)
    {
        std::vector<LONG> results;
        std::thread([&] {
            for (int i = 0; i < times; ++i)
                results.push_back(store.SetValue("", {"V", REG_DWORD, DwordToBytes(++next)}));
        }).join();
        return results;
    }
    // The boxes shown for what was saved so far: every box was queued by
    // its save, so none comes once the queue is empty and no box is shown.
    std::vector<std::string> BoxesShown()
    {
        EXPECT_TRUE(waitFor([&] { return !ui::WaitForPending(0) && !answerer.AnyShown(); }, 15000));
        return answerer.texts;
    }
};

} // namespace

TEST_F(SettingsSaveNoticeTest, AFullDiskIsToldOnceUntilASaveSucceedsAgain)
{
    const std::string box = LoadStringResource(kSettingsDiskFullText);
    ASSERT_EQ(SaveOnAWorker(1), std::vector<LONG>{ERROR_SUCCESS});
    const std::vector<LONG> refused(4, ERROR_REGISTRY_IO_FAILED);
    {
        FullDisk full;
        EXPECT_EQ(SaveOnAWorker(4), refused);
    }
    ASSERT_TRUE(waitFor([&] { return !answerer.texts.empty(); }, 15000)) << "the full disk is told";
    EXPECT_EQ(BoxesShown(), std::vector<std::string>{box}) << "once for every refused save";
    EXPECT_EQ(SaveOnAWorker(2), std::vector<LONG>(2, ERROR_SUCCESS));
    {
        FullDisk full;
        EXPECT_EQ(SaveOnAWorker(3), std::vector<LONG>(3, ERROR_REGISTRY_IO_FAILED));
    }
    EXPECT_EQ(BoxesShown(), (std::vector<std::string>{box, box})) << "again after a save that succeeded";
}

// The box's text has an id of its own: the ripping form's texts, registered
// before or after it, leave it as it is, and it leaves theirs.
TEST_F(SettingsSaveNoticeTest, ItsTextKeepsItsIdBesideTheRipFormsTexts)
{
    const std::string box = LoadStringResource(kSettingsDiskFullText);
    RegisterRipForm();
    const std::string nothingTicked = LoadStringResource(CConvertDvdForm2::IDS_RIP_NOTHING_TICKED);
    EXPECT_EQ(LoadStringResource(kSettingsDiskFullText), box);
    RegisterSettingsSaveNoticeStrings();
    EXPECT_EQ(LoadStringResource(CConvertDvdForm2::IDS_RIP_NOTHING_TICKED), nothingTicked);
}

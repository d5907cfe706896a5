// The station list saved at idle time in the program's real message loop:
// the save lets waiting messages through, and so the toolkit's idle round
// that asked for it, in a child process.
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiDispatcher.h"
#include "support/ChildApp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Adds stations at the start and saves at idle time as the program does;
// the loop ends once an idle save has left nothing to save.
class IdleSavingApp : public CWinApp {
public:
    explicit IdleSavingApp(const std::string& path) : m_path(path) {}

    BOOL InitInstance() override
    {
        m_list = std::make_unique<CStationList>(m_path);
        for (int i = 0; i < 3; ++i) {
            StationValues values;
            values.url = "http://idle.example/" + std::to_string(i);
            m_list->AddStation(values, true, false);
        }
        return TRUE;
    }
    BOOL OnIdle(LONG) override
    {
        if (m_list && m_list->SaveIfModified() == 1 && !m_ended) {
            m_ended = true;
            EndMessageLoop();
        }
        return FALSE;
    }
    int ExitInstance() override
    {
        m_list.reset();
        return 0;
    }

private:
    std::string m_path;
    std::unique_ptr<CStationList> m_list;
    bool m_ended = false;
};

} // namespace

TEST(StationListIdleSave, AStationAddedIsSavedByTheIdleRoundWithoutRecursion)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    RadioTestEnv env;
    const std::string path = env.File("Station.pls");
    ASSERT_EQ(RunAppInChild([&](char** argv) {
                  IdleSavingApp app(path);
                  return AfxWinMain(1, argv);
              }),
              0);
    CStationList reloaded(path);
    ASSERT_EQ(reloaded.GetCount(), 3);
    EXPECT_EQ(reloaded.GetStationAt(2)->url, "http://idle.example/2");
}

TEST(StationListIdleSave, AChangeMadeWhileTheSaveRunsStaysToBeSaved)
{
    RadioTestEnv env;
    CStationList list(env.File("Station.pls"));
    StationValues first;
    first.url = "http://idle.example/first";
    list.AddStation(first, true, false);
    // The save lets waiting work through; a station added then is not in
    // the file it writes, so the list stays modified.
    ui::Post([&] {
        StationValues late;
        late.url = "http://idle.example/late";
        list.AddStation(late, true, false);
        EXPECT_EQ(list.Save(), S_FALSE);
    });
    EXPECT_EQ(list.Save(), S_OK);
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(list.SaveIfModified(), S_OK);
    EXPECT_FALSE(list.IsModified());
    EXPECT_EQ(CStationList(env.File("Station.pls")).GetCount(), 2);
}

// The station list saved at idle time in the program's real message loop,
// in a child process; a save lets no waiting message through.
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiDispatcher.h"
#include "support/ChildApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Adds stations at the start and saves at idle time as the program does;
// the loop ends once an idle save has saved them all.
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
        if (m_list && m_list->SaveIfModified() == S_OK && !m_list->IsModified() && !m_ended) {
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

// Loading and saving a large list let no waiting work through (a close
// that comes meanwhile waits only for the one write), and the save writes
// every station.
TEST(StationListIdleSave, LoadingAndSavingAThousandStationsLetNoWaitingWorkThrough)
{
    RadioTestEnv env;
    const std::string path = env.File("Station.pls");
    auto ran = std::make_shared<int>(0);
    {
        CStationList list(path);
        for (int i = 0; i < 1000; ++i) {
            StationValues values;
            values.url = "http://many.example/" + std::to_string(i);
            list.AddStation(values, false, false);
        }
        ui::Post([ran] { ++*ran; });
        EXPECT_EQ(list.Save(), S_OK);
        EXPECT_FALSE(list.IsModified());
        EXPECT_EQ(*ran, 0) << "the save let waiting work through";
        CStationList reloaded(path);
        EXPECT_EQ(*ran, 0) << "the load let waiting work through";
        ASSERT_EQ(reloaded.GetCount(), 1000);
        EXPECT_EQ(reloaded.GetStationAt(999)->url, "http://many.example/999");
    }
    while (ui::DispatchOne()) {
    }
    EXPECT_EQ(*ran, 1);
}

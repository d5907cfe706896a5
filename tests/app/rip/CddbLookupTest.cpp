// The look-up's worker hands its result to the UI thread: a look-up that
// goes before its result is taken (the form loads another source) hears
// nothing of it.
#include "app/rip/CddbLookup.h"

#include "CddbTestServer.h"
#include "platform/ui/UiDispatcher.h"
#include "support/TempDir.h"
#include "support/StartedThreads.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// No disc at the path: the worker ends at once with a result that names nothing.
constexpr const char* kNoDisc = "/nonexistent/disc.cue";

TEST(CddbLookupTest, AResultReachesDoneWhileTheLookUpLives)
{
    ui::SetUiThread();
    ui::DispatchPending();
    int calls = 0;
    bool named = true;
    CCddbLookup lookup(kNoDisc, CCDDBServer{"127.0.0.1", 9, ""}, 2000, [&](const CddbLookupResult& result) {
        ++calls;
        named = result.named;
    });
    ASSERT_TRUE(ui::WaitForPending(10000)) << "no result handed over";
    ui::DispatchPending();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(named);
}

TEST(CddbLookupTest, AResultStillQueuedWhenTheLookUpGoesReachesNoOne)
{
    ui::SetUiThread();
    ui::DispatchPending();
    int calls = 0;
    {
        CCddbLookup lookup(kNoDisc, CCDDBServer{"127.0.0.1", 9, ""}, 2000,
                           [&](const CddbLookupResult&) { ++calls; });
        ASSERT_TRUE(ui::WaitForPending(10000)) << "no result handed over";
    }
    EXPECT_GE(ui::DispatchPending(), 1u);
    EXPECT_EQ(calls, 0);
}

// A look-up that goes while its worker waits for the server's reply stops
// the worker and joins it: the worker has handed its result over and is
// gone once the look-up is.
TEST(CddbLookupTest, GoingMidRequestJoinsTheWorker)
{
    ui::SetUiThread();
    ui::DispatchPending();
    TempDir dir;
    std::ofstream(dir.file("disc.cue")) << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                           "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n";
    std::ofstream(dir.file("disc.bin")).close();
    std::filesystem::resize_file(dir.file("disc.bin"), 2352u * 75 * 4);
    CddbTestServer server;
    server.Queue({{}, true}); // silent, and held open
    const StartedThreads threads;
    int calls = 0;
    {
        CCddbLookup lookup(dir.file("disc.cue"), CCDDBServer{"127.0.0.1", uint16_t(server.Port()), ""}, 60000,
                           [&](const CddbLookupResult&) { ++calls; });
        ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 1; })) << "no request reached the server";
    }
    EXPECT_GE(ui::DispatchPending(), 1u) << "the worker had not ended when its look-up went";
    EXPECT_EQ(calls, 0);
    // The host resolver leaves its thread detached, as getaddrinfo cannot
    // be stopped; 127.0.0.1 is resolved long before the look-up goes.
    EXPECT_TRUE(threads.AllJoined(1)) << "a thread outlived the look-up";
}

} // namespace

// The look-up's worker hands its result to the UI thread: a look-up that
// goes before its result is taken (the form loads another source) hears
// nothing of it.
#include "app/rip/CddbLookup.h"

#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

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

} // namespace

#include "platform/ui/Messages.h"
#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(UiDispatcher, PostsRunInOrderOnTheUiThread)
{
    ui::SetUiThread();
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            ui::Post([&seen, i] { seen.push_back(i); });
    });
    worker.join();
    EXPECT_EQ(ui::DispatchPending(), 100u);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(UiDispatcher, SendWaitsForTheUiThread)
{
    ui::SetUiThread();
    bool ranOnUi = false;
    bool sent = false;
    std::thread worker([&] { sent = ui::Send([&] { ranOnUi = ui::IsUiThread(); }); });
    while (!sent) {
        ui::WaitForPending(50);
        ui::DispatchPending();
        if (ranOnUi)
            break;
    }
    worker.join();
    EXPECT_TRUE(sent);
    EXPECT_TRUE(ranOnUi);
}

TEST(UiDispatcher, AbandonedSendNeverRuns)
{
    ui::SetUiThread();
    std::atomic<bool> abandon{false};
    bool ran = false;
    bool result = true;
    std::thread worker([&] { result = ui::Send([&] { ran = true; }, &abandon); });
    // The UI thread joins the worker instead of pumping: without the
    // abandon flag this would deadlock.
    abandon = true;
    worker.join();
    ui::DispatchPending();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
}

TEST(RegisteredMessages, SameNameSameNumber)
{
    UINT a = RegisterWindowMessage("melodara_activation_message");
    UINT b = RegisterWindowMessage("MELODARA_activation_message");
    UINT c = RegisterWindowMessage("other");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

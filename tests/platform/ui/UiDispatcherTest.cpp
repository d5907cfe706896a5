/*
 * Tests the queue through which other threads run work on the UI thread. Each dispatcher test
 * makes itself the UI thread, starts a worker that posts or sends, and then pumps. Post only
 * queues, while Send holds the worker until the call has run or been abandoned, so joining an
 * unabandoned sender before pumping would deadlock. The last test covers message numbers
 * registered by name.
 */
#include "platform/ui/Messages.h"
#include "platform/ui/UiDispatcher.h"
#include "support/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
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
    // All 100 calls are queued by now, as the worker has ended; the return value counts those run.
    EXPECT_EQ(ui::DispatchPending(), 100u);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(UiDispatcher, SendWaitsForTheUiThread)
{
    ui::SetUiThread();
    std::atomic<bool> ranOnUi{false};
    std::atomic<bool> sent{false};
    std::thread worker([&] { sent = ui::Send([&] { ranOnUi = ui::IsUiThread(); }); });
    EXPECT_TRUE(PumpUntil([&] { return sent.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnUi);
}

TEST(UiDispatcher, WhatTheCallThrowsReachesTheSender)
{
    ui::SetUiThread();
    std::atomic<bool> returned{false};
    std::string caught;
    std::thread worker([&] {
        try {
            ui::Send([] { throw std::runtime_error("sin ventana"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(caught, "sin ventana");
    // The dispatcher goes on with the next call.
    bool next = false;
    ui::Post([&] { next = true; });
    ui::DispatchPending();
    EXPECT_TRUE(next);
}

TEST(UiDispatcher, AbandonedSendNeverRuns)
{
    ui::SetUiThread();
    std::atomic<bool> abandon{false};
    bool ran = false;
    bool result = true;
    // The flag may be raised before or after Send queues its call; either way nothing pumps until
    // the worker is joined, so the call cannot have run.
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
    // Case does not matter in a name, and an empty one gets 0, outside the range from 0xC000 up.
    UINT a = RegisterWindowMessage("melodara_activation_message");
    UINT b = RegisterWindowMessage("MELODARA_activation_message");
    UINT c = RegisterWindowMessage("other");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

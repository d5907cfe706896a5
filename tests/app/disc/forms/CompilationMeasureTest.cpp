#include "app/disc/CompilationMeasure.h"

#include "platform/ui/UiDispatcher.h"

#include "support/StartedThreads.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Entry = CCompilationMeasure::Entry;

// Entries are measured in order on the worker, not on the thread that asks,
// and reach the handler through the UI queue, or at once by Finish; after
// the measure has gone nothing reaches the handler and its worker is joined.
TEST(CompilationMeasure, MeasuresOnItsWorkerHandsOverOnTheUiThreadAndJoinsAtItsEnd)
{
    ui::SetUiThread();
    ui::DispatchPending();
    const StartedThreads threads;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> release{false}, onCaller{false};
    std::vector<std::string> handed;
    {
        CCompilationMeasure measure(
            [&](const std::string& path, bool audio) {
                onCaller = onCaller || std::this_thread::get_id() == caller;
                WaitUntil([&] { return release.load(); });
                return Entry{path, audio, path.size(), 0};
            },
            [&](std::vector<Entry> entries) {
                for (const Entry& entry : entries)
                    handed.push_back(entry.path + (entry.audio ? ":audio:" : ":data:") + std::to_string(entry.bytes));
            });
        measure.Add({"a", "bb"}, true);
        EXPECT_TRUE(measure.Busy());
        release = true;
        EXPECT_TRUE(WaitUntil([&] {
            ui::DispatchPending();
            return !measure.Busy();
        }));
        EXPECT_EQ(handed, (std::vector<std::string>{"a:audio:1", "bb:audio:2"}));

        measure.Add({"ccc"}, false);
        measure.Finish();
        EXPECT_FALSE(measure.Busy());
        EXPECT_EQ(handed.back(), "ccc:data:3");
        measure.Add({"dddd"}, true);
    }
    ui::DispatchPending();
    EXPECT_EQ(handed.size(), 3u) << "nothing reaches a handler whose measure has gone";
    EXPECT_FALSE(onCaller);
    EXPECT_TRUE(threads.AllJoined()) << "the worker is joined";
}

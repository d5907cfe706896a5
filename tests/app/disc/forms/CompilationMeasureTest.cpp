#include "app/disc/CompilationMeasure.h"

#include "platform/ui/UiDispatcher.h"

#include "support/StartedThreads.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using Entry = CCompilationMeasure::Entry;

namespace {

// A measure whose entries are held until the test lets each go (or the
// stop is requested): it keeps which entries were taken and which saw the
// stop, and its entry's size is its path's length.
class HeldMeasure {
public:
    Entry operator()(const std::string& path, bool audio, std::stop_token stop)
    {
        Note(m_taken, path);
        WaitUntil([&] { return IsLetGo(path) || stop.stop_requested(); });
        if (stop.stop_requested())
            Note(m_stopped, path);
        Note(m_ended, path);
        return Entry{path, audio, path.size(), 0};
    }

    void LetGo(const std::string& path) { Note(m_letGo, path); }
    bool Taken(const std::string& path) { return Has(m_taken, path); }
    bool Stopped(const std::string& path) { return Has(m_stopped, path); }
    bool Ended(const std::string& path) { return Has(m_ended, path); }

private:
    bool IsLetGo(const std::string& path) { return Has(m_letGo, path); }
    void Note(std::set<std::string>& set, const std::string& path)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        set.insert(path);
    }
    bool Has(const std::set<std::string>& set, const std::string& path)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return set.count(path) > 0;
    }

    std::mutex m_lock;
    std::set<std::string> m_taken, m_letGo, m_stopped, m_ended;
};

// A measure over a HeldMeasure whose handler keeps each call's entries.
class CompilationMeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::SetUiThread();
        ui::DispatchPending();
    }

    // Each handler call as "path:kind:bytes" of its entries.
    std::vector<std::vector<std::string>> handed;
    HeldMeasure held;
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> onCaller{false};

    std::unique_ptr<CCompilationMeasure> Make()
    {
        return std::make_unique<CCompilationMeasure>(
            [this](const std::string& path, bool audio, std::stop_token stop) {
                onCaller = onCaller || std::this_thread::get_id() == caller;
                return held(path, audio, stop);
            },
            [this](std::vector<Entry> entries) {
                std::vector<std::string> call;
                for (const Entry& entry : entries)
                    call.push_back(entry.path + (entry.audio ? ":audio:" : ":data:") + std::to_string(entry.bytes));
                handed.push_back(call);
            });
    }

    bool DispatchUntil(const std::function<bool()>& condition)
    {
        return WaitUntil([&] {
            ui::DispatchPending();
            return condition();
        });
    }
};

} // namespace

// Entries are measured in order on the worker, not on the thread that asks,
// and reach the handler through the UI queue a whole batch at a time: a
// batch measured in part waits for its last entry, even where a call for
// the batch before is already on its way.
TEST_F(CompilationMeasureTest, HandsEachBatchWholeOnTheUiThread)
{
    auto measure = Make();
    measure->Add({"a"}, true);
    held.LetGo("a");
    ASSERT_TRUE(ui::WaitForPending(10000)) << "no call for the first batch";
    measure->Add({"bb", "ccc"}, false);
    held.LetGo("bb");
    ASSERT_TRUE(WaitUntil([&] { return held.Taken("ccc"); }));
    ASSERT_TRUE(DispatchUntil([&] { return !handed.empty(); }));
    EXPECT_EQ(handed, (std::vector<std::vector<std::string>>{{"a:audio:1"}}));
    EXPECT_TRUE(measure->Busy());

    held.LetGo("ccc");
    ASSERT_TRUE(DispatchUntil([&] { return !measure->Busy(); }));
    EXPECT_EQ(handed, (std::vector<std::vector<std::string>>{{"a:audio:1"}, {"bb:data:2", "ccc:data:3"}}));
    EXPECT_FALSE(onCaller);
}

// Finish waits for the entry under way too (let go only once Finish has
// begun to wait), asking whether to go on while it waits, and hands every
// entry at once. An answer "no" ends the wait with the entry still being
// measured, which then comes as ever.
TEST_F(CompilationMeasureTest, FinishWaitsForTheEntryUnderWayWithAWayOut)
{
    auto measure = Make();
    measure->Add({"a", "bb"}, true);
    held.LetGo("a");
    ASSERT_TRUE(WaitUntil([&] { return held.Taken("bb"); }));
    std::vector<std::string> asked;
    EXPECT_TRUE(measure->Finish([&](std::size_t done, std::size_t total, const std::string& underWay) {
        asked.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + underWay);
        held.LetGo("bb");
        return true;
    }));
    EXPECT_EQ(handed, (std::vector<std::vector<std::string>>{{"a:audio:1", "bb:audio:2"}}));
    EXPECT_FALSE(measure->Busy());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "1/2 bb");

    measure->Add({"ccc"}, false);
    ASSERT_TRUE(WaitUntil([&] { return held.Taken("ccc"); }));
    int askings = 0;
    EXPECT_FALSE(measure->Finish([&](std::size_t, std::size_t, const std::string&) { return ++askings < 3; }));
    EXPECT_EQ(askings, 3);
    EXPECT_TRUE(measure->Busy());
    EXPECT_EQ(handed.size(), 1u);
    held.LetGo("ccc");
    ASSERT_TRUE(DispatchUntil([&] { return !measure->Busy(); }));
    EXPECT_EQ(handed.back(), std::vector<std::string>{"ccc:data:3"});
}

// The measure's end stops the entry under way and has joined its worker
// when it returns: the entry's measure has ended by then, the entries
// waiting are never taken, and nothing reaches the handler.
TEST_F(CompilationMeasureTest, ItsEndStopsTheEntryUnderWayAndJoinsTheWorker)
{
    const StartedThreads threads;
    auto measure = Make();
    measure->Add({"a", "bb"}, true);
    ASSERT_TRUE(WaitUntil([&] { return held.Taken("a"); }));
    measure.reset();
    EXPECT_TRUE(threads.AllJoined());
    EXPECT_TRUE(held.Ended("a")) << "the worker was left running";
    EXPECT_TRUE(held.Stopped("a")) << "the entry under way was not stopped";
    EXPECT_FALSE(held.Taken("bb"));
    ui::DispatchPending();
    EXPECT_TRUE(handed.empty());
}

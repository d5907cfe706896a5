// The editor's player: a stop joins the run's thread, and what the stopped
// run posted never reaches the owner.
#include "platform/audiocontrols/AudioDocument.h"
#include "platform/audiocontrols/AudioEditorPlayer.h"

#include "platform/ui/UiDispatcher.h"
#include "support/PumpUntil.h"
#include "support/StartedThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(AudioEditorPlayerTest, PositionsPostedBeforeAStopAreDroppedAndANewRunSeesOnlyItsOwn)
{
    std::vector<std::optional<std::size_t>> seen;
    AudioEditorPlayer player([&](std::optional<std::size_t> frame) { seen.push_back(frame); }, {});
    const int rate = 8000;
    AudioDocument document;
    document.Reset(rate, 1, std::vector<int16_t>(std::size_t(rate) * 4, 0)); // 4 s of silence
    const StartedThreads threads;
    player.Play(document.Part(0, document.Frames()), rate, 1, 0);
    // Played blocks post their positions; nothing dispatches them yet.
    for (int i = 0; i < 500 && player.Position() < std::size_t(rate) / 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(player.Position(), std::size_t(rate) / 5);
    player.Stop();
    EXPECT_TRUE(threads.AllJoined()) << "the run's thread outlived its stop";
    for (int i = 0; i < 5; ++i) {
        ui::WaitForPending(10);
        ui::DispatchPending();
    }
    EXPECT_TRUE(seen.empty()) << "first posted frame: " << seen.front().value_or(0);

    // A second run from the middle: each frame it reports lies in its own range.
    player.Play(document.Part(std::size_t(rate) * 3, rate), rate, 1, std::size_t(rate) * 3);
    EXPECT_TRUE(PumpUntil([&] { return !seen.empty() && !seen.back(); })) << "the end of playing is told last";
    ASSERT_GT(seen.size(), 1u);
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        ASSERT_TRUE(seen[i].has_value());
        EXPECT_GT(*seen[i], std::size_t(rate) * 3);
    }
}

} // namespace

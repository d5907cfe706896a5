// The editor's document, sample for sample on small PCM fixtures.
#include "platform/audiocontrols/AudioDocument.h"

#include <gtest/gtest.h>


#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Samples = std::vector<int16_t>;

AudioDocument Mono(Samples samples)
{
    AudioDocument doc;
    doc.Reset(8000, 1, std::move(samples));
    return doc;
}

TEST(AudioDocumentTest, AmplifyClipsAtTheSixteenBitLimits)
{
    struct Case {
        float percent;
        Samples expected;
    };
    const Samples input{0, 100, -100, 30000, -30000, 32767, -32768, 1};
    for (const Case& c : {Case{120, {0, 120, -120, 32767, -32768, 32767, -32768, 1}},
                          Case{80, {0, 80, -80, 24000, -24000, 26214, -26214, 1}}}) {
        AudioDocument doc = Mono(input);
        ASSERT_TRUE(doc.Amplify(c.percent));
        EXPECT_EQ(doc.Samples(), c.expected) << c.percent;
    }
}

TEST(AudioDocumentTest, FadesRunFromTheFirstFrameToTheLast)
{
    AudioDocument in = Mono({1000, 1000, 1000, 1000, 1000});
    ASSERT_TRUE(in.Fade(0, 100));
    EXPECT_EQ(in.Samples(), (Samples{0, 250, 500, 750, 1000}));
    AudioDocument out = Mono({-1000, -1000, -1000, -1000, -1000});
    ASSERT_TRUE(out.Fade(100, 0));
    EXPECT_EQ(out.Samples(), (Samples{-1000, -750, -500, -250, 0}));
}

TEST(AudioDocumentTest, FadeOfAStereoSelectionKeepsFramesTogether)
{
    AudioDocument doc;
    doc.Reset(44100, 2, {9, 9, 800, -800, 800, -800, 800, -800, 9, 9});
    doc.Select(1, 4);
    ASSERT_TRUE(doc.Fade(0, 100));
    EXPECT_EQ(doc.Samples(), (Samples{9, 9, 0, 0, 400, -400, 800, -800, 9, 9}));
}

TEST(AudioDocumentTest, InvertMapsTheMostNegativeValueToTheLargest)
{
    AudioDocument doc = Mono({0, 1, -1, 32767, -32768});
    ASSERT_TRUE(doc.Invert());
    EXPECT_EQ(doc.Samples(), (Samples{0, -1, 1, -32767, 32767}));
}

TEST(AudioDocumentTest, SilenceAndRevertWorkOnTheSelectionOnly)
{
    AudioDocument doc = Mono({1, 2, 3, 4, 5, 6});
    doc.Select(4, 1);
    ASSERT_TRUE(doc.Silence());
    EXPECT_EQ(doc.Samples(), (Samples{1, 0, 0, 0, 5, 6}));
    doc.Select(2, 6);
    ASSERT_TRUE(doc.Revert());
    EXPECT_EQ(doc.Samples(), (Samples{1, 0, 6, 5, 0, 0}));
    EXPECT_EQ(doc.Selection(), (AudioDocument::Range{2, 6}));
}

TEST(AudioDocumentTest, RevertOfAStereoDocumentReversesFramesNotSamples)
{
    AudioDocument doc;
    doc.Reset(44100, 2, {1, -1, 2, -2, 3, -3});
    ASSERT_TRUE(doc.Revert());
    EXPECT_EQ(doc.Samples(), (Samples{3, -3, 2, -2, 1, -1}));
}

TEST(AudioDocumentTest, NormaliseBringsThePeakToThePercentOfFullScale)
{
    AudioDocument doc;
    doc.Reset(44100, 2, {100, -2000, 1500, 30, -700, 0});
    ASSERT_TRUE(doc.Normalise(80));
    const double gain = 0.8 * 32767 / 2000;
    EXPECT_NEAR(doc.Samples()[1], -0.8 * 32767, 1);
    EXPECT_NEAR(doc.Samples()[2], 1500 * gain, 1);
    EXPECT_NEAR(doc.Samples()[0], 100 * gain, 1);
    EXPECT_FALSE(Mono({0, 0}).Normalise(80)) << "silence has no peak";
}

TEST(AudioDocumentTest, CutPasteAndUndoRestoreTheExactSamples)
{
    const Samples original{10, 20, 30, 40, 50, 60};
    AudioDocument doc = Mono(original);
    doc.Select(1, 3);
    ASSERT_TRUE(doc.Cut());
    EXPECT_EQ(doc.Samples(), (Samples{10, 40, 50, 60}));
    doc.Select(4, 4);
    ASSERT_TRUE(doc.Paste());
    EXPECT_EQ(doc.Samples(), (Samples{10, 40, 50, 60, 20, 30}));
    EXPECT_EQ(doc.Selection(), (AudioDocument::Range{4, 6}));
    ASSERT_TRUE(doc.Amplify(200));
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Samples(), original);
    EXPECT_EQ(doc.Selection(), (AudioDocument::Range{1, 3}));
    EXPECT_FALSE(doc.Undo());

    // The second level takes the undos back in turn.
    ASSERT_TRUE(doc.Redo());
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Samples(), (Samples{10, 40, 50, 60, 20, 30}));
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Samples(), (Samples{10, 40, 50, 60, 40, 60}));
    EXPECT_FALSE(doc.Redo());
}

TEST(AudioDocumentTest, ANewEditForgetsWhatCouldBeRedone)
{
    AudioDocument doc = Mono({1, 2, 3});
    doc.Select(0, 1);
    ASSERT_TRUE(doc.Copy());
    ASSERT_TRUE(doc.Invert());
    ASSERT_TRUE(doc.Undo());
    doc.Select(3, 3);
    ASSERT_TRUE(doc.Paste());
    EXPECT_EQ(doc.Samples(), (Samples{1, 2, 3, 1}));
    EXPECT_FALSE(doc.Redo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Samples(), (Samples{1, 2, 3}));
}

TEST(AudioDocumentTest, PasteReplacesTheSelectionAndNeedsTheSameChannels)
{
    AudioDocument doc = Mono({1, 2, 3, 4});
    doc.Select(0, 1);
    ASSERT_TRUE(doc.Copy());
    doc.Select(1, 4);
    ASSERT_TRUE(doc.Paste());
    EXPECT_EQ(doc.Samples(), (Samples{1, 1}));
    doc.Reset(44100, 2, {5, 5});
    EXPECT_FALSE(doc.Paste()) << "a mono clip does not go into a stereo document";
    EXPECT_EQ(doc.Samples(), (Samples{5, 5}));
}

TEST(AudioDocumentTest, CommandsWithoutASelectionOrContentChangeNothing)
{
    AudioDocument doc = Mono({1, 2});
    EXPECT_FALSE(doc.Cut());
    EXPECT_FALSE(doc.Copy());
    EXPECT_FALSE(doc.Paste());
    AudioDocument empty(44100, 2);
    EXPECT_FALSE(empty.Amplify(120));
    EXPECT_FALSE(empty.Revert());
    EXPECT_FALSE(empty.CanUndo());
}

TEST(AudioDocumentTest, TheHistoryKeepsItsNewestSteps)
{
    AudioDocument doc = Mono({1});
    for (std::size_t i = 0; i < AudioDocument::kUndoSteps + 3; ++i)
        ASSERT_TRUE(doc.Invert());
    std::size_t undone = 0;
    while (doc.Undo())
        ++undone;
    EXPECT_EQ(undone, AudioDocument::kUndoSteps);
    EXPECT_EQ(doc.Samples(), (Samples{-1})) << "three inversions stay";
}

TEST(AudioDocumentTest, ARecordingGrowsAsOneStep)
{
    AudioDocument doc = Mono({1, 2});
    doc.Select(1, 1);
    const int16_t first[] = {7, 7};
    const int16_t more[] = {8, 9};
    EXPECT_FALSE(doc.Extend(more, 2)) << "nothing was inserted";
    ASSERT_TRUE(doc.Insert(first, 2));
    ASSERT_TRUE(doc.Extend(more, 2));
    EXPECT_EQ(doc.Samples(), (Samples{1, 7, 7, 8, 9, 2}));
    EXPECT_EQ(doc.Selection(), (AudioDocument::Range{1, 5}));
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Samples(), (Samples{1, 2}));
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Samples(), (Samples{1, 7, 7, 8, 9, 2}));
    doc.Select(0, 0);
    EXPECT_FALSE(doc.Extend(more, 2)) << "the cursor moved away";
}

TEST(AudioDocumentTest, InsertAddsAtTheEndOfTheSelectionAsOneStep)
{
    AudioDocument doc;
    doc.Reset(44100, 2, {1, 1, 2, 2});
    doc.Select(1, 1);
    const int16_t recorded[] = {7, 7, 8, 8, 9};
    ASSERT_TRUE(doc.Insert(recorded, 5));
    EXPECT_EQ(doc.Samples(), (Samples{1, 1, 7, 7, 8, 8, 2, 2})) << "a half frame is dropped";
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Samples(), (Samples{1, 1, 2, 2}));
}

// A budget of samples for the tests; the machine's at the end.
class Budget {
public:
    explicit Budget(std::size_t samples) { AudioDocument::SetSampleBudget(samples); }
    ~Budget() { AudioDocument::SetSampleBudget(0); }
};

// Whole-document effects on a budget of four documents: each drops the
// oldest undo steps it needs the room of, and one that cannot fit even
// alone fails and leaves everything as it was.
TEST(AudioDocumentTest, EditsKeepWithinTheMemoryBudget)
{
    const Samples start(1000, 100);
    const Budget budget(4000);
    AudioDocument doc = Mono(start);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(doc.Invert()) << i;
    int undone = 0;
    while (doc.Undo())
        ++undone;
    EXPECT_EQ(undone, 2) << "two steps fit beside the document with room for the next change";
    EXPECT_EQ(doc.Samples(), Samples(1000, -100));

    const Budget smaller(1500);
    AudioDocument tight = Mono(start);
    tight.Select(0, 200);
    ASSERT_TRUE(tight.Copy()) << "the clipboard fits";
    tight.Select(0, 1000);
    const struct {
        const char* name;
        std::function<bool(AudioDocument&)> edit;
    } cases[] = {{"amplify", [](AudioDocument& d) { return d.Amplify(120); }},
                 {"revert", [](AudioDocument& d) { return d.Revert(); }},
                 {"paste", [](AudioDocument& d) { return d.Paste(); }},
                 {"cut", [](AudioDocument& d) { return d.Cut(); }}};
    for (const auto& c : cases) {
        EXPECT_THROW(c.edit(tight), AudioDocument::OutOfMemory) << c.name;
        EXPECT_EQ(tight.Samples(), start) << c.name;
        EXPECT_EQ(tight.Selection(), (AudioDocument::Range{0, 1000})) << c.name;
    }
    const int16_t more[600] = {};
    EXPECT_THROW(tight.Insert(more, 600), AudioDocument::OutOfMemory);
    EXPECT_EQ(tight.Samples(), start);
    // A cut whose copy would fit but not its undo step beside it keeps
    // the clipboard too: what is pasted is the first copy.
    tight.Select(0, 300);
    EXPECT_THROW(tight.Cut(), AudioDocument::OutOfMemory);
    tight.Select(0, 0);
    ASSERT_TRUE(tight.Paste());
    EXPECT_EQ(tight.Samples().size(), 1200u);
}

} // namespace

// The editor's document, sample for sample on small PCM fixtures.
#include "platform/audiocontrols/AudioDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Samples = std::vector<int16_t>;

Samples All(const AudioDocument& doc)
{
    // Read counts in frames but returns interleaved samples: a stereo document of 5 frames gives
    // 10 values.
    return doc.Read(0, doc.Frames());
}

AudioDocument Mono(Samples samples)
{
    AudioDocument doc;
    // Nothing is selected after Reset. Effects then take the whole document, whereas Cut and Copy
    // refuse.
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
    // At 120 percent 30000 becomes 36000 and is held at 32767, and -30000 is held at -32768. At 80
    // percent 32767 gives 26213.6 and is expected as 26214, and 1 gives 0.8 and stays 1: results
    // are rounded to the nearest value, not cut off.
    for (const Case& c : {Case{120, {0, 120, -120, 32767, -32768, 32767, -32768, 1}},
                          Case{80, {0, 80, -80, 24000, -24000, 26214, -26214, 1}}}) {
        AudioDocument doc = Mono(input);
        ASSERT_TRUE(doc.Amplify(c.percent));
        EXPECT_EQ(All(doc), c.expected) << c.percent;
    }
}

TEST(AudioDocumentTest, FadesRunFromTheFirstFrameToTheLast)
{
    AudioDocument in = Mono({1000, 1000, 1000, 1000, 1000});
    // The gain is spread over the frame count less one, so five frames get 0, 25, 50, 75 and 100
    // percent and the last one reaches the end value exactly.
    ASSERT_TRUE(in.Fade(0, 100));
    EXPECT_EQ(All(in), (Samples{0, 250, 500, 750, 1000}));
    AudioDocument out = Mono({-1000, -1000, -1000, -1000, -1000});
    ASSERT_TRUE(out.Fade(100, 0));
    EXPECT_EQ(All(out), (Samples{-1000, -750, -500, -250, 0}));
}

TEST(AudioDocumentTest, FadeOfAStereoSelectionKeepsFramesTogether)
{
    AudioDocument doc;
    doc.Reset(44100, 2, {9, 9, 800, -800, 800, -800, 800, -800, 9, 9});
    // The end of a selection is exclusive: this takes frames 1 to 3, which get 0, 50 and 100
    // percent. Both samples of a frame share one gain, and the nines on either side show that
    // nothing outside is touched.
    doc.Select(1, 4);
    ASSERT_TRUE(doc.Fade(0, 100));
    EXPECT_EQ(All(doc), (Samples{9, 9, 0, 0, 400, -400, 800, -800, 9, 9}));
}

TEST(AudioDocumentTest, InvertMapsTheMostNegativeValueToTheLargest)
{
    // The negative of -32768 would be 32768, which does not fit in sixteen bits, so it is held at
    // 32767. Inverting that value twice therefore gives -32767 and not the original; undo has to
    // restore it from kept samples.
    AudioDocument doc = Mono({0, 1, -1, 32767, -32768});
    ASSERT_TRUE(doc.Invert());
    EXPECT_EQ(All(doc), (Samples{0, -1, 1, -32767, 32767}));
}

TEST(AudioDocumentTest, SilenceAndRevertWorkOnTheSelectionOnly)
{
    AudioDocument doc = Mono({1, 2, 3, 4, 5, 6});
    // The ends may come in either order; this is the same selection as 1 to 4.
    doc.Select(4, 1);
    ASSERT_TRUE(doc.Silence());
    EXPECT_EQ(All(doc), (Samples{1, 0, 0, 0, 5, 6}));
    doc.Select(2, 6);
    ASSERT_TRUE(doc.Revert());
    EXPECT_EQ(All(doc), (Samples{1, 0, 6, 5, 0, 0}));
    // The samples 0, 0, 5, 6 have been turned round in place, and the selection still covers the
    // same frames.
    EXPECT_EQ(doc.Selection(), (AudioDocument::Range{2, 6}));
}

TEST(AudioDocumentTest, RevertOfAStereoDocumentReversesFramesNotSamples)
{
    AudioDocument doc;
    doc.Reset(44100, 2, {1, -1, 2, -2, 3, -3});
    ASSERT_TRUE(doc.Revert());
    EXPECT_EQ(All(doc), (Samples{3, -3, 2, -2, 1, -1}));
}

TEST(AudioDocumentTest, NormaliseBringsThePeakToThePercentOfFullScale)
{
    AudioDocument doc;
    doc.Reset(44100, 2, {100, -2000, 1500, 30, -700, 0});
    ASSERT_TRUE(doc.Normalise(80));
    // The peak is taken across both channels by magnitude, here 2000 from the -2000 on the right.
    // The gain is 26213.6 / 2000, about 13.1, and applies to every sample, which keeps the balance
    // between the channels. The tolerance of 1 allows for rounding.
    const double gain = 0.8 * 32767 / 2000;
    EXPECT_NEAR(All(doc)[1], -0.8 * 32767, 1);
    EXPECT_NEAR(All(doc)[2], 1500 * gain, 1);
    EXPECT_NEAR(All(doc)[0], 100 * gain, 1);
    EXPECT_FALSE(Mono({0, 0}).Normalise(80)) << "silence has no peak";
}

TEST(AudioDocumentTest, CutPasteAndUndoRestoreTheExactSamples)
{
    const Samples original{10, 20, 30, 40, 50, 60};
    AudioDocument doc = Mono(original);
    doc.Select(1, 3);
    ASSERT_TRUE(doc.Cut());
    EXPECT_EQ(All(doc), (Samples{10, 40, 50, 60}));
    // Equal ends make a cursor, here behind the last of the four remaining frames.
    doc.Select(4, 4);
    ASSERT_TRUE(doc.Paste());
    EXPECT_EQ(All(doc), (Samples{10, 40, 50, 60, 20, 30}));
    EXPECT_EQ(doc.Selection(), (AudioDocument::Range{4, 6}));
    // Paste has left the pasted frames selected, so only 20 and 30 are doubled.
    ASSERT_TRUE(doc.Amplify(200));
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(All(doc), original);
    // Undo brings back the selection as it stood before the edit. Calls to Select are no steps of
    // their own: three undos cover exactly the three edits.
    EXPECT_EQ(doc.Selection(), (AudioDocument::Range{1, 3}));
    EXPECT_FALSE(doc.Undo());

    // The second level takes the undos back in turn.
    ASSERT_TRUE(doc.Redo());
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(All(doc), (Samples{10, 40, 50, 60, 20, 30}));
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(All(doc), (Samples{10, 40, 50, 60, 40, 60}));
    EXPECT_FALSE(doc.Redo());
}

TEST(AudioDocumentTest, ANewEditForgetsWhatCouldBeRedone)
{
    AudioDocument doc = Mono({1, 2, 3});
    doc.Select(0, 1);
    // Copy adds no undo step, and the clip keeps the value 1 although the document is inverted
    // afterwards.
    ASSERT_TRUE(doc.Copy());
    ASSERT_TRUE(doc.Invert());
    ASSERT_TRUE(doc.Undo());
    doc.Select(3, 3);
    ASSERT_TRUE(doc.Paste());
    EXPECT_EQ(All(doc), (Samples{1, 2, 3, 1}));
    // The paste took the place of the undone inversion, so there is nothing left to redo.
    EXPECT_FALSE(doc.Redo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(All(doc), (Samples{1, 2, 3}));
}

TEST(AudioDocumentTest, PasteReplacesTheSelectionAndNeedsTheSameChannels)
{
    AudioDocument doc = Mono({1, 2, 3, 4});
    doc.Select(0, 1);
    ASSERT_TRUE(doc.Copy());
    doc.Select(1, 4);
    // Three selected frames give way to the single copied one, which shrinks the document from
    // four frames to two.
    ASSERT_TRUE(doc.Paste());
    EXPECT_EQ(All(doc), (Samples{1, 1}));
    doc.Reset(44100, 2, {5, 5});
    EXPECT_FALSE(doc.Paste()) << "a mono clip does not go into a stereo document";
    EXPECT_EQ(All(doc), (Samples{5, 5}));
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
    // Three more edits than the history holds: the oldest three are forgotten without any edit
    // being refused. An odd number of inversions remains, hence the -1 at the end.
    for (std::size_t i = 0; i < AudioDocument::kUndoSteps + 3; ++i)
        ASSERT_TRUE(doc.Invert());
    std::size_t undone = 0;
    while (doc.Undo())
        ++undone;
    EXPECT_EQ(undone, AudioDocument::kUndoSteps);
    EXPECT_EQ(All(doc), (Samples{-1})) << "three inversions stay";
}

TEST(AudioDocumentTest, ARecordingGrowsAsOneStep)
{
    AudioDocument doc = Mono({1, 2});
    doc.Select(1, 1);
    const int16_t first[] = {7, 7};
    const int16_t more[] = {8, 9};
    EXPECT_FALSE(doc.Extend(more, 2)) << "nothing was inserted";
    ASSERT_TRUE(doc.Insert(first, 2));
    // Extend adds to the step that Insert opened and widens the selection with it. One undo then
    // removes all four samples and one redo brings them all back.
    ASSERT_TRUE(doc.Extend(more, 2));
    EXPECT_EQ(All(doc), (Samples{1, 7, 7, 8, 9, 2}));
    EXPECT_EQ(doc.Selection(), (AudioDocument::Range{1, 5}));
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(All(doc), (Samples{1, 2}));
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(All(doc), (Samples{1, 7, 7, 8, 9, 2}));
    // Extend continues only where the recording ended, so moving the selection closes the step.
    doc.Select(0, 0);
    EXPECT_FALSE(doc.Extend(more, 2)) << "the cursor moved away";
}

// A recording coming in small parts fills its block before it takes another.
TEST(AudioDocumentTest, ARecordingFillsItsBlock)
{
    AudioDocument doc = Mono({1, 2});
    doc.Select(1, 1);
    const Samples part(100, 5);
    ASSERT_TRUE(doc.Insert(part.data(), part.size()));
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(doc.Extend(part.data(), part.size()));
    EXPECT_EQ(doc.Frames(), 2u + 201 * 100);
    // The 20,100 recorded samples arrived in 201 calls and occupy a single block. A new block for
    // each call would raise this count, even though the samples would read the same.
    EXPECT_EQ(doc.Blocks().BlocksInUse(), 2u) << "the document's and the recording's";
    EXPECT_EQ(doc.Read(100, 3), (Samples{5, 5, 5}));
    // The recording went in between the two original samples, so the 2 is still the last one.
    EXPECT_EQ(doc.Read(doc.Frames() - 2, 2), (Samples{5, 2}));
}

TEST(AudioDocumentTest, InsertAddsAtTheEndOfTheSelectionAsOneStep)
{
    AudioDocument doc;
    doc.Reset(44100, 2, {1, 1, 2, 2});
    doc.Select(1, 1);
    // Five stereo samples are two and a half frames.
    const int16_t recorded[] = {7, 7, 8, 8, 9};
    ASSERT_TRUE(doc.Insert(recorded, 5));
    EXPECT_EQ(All(doc), (Samples{1, 1, 7, 7, 8, 8, 2, 2})) << "a half frame is dropped";
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(All(doc), (Samples{1, 1, 2, 2}));
}

// A budget of samples for the tests; the machine's at the end.
class Budget {
public:
    // The budget is one static setting shared by all documents, and 0 brings back the machine's
    // own. Where two Budget objects overlap, the later constructor decides, and either destructor
    // goes back to 0 and not to the earlier budget.
    explicit Budget(std::size_t samples) { AudioDocument::SetSampleBudget(samples); }
    ~Budget() { AudioDocument::SetSampleBudget(0); }
};

// Whole-document effects on a budget of four documents: an undo step keeps
// the old blocks of what changed, so three fit beside the document, and an
// edit that cannot fit even alone fails and leaves everything as it was.
// Cut, copy and paste move blocks only and fit any budget.
TEST(AudioDocumentTest, EditsKeepWithinTheBudget)
{
    // The parentheses matter: a thousand samples of value 100. Braces would make a document of two
    // samples.
    const Samples start(1000, 100);
    const Budget budget(4000);
    AudioDocument doc = Mono(start);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(doc.Invert()) << i;
    int undone = 0;
    while (doc.Undo())
        ++undone;
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(All(doc), Samples(1000, 100)) << "two inversions stay";

    const Budget smaller(1500);
    AudioDocument tight = Mono(start);
    // Selecting the whole document gives the failing edits below a selection that they must
    // preserve.
    tight.Select(0, 1000);
    const struct {
        const char* name;
        std::function<bool(AudioDocument&)> edit;
    } cases[] = {{"amplify", [](AudioDocument& d) { return d.Amplify(120); }},
                 {"revert", [](AudioDocument& d) { return d.Revert(); }},
                 {"insert", [](AudioDocument& d) {
                      const int16_t more[600] = {};
                      return d.Insert(more, 600);
                  }}};
    for (const auto& c : cases) {
        // Amplify and Revert would need 1,000 new samples beside the existing 1,000, and Insert
        // 600 more; each total passes 1,500 even with an empty history.
        EXPECT_THROW(c.edit(tight), AudioDocument::OutOfMemory) << c.name;
        EXPECT_EQ(All(tight), start) << c.name;
        EXPECT_EQ(tight.Selection(), (AudioDocument::Range{0, 1000})) << c.name;
        EXPECT_FALSE(tight.CanUndo()) << c.name;
    }
    tight.Select(0, 300);
    ASSERT_TRUE(tight.Cut());
    // After the cut 700 frames remain, so 700 and then 1,000 are each the end of the document. The
    // two pastes reach 1,300 frames by sharing the blocks of the cut part.
    for (const std::size_t at : {700, 1000}) {
        tight.Select(at, at);
        ASSERT_TRUE(tight.Paste());
    }
    EXPECT_EQ(tight.Frames(), 1300u);
    tight.Select(0, 400);
    // Only the 400 selected samples need new room. Sample 401 is read as well, to show that the
    // change stops at the selection's end.
    ASSERT_TRUE(tight.Amplify(200)) << "the part that changes fits";
    EXPECT_EQ(tight.Read(0, 401), [] {
        Samples expected(400, 200);
        expected.push_back(100);
        return expected;
    }());
}

std::size_t ResidentBytes()
{
    std::size_t pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    // The second field of statm is the resident size in pages. Any failure to read it gives 0.
    if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

int16_t Pattern(std::size_t i)
{
    // The multiplier is odd, so any 65,536 consecutive indexes produce every sixteen-bit value
    // exactly once, both extremes included. Index 0 gives -32768 and index 1 gives -24849.
    return int16_t(int((i * 7919) % 65536) - 32768);
}

// Whether the document holds Pattern(i) through transform at every sample.
template <class Transform>
bool HoldsThePattern(const AudioDocument& doc, std::size_t samples, Transform transform)
{
    const std::size_t frames = 1 << 16;
    for (std::size_t frame = 0; frame * 2 < samples; frame += frames) {
        // Reading 65,536 frames at a time keeps the check itself from bringing the whole document
        // into memory.
        const Samples read = doc.Read(frame, frames);
        for (std::size_t i = 0; i < read.size(); ++i)
            if (read[i] != transform(Pattern(frame * 2 + i)))
                return false;
    }
    // The length is compared too, because a Read that returned too little would pass the loop
    // unnoticed.
    return doc.Frames() * 2 == samples;
}

// Six minutes of stereo read in and amplified: the samples go to the block
// file (which grows by the changed range), memory keeps none of them, and
// undo and redo give back every sample value.
TEST(AudioDocumentTest, ALongDocumentLivesInItsBlockFile)
{
    // 33,554,432 samples are 16,777,216 stereo frames, about 380 seconds, and take 64 MiB.
    constexpr std::size_t kSamples = std::size_t(32) << 20;
    const std::size_t residentBefore = ResidentBytes();
    AudioDocument doc;
    SampleSequence content;
    Samples chunk(44100 * 2);
    for (std::size_t done = 0; done < kSamples; done += chunk.size()) {
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = Pattern(done + i);
        // The chunks do not divide the total: after 380 of one second each, 38,432 samples remain
        // for the last call.
        doc.Load(content, chunk.data(), std::min(chunk.size(), kSamples - done));
    }
    doc.Reset(44100, 2, std::move(content));
    ASSERT_EQ(doc.Frames() * 2, kSamples);
    EXPECT_GE(doc.Blocks().FileBytes(), kSamples * sizeof(int16_t));
    ASSERT_TRUE(doc.Amplify(50));
    EXPECT_GE(doc.Blocks().FileBytes(), 2 * kSamples * sizeof(int16_t)) << "the changed samples are new blocks";
    // The count is exact, so every block must be full although the chunks do not match the block
    // size. The amplified half adds to the first, which stays in use for undo.
    EXPECT_EQ(doc.Blocks().BlocksInUse(), 2 * kSamples / SampleBlockFile::kBlockSamples);
    // The allowance of 16 MiB is an eighth of the 128 MiB that old and new samples take together.
    EXPECT_LT(ResidentBytes(), residentBefore + (std::size_t(16) << 20)) << "the samples stay on disk";
    // std::round takes halves away from zero, 1.5 to 2 and -1.5 to -2, and the effect has to round
    // the same way to match.
    const auto half = [](int16_t x) { return int16_t(std::round(x * 0.5)); };
    EXPECT_TRUE(HoldsThePattern(doc, kSamples, half));
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(HoldsThePattern(doc, kSamples, [](int16_t x) { return x; }));
    ASSERT_TRUE(doc.Redo());
    EXPECT_TRUE(HoldsThePattern(doc, kSamples, half));
}

// Edits on a disk that takes no more: the file may not grow past what it
// holds. An edit that needs new blocks fails as one without memory and
// changes nothing; one that moves blocks works.
int EditWithoutDiskRoom()
{
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error that the document can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    const Samples start(3000, 100);
    AudioDocument doc = Mono(start);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // The limit is the block file's present size, so old blocks can still be read while any growth
    // is refused.
    limit.rlim_cur = rlim_t(doc.Blocks().FileBytes());
    // Each return value names the stage that failed: 1 the limit, 2 an edit that did not throw, 3
    // a changed document or a leftover undo step, 4 the cut or its undo. The test sees it as the
    // exit status.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 1;
    const int16_t more[10] = {};
    for (const std::function<bool()>& edit : std::initializer_list<std::function<bool()>>{
             [&] { return doc.Amplify(50); }, [&] { return doc.Insert(more, 10); }}) {
        try {
            edit();
            return 2;
        } catch (const std::bad_alloc&) {
        }
        if (All(doc) != start || doc.CanUndo())
            return 3;
    }
    doc.Select(0, 1000);
    if (!doc.Cut() || doc.Frames() != 2000 || !doc.Undo() || All(doc) != start)
        return 4;
    return 0;
}

TEST(AudioDocumentTest, AnEditTheDiskHasNoRoomForChangesNothing)
{
    // The limit and the signal setting apply to a whole process, so this runs in a child that
    // takes them with it when it exits.
    EXPECT_EXIT(std::exit(EditWithoutDiskRoom()), ::testing::ExitedWithCode(0), "");
}

} // namespace

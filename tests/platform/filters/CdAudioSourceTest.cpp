// The CD audio source over a sox-made cue/bin image: what it lists equals
// what cd-info lists, and every track read through its pin and the wave
// parser has the samples cd-paranoia rips from the same image.
#include "platform/dshow/GraphFixture.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/filters/DiscSourceInterfaces.h"
#include "platform/win/WinErrors.h"
#include "support/CommandOutput.h"
#include "support/FilterModule.h"
#include "support/MediaFixtures.h"
#include "support/PcmCollector.h"
#include "support/TempDir.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// The start sectors of the tracks and the lead-out, as cd-info lists them.
std::vector<long> CdInfoStarts(const std::string& cue)
{
    std::string text = CommandOutput("cd-info --no-device-info --no-cddb -q --cue-file '" + cue + "' 2>/dev/null");
    std::vector<long> starts;
    // Takes the rows of a track number, a time as three pairs of digits and then the start sector,
    // which is the part captured. The lead-out has such a row too, so a disc of three tracks gives
    // four starts.
    std::regex row(R"(^\s*\d+: \d\d:\d\d:\d\d\s+(\d+) )");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            starts.push_back(std::stol(m[1]));
    }
    return starts;
}

// The sample bytes of cd-paranoia's WAVE rip of the span ("2", "1-3" ...).
std::string ParanoiaRip(const std::string& cue, const std::string& span)
{
    TempDir dir;
    std::string wav = dir.file("rip.wav");
    CommandOutput("cd-paranoia -q -d '" + cue + "' '" + span + "' '" + wav + "' 2>/dev/null");
    std::ifstream in(wav, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 44 bytes are the WAVE header. A rip that failed or holds no samples gives an empty
    // string, so callers must make sure that two empty results are not taken for a match.
    return data.size() > 44 ? data.substr(44) : std::string();
}

// Tells whether the text is made of whole UTF-8 sequences, which a name cut inside a letter is
// not.
bool IsUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's upper bits give the sequence's length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte in the lead's place gives 0 and is refused, as is a sequence that runs
        // past the end.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

class CdAudioSourceTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        ASSERT_FALSE(DiscFile("disc.cue").empty()) << "the disc fixtures could not be made";
        // Rip connects the source to a collector of PCM, and the graph needs these candidates to
        // find the wave parser that goes between them.
        dshow::SetConnectCandidates(dshow::StockConnectCandidates());
        ComPtr<IMediaFilter> filter;
        graph.As(IID_IMediaFilter, filter);
        // Without a clock nothing paces the samples, so a rip need not last as long as the audio.
        filter->SetSyncSource(nullptr);
        ASSERT_EQ(S_OK, CreateModuleFilter("VxCDASource.ax", CLSID_VxCdAudioSource, source.Put()));
        // The results of these queries are not looked at one by one; the assertion below catches
        // an interface that is missing.
        source.As(IID_IFileSourceFilter, load);
        source.As(IID_IDvdPlusInfo, info);
        source.As(IID_IDvdPlusControls2, controls);
        ASSERT_TRUE(load && info && controls);
    }
    // The pointers are fixture members and would outlive the base class's TearDown, so they are
    // released before it.
    void TearDown() override
    {
        info.Reset();
        controls.Reset();
        load.Reset();
        source.Reset();
        GraphFixture::TearDown();
    }

    HRESULT Load(const std::string& path) { return load->Load(ToWideText(path).c_str(), nullptr); }

    // Connects the source through the wave parser to a collector and plays to the end.
    std::string Rip()
    {
        // The source joins the graph anew for each rip and leaves it at the end, so that every rip
        // connects the pin again and a new selection can take effect.
        graph->AddFilter(source.Get(), u"CD");
        auto* collector = Add(new synthetic::CPcmCollector(), u"Collector");
        EXPECT_EQ(S_OK, graph->Connect(Pin(source.Get(), PINDIR_OUTPUT), Pin(collector, PINDIR_INPUT)));
        EXPECT_EQ(S_OK, control->Run());
        LONG code = 0;
        // Waits at most 20 seconds. A timeout is recorded as a failure, and the samples gathered
        // so far are still returned.
        EXPECT_EQ(S_OK, events->WaitForCompletion(20000, &code));
        control->Stop();
        // Copied before the collector is removed, since the graph may hold the last reference to
        // it.
        std::string data = collector->Data();
        graph->RemoveFilter(collector);
        graph->RemoveFilter(source.Get());
        return data;
    }

    ComPtr<IBaseFilter> source;
    ComPtr<IFileSourceFilter> load;
    ComPtr<IDvdPlusInfo> info;
    ComPtr<IDvdPlusControls2> controls;
};

TEST_F(CdAudioSourceTest, ListsOneTitleWithTheTracksAndDurationsCdInfoLists)
{
    std::string cue = DiscFile("disc.cue");
    std::vector<long> starts = CdInfoStarts(cue);
    ASSERT_EQ(4u, starts.size()); // three tracks and the lead-out
    ASSERT_EQ(S_OK, Load(cue));
    // The number starts at -1 so that the 0 expected below can only come from the call.
    LONG titles = 0, chapters = 0, streams = 0, number = -1;
    EXPECT_EQ(S_OK, info->GetNumber(&number));
    EXPECT_EQ(0, number);
    EXPECT_EQ(S_OK, info->GetTitleCount(&titles));
    EXPECT_EQ(1, titles);
    ASSERT_EQ(S_OK, info->GetChapterCount(0, &chapters));
    ASSERT_EQ(3, chapters);
    for (LONG c = 0; c < chapters; ++c) {
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, info->GetChapterDuration(0, c, 0, &duration));
        // A CD has 75 sectors a second. Multiplying before dividing keeps the fraction: 100
        // sectors are 1.33 seconds, not 1. For the last track the next start is the lead-out.
        EXPECT_EQ((starts[c + 1] - starts[c]) * kUnitsPerSecond / 75, duration) << "track " << c + 1;
    }
    LONGLONG total = 0;
    ASSERT_EQ(S_OK, info->GetTitleDuration(0, 0, &total, 0));
    EXPECT_EQ(10 * kUnitsPerSecond, total);
    ASSERT_EQ(S_OK, info->GetAudioStreamCount(0, &streams));
    ASSERT_EQ(1, streams);
    DiscAudioRecord record{};
    ASSERT_EQ(S_OK, info->GetAudioStreamRecord(0, 0, &record));
    EXPECT_EQ(kDiscAudioPcm, record.format);
    EXPECT_EQ(2, record.channels);

    // The indexes count from 0, so with one title, three chapters and one stream, title 1, chapter
    // 3 and stream 1 are the first ones out of range.
    LONGLONG duration = 0;
    EXPECT_EQ(E_INVALIDARG, info->GetTitleDuration(1, 0, &duration, 0));
    EXPECT_EQ(E_INVALIDARG, info->GetChapterDuration(0, 3, 0, &duration));
    EXPECT_EQ(E_INVALIDARG, info->GetChapterDuration(0, -1, 0, &duration));
    EXPECT_EQ(E_INVALIDARG, info->GetAudioStreamRecord(0, 1, &record));
    EXPECT_EQ(E_INVALIDARG, controls->SelectChapter(0, 3));
    EXPECT_EQ(E_INVALIDARG, controls->SelectTitle(1));
    EXPECT_EQ(E_NOTIMPL, info->Info3(0, 0, 0));
    EXPECT_EQ(E_NOTIMPL, info->Info22(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(E_NOTIMPL, controls->Control6(0, 0, 0, 0));
}

TEST_F(CdAudioSourceTest, EachTrackRipsToTheSamplesCdParanoiaRips)
{
    std::string cue = DiscFile("disc.cue");
    ASSERT_EQ(S_OK, Load(cue));
    for (LONG c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // Selecting a chapter only notes the choice; Apply follows before the rip connects the
        // pin.
        ASSERT_EQ(S_OK, controls->SelectChapter(0, c));
        ASSERT_EQ(S_OK, controls->Apply());
        // cd-paranoia counts tracks from 1, the chapters here count from 0.
        std::string expected = ParanoiaRip(cue, std::to_string(c + 1));
        ASSERT_FALSE(expected.empty());
        std::string got = Rip();
        // The sizes are compared first, so a wrong length shows as two numbers. The bytes are
        // compared inside EXPECT_TRUE, which keeps a failure from printing the whole track.
        ASSERT_EQ(expected.size(), got.size());
        EXPECT_TRUE(expected == got);
    }
    // The whole title, chosen after a chapter, takes effect when the pin connects again.
    ASSERT_EQ(S_OK, controls->SelectTitle(0));
    std::string whole = Rip();
    // One second is 44100 frames of two 16-bit channels, 176400 bytes; the ten seconds make
    // 1764000. This check also rules out a match of two empty strings below.
    EXPECT_EQ(10u * 176400u, whole.size());
    EXPECT_TRUE(ParanoiaRip(cue, "1-3") == whole);
}

TEST_F(CdAudioSourceTest, ChapterNamesComeFromCdTextCutAtACharacter)
{
    ASSERT_EQ(S_OK, Load(DiscFile("disc.cue")));
    // The last literal is split because a hex escape takes every hex digit after it and would
    // swallow the "e". The null marks the long third name, which is checked by its parts.
    const char* expected[] = {"First Tone", "Zweiter Ton, Gr\xC3\xB6\xC3\x9F" "e", nullptr};
    for (LONG c = 0; c < 3; ++c) {
        char a[512], b[512];
        LONG number = 0, flagA = 0, flagB = 0;
        ASSERT_EQ(S_OK, info->GetChapterName(0, c, &number, a, 512, &flagA, b, 512, &flagB));
        // The number given back counts from 1, although the chapter is asked for from 0.
        EXPECT_EQ(c + 1, number);
        EXPECT_TRUE(flagA);
        if (expected[c]) {
            EXPECT_STREQ(expected[c], a);
        } else { // 300 two-byte letters after "Third Tone ": cut before the buffer's end
            std::string name = a;
            EXPECT_EQ(0u, name.find("Third Tone \xC3\xB6"));
            // "Third Tone " is 11 bytes, and with 250 letters of two bytes it makes 511, which
            // leaves one byte for the terminator. The bound shows that the name fills the buffer
            // and is not dropped or cut early.
            EXPECT_GE(name.size(), 510u);
            EXPECT_TRUE(IsUtf8(name));
        }
    }
}

TEST_F(CdAudioSourceTest, AnImageWithoutCdTextHasNoNames)
{
    ASSERT_EQ(S_OK, Load(DiscFile("plain.cue")));
    char a[512], b[512];
    // The flags start at 1 to show that the call clears them.
    LONG number = 0, flagA = 1, flagB = 1;
    // A failed HRESULT is negative. The track number is filled in all the same, so a caller can
    // still label the track.
    EXPECT_LT(info->GetChapterName(0, 0, &number, a, 512, &flagA, b, 512, &flagB), 0);
    EXPECT_EQ(1, number);
    EXPECT_FALSE(flagA);
    EXPECT_FALSE(flagB);
}

TEST_F(CdAudioSourceTest, LoadFindsTheImageAboveThePathAndRefusesBrokenImages)
{
    struct Case {
        const char* path;
        HRESULT result;
    };
    const Case cases[] = {
        {"disc.cue/VIDEO_TS", S_OK},
        {"disc.cue/VIDEO_TS/VIDEO_TS.IFO", S_OK},
        {"nobin.cue", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"short.cue", HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)},
        {"absent.cue", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"disc.bin", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case gets a filter of its own, so no load can lean on what an earlier one left
        // behind.
        ComPtr<IBaseFilter> fresh;
        ASSERT_EQ(S_OK, CreateModuleFilter("VxCDASource.ax", CLSID_VxCdAudioSource, fresh.Put()));
        ComPtr<IFileSourceFilter> loader;
        fresh.As(IID_IFileSourceFilter, loader);
        EXPECT_EQ(c.result, loader->Load(ToWideText(DiscFile(c.path)).c_str(), nullptr));
        // The output pin exists only after a load that succeeded; a refused image leaves the
        // filter without one.
        EXPECT_EQ(SUCCEEDED(c.result) ? 1u : 0u, dshow::PinsOf(fresh.Get(), PINDIR_OUTPUT).size());
    }
    LONG count = 0;
    // The cases above used their own filters, so the fixture's source still has no disc, and its
    // queries fail as unexpected instead of reporting zero titles.
    EXPECT_EQ(E_UNEXPECTED, info->GetTitleCount(&count)); // nothing loaded
}

} // namespace

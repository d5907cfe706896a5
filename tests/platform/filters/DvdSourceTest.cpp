// The DVD source over a dvdauthor-made disc (folder and genisoimage ISO):
// titles, chapters, durations and audio records as authored and as lsdvd
// lists them; every audio stream decoded through the DVD audio decoders
// has the samples ffmpeg decodes from the title's VOB.
#include "platform/dshow/GraphFixture.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/filters/DiscSourceInterfaces.h"
#include "platform/win/WinErrors.h"
#include "support/CommandOutput.h"
#include "support/FilterModule.h"
#include "support/MediaFixtures.h"
#include "support/PcmCollector.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <regex>
#include <sstream>

namespace {

// Each id goes to CreateModuleFilter together with the file name of the module that holds the
// class, so an id and its .ax name in the test cases must be changed as a pair.
constexpr CLSID kAc3Decoder = {0xA753A1EC, 0x973E, 0x4718, {0xAF, 0x8E, 0xA3, 0xF5, 0x54, 0xD4, 0x5C, 0x44}};
constexpr CLSID kMpegAudioDecoder = {0xA3890590, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}};
constexpr CLSID kLpcmDecoder = {0xA0669B00, 0x1458, 0x4A68, {0xBD, 0x50, 0x2C, 0x43, 0x46, 0x53, 0xB4, 0x12}};

REFERENCE_TIME Units(const std::string& hms)
{
    int h = 0, m = 0;
    double s = 0;
    std::sscanf(hms.c_str(), "%d:%d:%lf", &h, &m, &s);
    return REFERENCE_TIME(std::llround(((h * 60 + m) * 60 + s) * kUnitsPerSecond));
}

// What lsdvd lists of a title.
struct ListedTitle {
    REFERENCE_TIME length = 0;
    std::vector<REFERENCE_TIME> chapters;
    std::vector<std::pair<std::string, LONG>> audio; // language, stream id
};

// Runs lsdvd and reads its listing line by line. A chapter or audio line belongs to the title line
// last seen, and one that comes before the first title is dropped. Error output is discarded, so a
// failed run shows as an empty list, which the caller must check before indexing.
std::vector<ListedTitle> Lsdvd(const std::string& path)
{
    std::istringstream lines(CommandOutput("lsdvd -a -c '" + path + "' 2>/dev/null"));
    std::vector<ListedTitle> titles;
    // The title pattern is tied to the start of the line, while the other two may match further
    // in. A length ends at the first blank, so what follows it on the line does not matter.
    std::regex title(R"(^Title: \d+, Length: (\S+))"), chapter(R"(Chapter: \d+, Length: (\S+))"),
        audio(R"(Audio: \d+, Language: (\w+).*Stream id: (0x[0-9a-f]+))");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, title))
            titles.push_back({Units(m[1]), {}, {}});
        else if (!titles.empty() && std::regex_search(line, m, chapter))
            titles.back().chapters.push_back(Units(m[1]));
        else if (!titles.empty() && std::regex_search(line, m, audio))
            titles.back().audio.push_back({m[1], LONG(std::stol(m[2], nullptr, 16))});
    }
    return titles;
}

// What ffmpeg decodes of one audio stream of a VOB, as 16-bit PCM.
std::string FfmpegAudio(const std::string& vob, int stream)
{
    // The map counts audio streams alone, from zero, so the video stream does not shift the index.
    // Raw s16le output has no header and can be compared byte for byte with what the collector
    // gathers.
    return CommandOutput("ffmpeg -v quiet -nostdin -i '" + vob + "' -map 0:a:" + std::to_string(stream) +
                         " -f s16le -acodec pcm_s16le -");
}

// Holds one source filter with its two disc interfaces and plays its audio through a decoder. Load
// comes first, then an optional selection followed by Apply, then DecodeAudio, which looks up the
// pins of the title in force. A test may repeat these steps.
class DvdSourceTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a disc
        // that is not there.
        ASSERT_FALSE(DiscFile("dvd").empty()) << "the disc fixtures could not be made";
        ComPtr<IMediaFilter> filter;
        graph.As(IID_IMediaFilter, filter);
        // Without a reference clock the graph runs as fast as the data comes instead of in real
        // time.
        filter->SetSyncSource(nullptr);
    }
    void TearDown() override
    {
        // The source's interfaces are let go before the base class takes the graph down.
        info.Reset();
        controls.Reset();
        source.Reset();
        GraphFixture::TearDown();
    }

    // Makes a new source and opens the path in it. A failed open leaves the new filter and its
    // interfaces in place, so a test can still ask what a refused disc shows. If the filter cannot
    // be made, info and controls stay as they were.
    HRESULT Load(const std::string& path)
    {
        source.Reset();
        HRESULT hr = CreateModuleFilter("VXDvdPlusSource.ax", CLSID_VxDvdSource, source.Put());
        if (FAILED(hr))
            return hr;
        ComPtr<IFileSourceFilter> load;
        source.As(IID_IFileSourceFilter, load);
        source.As(IID_IDvdPlusInfo, info);
        source.As(IID_IDvdPlusControls2, controls);
        return load->Load(ToWideText(path).c_str(), nullptr);
    }

    // Collects the output pins whose first offered media type has the given major type, in pin
    // order, so an index into the result counts pins of that kind alone.
    std::vector<ComPtr<IPin>> Outputs(REFGUID major)
    {
        std::vector<ComPtr<IPin>> pins;
        for (auto& pin : dshow::PinsOf(source.Get(), PINDIR_OUTPUT)) {
            CMediaType mt;
            ComPtr<IEnumMediaTypes> types;
            AM_MEDIA_TYPE* first = nullptr;
            if (SUCCEEDED(pin->EnumMediaTypes(types.Put())) && types->Next(1, &first, nullptr) == S_OK) {
                // Subpicture pins can carry the video major type too; without the subtype test
                // they would be counted as video.
                if (first->majortype == major && (major != MEDIATYPE_Video || first->subtype != MEDIASUBTYPE_DVD_SUBPICTURE))
                    pins.push_back(pin);
                // The enumerator allocates the type and the caller frees it, whether or not the
                // pin was wanted.
                DeleteMediaType(first);
            }
        }
        return pins;
    }

    // Decodes audio output `index` through the decoder module of its type.
    std::string DecodeAudio(int index, const char* file, REFCLSID decoder)
    {
        // The graph is source, decoder, collector, and the three are removed again at the end, so
        // the same source can be played a second time with a fresh decoder and collector.
        graph->AddFilter(source.Get(), u"DVD");
        ComPtr<IBaseFilter> dec;
        // EXPECT is used throughout because ASSERT returns without a value and does not compile in
        // a function that returns the samples.
        EXPECT_EQ(S_OK, CreateModuleFilter(file, decoder, dec.Put()));
        graph->AddFilter(dec.Get(), u"Decoder");
        auto* collector = Add(new synthetic::CPcmCollector(), u"Collector");
        // ConnectDirect puts no other filter between the pins, so a decoder that refuses the
        // stream's type fails here instead of being helped by another one. An index without a pin
        // throws from at().
        EXPECT_EQ(S_OK, graph->ConnectDirect(Outputs(MEDIATYPE_Audio).at(std::size_t(index)).Get(),
                                             Pin(dec.Get(), PINDIR_INPUT), nullptr));
        EXPECT_EQ(S_OK, graph->ConnectDirect(Pin(dec.Get(), PINDIR_OUTPUT), Pin(collector, PINDIR_INPUT), nullptr));
        EXPECT_EQ(S_OK, control->Run());
        LONG code = 0;
        // The wait is bounded to 20 seconds, so a stream that does not end fails the test instead
        // of hanging it.
        EXPECT_EQ(S_OK, events->WaitForCompletion(20000, &code));
        control->Stop();
        // The samples are copied out after the stop, when no more arrive, and before the collector
        // leaves the graph, which may hold the last reference to it.
        std::string pcm = collector->Data();
        graph->RemoveFilter(collector);
        graph->RemoveFilter(dec.Get());
        graph->RemoveFilter(source.Get());
        return pcm;
    }

    ComPtr<IBaseFilter> source;
    ComPtr<IDvdPlusInfo> info;
    ComPtr<IDvdPlusControls2> controls;
};

TEST_F(DvdSourceTest, TitlesChaptersAndAudioAreAsAuthoredAndAsLsdvdListsThem)
{
    std::vector<ListedTitle> listed = Lsdvd(DiscFile("dvd"));
    // The count is asserted because the loop below indexes this list by title number.
    ASSERT_EQ(2u, listed.size());
    // Five ways to name one disc: its folder, its image, the VIDEO_TS folder, the main IFO and the
    // IFO of one title set. The last must also open the whole disc, with both titles.
    for (const char* path : {"dvd", "dvd.iso", "dvd/VIDEO_TS", "dvd/VIDEO_TS/VIDEO_TS.IFO", "dvd/VIDEO_TS/VTS_01_0.IFO"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(S_OK, Load(DiscFile(path)));
        LONG titles = 0;
        ASSERT_EQ(S_OK, info->GetTitleCount(&titles));
        ASSERT_EQ(2, titles);
        for (LONG t = 0; t < titles; ++t) {
            const ListedTitle& expected = listed[std::size_t(t)];
            LONGLONG duration = 0;
            ASSERT_EQ(S_OK, info->GetTitleDuration(t, 0, &duration, 0));
            // There is no tolerance: the duration must equal the listed one to the unit.
            EXPECT_EQ(expected.length, duration);
            LONG chapters = 0;
            ASSERT_EQ(S_OK, info->GetChapterCount(t, &chapters));
            ASSERT_EQ(LONG(expected.chapters.size()), chapters);
            for (LONG c = 0; c < chapters; ++c) {
                ASSERT_EQ(S_OK, info->GetChapterDuration(t, c, 0, &duration));
                EXPECT_EQ(expected.chapters[std::size_t(c)], duration);
            }
            LONG streams = 0;
            ASSERT_EQ(S_OK, info->GetAudioStreamCount(t, &streams));
            ASSERT_EQ(LONG(expected.audio.size()), streams);
            for (LONG a = 0; a < streams; ++a) {
                DiscAudioRecord record{};
                ASSERT_EQ(S_OK, info->GetAudioStreamRecord(t, a, &record));
                EXPECT_EQ(expected.audio[std::size_t(a)].first, record.language);
                EXPECT_EQ(expected.audio[std::size_t(a)].second, record.streamId);
                EXPECT_EQ(2, record.channels);
            }
        }
        // The listing is read for language and stream id alone, so the formats are checked against
        // what was authored: AC-3 and MPEG audio in the first title, PCM in the second.
        DiscAudioRecord record{};
        EXPECT_EQ(S_OK, info->GetAudioStreamRecord(0, 0, &record));
        EXPECT_EQ(kDiscAudioAc3, record.format);
        EXPECT_EQ(S_OK, info->GetAudioStreamRecord(0, 1, &record));
        EXPECT_EQ(kDiscAudioMpeg1, record.format);
        EXPECT_EQ(S_OK, info->GetAudioStreamRecord(1, 0, &record));
        EXPECT_EQ(kDiscAudioPcm, record.format);
        LONGLONG duration = 0;
        // Indexes count from zero, so these lie just past the end: title 2 of two, a fourth
        // chapter, a third audio stream, a second chapter of the second title.
        EXPECT_EQ(E_INVALIDARG, info->GetTitleDuration(2, 0, &duration, 0));
        EXPECT_EQ(E_INVALIDARG, info->GetChapterDuration(0, 3, 0, &duration));
        EXPECT_EQ(E_INVALIDARG, info->GetAudioStreamRecord(0, 2, &record));
        EXPECT_EQ(E_INVALIDARG, controls->SelectTitle(2));
        EXPECT_EQ(E_INVALIDARG, controls->SelectChapter(1, 1));
        char a[512], b[512];
        LONG number = 0, flagA = 1, flagB = 1;
        // A name is not to be had, but the call still fills in the chapter's number, which counts
        // from one: index 2 gives 3.
        EXPECT_LT(info->GetChapterName(0, 2, &number, a, 512, &flagA, b, 512, &flagB), 0);
        EXPECT_EQ(3, number);
    }
}

TEST_F(DvdSourceTest, OutputsAreVideoThenAudioWithoutGapsEachDescribingItsStream)
{
    // Nothing is selected here, so the pins are those of the title that Load itself puts in force,
    // the first.
    ASSERT_EQ(S_OK, Load(DiscFile("dvd")));
    auto pins = dshow::PinsOf(source.Get(), PINDIR_OUTPUT);
    // One video and two audio pins make up the three, which leaves no room for a pin without a
    // stream.
    ASSERT_EQ(3u, pins.size());
    ASSERT_EQ(1u, Outputs(MEDIATYPE_Video).size());
    auto audio = Outputs(MEDIATYPE_Audio);
    ASSERT_EQ(2u, audio.size());
    const LONG ids[] = {0x80, 0xC1};
    for (std::size_t i = 0; i < audio.size(); ++i) {
        ComPtr<IDvdStreamDescription> describe;
        ASSERT_EQ(S_OK, audio[i].As(IID_IDvdStreamDescription, describe));
        DvdAudioStreamInfo record{};
        ASSERT_EQ(S_OK, describe->DescribeAudio(&record));
        EXPECT_EQ(ids[i], record.streamId);
        DvdSubpictureInfo sub{};
        // A pin describes its own kind of stream and answers E_FAIL for another; the video pin
        // does the same for audio below.
        EXPECT_EQ(E_FAIL, describe->DescribeSubpicture(&sub));
    }
    ComPtr<IDvdStreamDescription> describe;
    ASSERT_EQ(S_OK, pins[0].As(IID_IDvdStreamDescription, describe));
    DvdAudioStreamInfo record{};
    EXPECT_EQ(E_FAIL, describe->DescribeAudio(&record));
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(S_OK, pins[0].As(IID_IMediaSeeking, seeking));
    LONGLONG duration = 0;
    ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
    EXPECT_EQ(6 * kUnitsPerSecond, duration);
}

// The three decoders, each on the stream of its kind: the very samples ffmpeg
// decodes, the length within one frame.
TEST_F(DvdSourceTest, EveryAudioStreamDecodesToFfmpegsSamples)
{
    struct Case {
        LONG title;
        int stream;
        const char* vob;
        const char* decoder;
        CLSID clsid;
        // The length may differ by this much. For AC-3 it is one frame of 1536 samples at 4 bytes
        // per stereo sample, 6144 bytes; for MPEG audio 1152 samples, 4608 bytes.
        std::size_t frameBytes;
    };
    const Case cases[] = {
        {0, 0, "dvd/VIDEO_TS/VTS_01_1.VOB", "ac3filter.ax", kAc3Decoder, 1536 * 4},
        {0, 1, "dvd/VIDEO_TS/VTS_01_1.VOB", "vxmcdsmpeg.ax", kMpegAudioDecoder, 1152 * 4},
        {1, 0, "dvd/VIDEO_TS/VTS_02_1.VOB", "Qorv4LPCMDecoder.ax", kLpcmDecoder, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoder);
        // A new source for each case, so no selection is carried over. The image is played while
        // ffmpeg reads the VOB from the folder of the same disc.
        ASSERT_EQ(S_OK, Load(DiscFile("dvd.iso")));
        ASSERT_EQ(S_OK, controls->SelectTitle(c.title));
        ASSERT_EQ(S_OK, controls->Apply());
        std::string expected = FfmpegAudio(DiscFile(c.vob), c.stream);
        // More than one second of 48 kHz 16-bit stereo; without this, two empty results would pass
        // as equal.
        ASSERT_GT(expected.size(), 48000u * 4);
        std::string got = DecodeAudio(c.stream, c.decoder, c.clsid);
        EXPECT_NEAR(double(expected.size()), double(got.size()), double(c.frameBytes));
        // The shared length alone is compared, since the check above has already bounded the tail.
        // The loop stops at the first differing byte, so a failure names its position.
        std::size_t common = std::min(expected.size(), got.size());
        std::size_t differ = 0;
        while (differ < common && expected[differ] == got[differ])
            ++differ;
        EXPECT_EQ(common, differ) << expected.size() << " " << got.size();
    }
}

TEST_F(DvdSourceTest, AChapterGivesThatChapterOnly)
{
    ASSERT_EQ(S_OK, Load(DiscFile("dvd")));
    std::string whole = DecodeAudio(0, "ac3filter.ax", kAc3Decoder);
    LONGLONG first = 0, second = 0;
    // Chapter 1 begins where chapter 0 ends, so the first duration is its start and the second its
    // length.
    ASSERT_EQ(S_OK, info->GetChapterDuration(0, 0, 0, &first));
    ASSERT_EQ(S_OK, info->GetChapterDuration(0, 1, 0, &second));
    ASSERT_EQ(S_OK, controls->SelectChapter(0, 1));
    ASSERT_EQ(S_OK, controls->Apply());
    LONG title = -1;
    EXPECT_EQ(S_OK, controls->GetSelectedTitle(&title));
    EXPECT_EQ(0, title);
    std::string chapter = DecodeAudio(0, "ac3filter.ax", kAc3Decoder);
    std::size_t bytesPerSecond = 48000 * 4, frame = 1536 * 4;
    // Both ends of a chapter may fall inside an AC-3 frame, hence two frames of tolerance. A
    // chapter of 2 seconds would give 384000 bytes, give or take 12288.
    EXPECT_NEAR(double(second * LONGLONG(bytesPerSecond) / kUnitsPerSecond), double(chapter.size()), double(2 * frame));
    // Its samples are those of the whole title at the chapter's place (AC-3
    // decoding dithers, so they are near, not equal).
    ASSERT_GT(whole.size(), chapter.size());
    // Reads the left channel of one stereo sample, low byte first. The bytes pass through uint8_t
    // so that a negative char does not spread its sign: FE FF becomes 0xFFFE, which is -2.
    auto sample = [](const std::string& pcm, std::size_t frame) {
        return int(int16_t(uint16_t(uint8_t(pcm[frame * 4]) | uint8_t(pcm[frame * 4 + 1]) << 8)));
    };
    // Positions count stereo samples of 4 bytes, so half of the chapter is its size divided by 8:
    // 384000 bytes hold 96000 samples, with the middle at 48000. The middle keeps the comparison
    // away from the chapter's edges.
    std::size_t middle = chapter.size() / 8, start = std::size_t(first * 48000 / kUnitsPerSecond), best = SIZE_MAX;
    long bestDifference = LONG_MAX;
    // Tries offsets up to two AC-3 frames either side of the expected place. The positions are
    // unsigned and unchecked, so start + middle must be at least 3072 and the whole title must
    // reach 4096 samples beyond it.
    for (std::size_t at = start + middle - 3072; at < start + middle + 3072; ++at) {
        long difference = 0;
        for (std::size_t k = 0; k < 1024; ++k)
            difference += std::abs(sample(whole, at + k) - sample(chapter, middle + k));
        if (difference < bestDifference) {
            bestDifference = difference;
            best = at;
        }
    }
    // A mean difference below 4 steps per sample over 1024 samples; the place found may be off by
    // one frame of 1536.
    EXPECT_LT(bestDifference, 1024 * 4);
    EXPECT_NEAR(double(start + middle), double(best), 1536.0);
}

TEST_F(DvdSourceTest, ASeekGivesTheRestOfTheTitle)
{
    ASSERT_EQ(S_OK, Load(DiscFile("dvd")));
    // The graph is built by hand here because the seek has to come between connecting the filters
    // and running them.
    graph->AddFilter(source.Get(), u"DVD");
    ComPtr<IBaseFilter> dec;
    ASSERT_EQ(S_OK, CreateModuleFilter("vxmcdsmpeg.ax", kMpegAudioDecoder, dec.Put()));
    graph->AddFilter(dec.Get(), u"Decoder");
    auto* collector = Add(new synthetic::CPcmCollector(), u"Collector");
    ASSERT_EQ(S_OK, graph->ConnectDirect(Outputs(MEDIATYPE_Audio).at(1).Get(), Pin(dec.Get(), PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(dec.Get(), PINDIR_OUTPUT), Pin(collector, PINDIR_INPUT), nullptr));
    LONGLONG at = 4 * kUnitsPerSecond;
    ASSERT_EQ(S_OK, seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
    ASSERT_EQ(S_OK, control->Run());
    LONG code = 0;
    ASSERT_EQ(S_OK, events->WaitForCompletion(20000, &code));
    // The title lasts 6 seconds, so a seek to 4 leaves 2: 384000 bytes, within a tenth of a second
    // or 19200 bytes.
    EXPECT_NEAR(2.0 * 48000 * 4, double(collector->Data().size()), 0.1 * 48000 * 4);
}

TEST_F(DvdSourceTest, BrokenAndScrambledDiscsFailCleanly)
{
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), Load(DiscFile("novob/VIDEO_TS")));
    // The filter exists after the failed load but has no outputs.
    EXPECT_TRUE(dshow::PinsOf(source.Get(), PINDIR_OUTPUT).empty());
    EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, Load(DiscFile("disc.cue")));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), Load(DiscFile("absent")));

    // A scrambled disc still loads; it is the questions about its titles and Apply that are
    // refused, with access denied rather than a count of zero.
    ASSERT_EQ(S_OK, Load(DiscFile("scrambled")));
    LONG titles = 0;
    LONGLONG duration = 0;
    EXPECT_EQ(E_ACCESSDENIED, info->GetTitleCount(&titles));
    EXPECT_EQ(E_ACCESSDENIED, info->GetTitleDuration(0, 0, &duration, 0));
    EXPECT_EQ(E_ACCESSDENIED, info->GetChapterDuration(0, 0, 0, &duration));
    EXPECT_EQ(E_ACCESSDENIED, controls->Apply());
}

// Damaged frames in the middle of each stream are skipped: the stream plays
// to its end with about its length.
TEST_F(DvdSourceTest, DamagedFramesAreSkipped)
{
    struct Case {
        LONG title;
        int stream;
        const char* decoder;
        CLSID clsid;
    };
    const Case cases[] = {{0, 0, "ac3filter.ax", kAc3Decoder},
                          {0, 1, "vxmcdsmpeg.ax", kMpegAudioDecoder},
                          {1, 0, "Qorv4LPCMDecoder.ax", kLpcmDecoder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoder);
        ASSERT_EQ(S_OK, Load(DiscFile("damaged")));
        ASSERT_EQ(S_OK, controls->SelectTitle(c.title));
        ASSERT_EQ(S_OK, controls->Apply());
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, info->GetTitleDuration(c.title, 0, &duration, 0));
        std::string got = DecodeAudio(c.stream, c.decoder, c.clsid);
        // A lower bound of 80 percent leaves room for the frames that were dropped: a 6 second
        // title would need more than 921600 of its 1152000 bytes.
        EXPECT_GT(double(got.size()), 0.8 * double(duration) * 48000 * 4 / kUnitsPerSecond);
    }
}

} // namespace

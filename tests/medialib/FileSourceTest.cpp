/*
 * Checks how file sources open a file, build its filter chain and describe its streams. Some tests
 * open real sound files and compare the records with what ffprobe reports; others skip the opening
 * and put the pin of a test filter straight into the source's output list, so that exact media
 * types can be tried. Everything happens in one shared graph, and counting its filters shows
 * whether a source has cleaned up after itself. COM must be initialised before the graph is made
 * and outlive it.
 */
#include "medialib/DSLibAudioFileSource.h"
#include "medialib/DSLibGraph.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/MediaType.h"
#include "platform/win/WideText.h"
#include "support/DetectorFixtures.h"
#include "support/OfferingFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using synthetic::COfferingFilter;
using synthetic::MakeType;

namespace {

class FileSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_FALSE(DetectorFile("").empty()) << "the detector fixtures could not be made";
        m_graph = std::make_unique<CDSLibGraph>();
        ASSERT_EQ(S_OK, m_graph->GetConstructionResult());
    }
    void TearDown() override
    {
        // The graph holds COM interfaces, which have to be released before the apartment is
        // closed.
        m_graph.reset();
        CoUninitialize();
    }

    int FilterCount()
    {
        ComPtr<IEnumFilters> filters;
        m_graph->GetFilterGraph()->EnumFilters(filters.Put());
        int count = 0;
        for (ComPtr<IBaseFilter> f; filters->Next(1, f.Put(), nullptr) == S_OK;)
            ++count;
        return count;
    }
    bool HasFilter(const WCHAR* name)
    {
        ComPtr<IBaseFilter> filter;
        // FindFilterByName hands out a reference, which the local pointer gives back on return.
        return m_graph->GetFilterGraph()->FindFilterByName(name, filter.Put()) == S_OK;
    }

    std::unique_ptr<CDSLibGraph> m_graph;
};

TEST(FileSourceRecords, KeepTheirPublishedSizes)
{
    // The records carry their own size as a field, and the tests below expect these same numbers
    // in it. A new or widened member changes the layout for each caller.
    EXPECT_EQ(720u, sizeof(MediaInfo));
    EXPECT_EQ(552u, sizeof(AudioStreamInfo));
    EXPECT_EQ(584u, sizeof(VideoStreamInfo));
}

TEST_F(FileSourceTest, UnknownPathGivesSFalseAndGuidNull)
{
    CDSLibBaseFileSource source(nullptr, nullptr, m_graph.get());
    EXPECT_EQ(E_POINTER, source.Open(nullptr, 0));
    std::string path = MediaFile("notes.txt");
    // S_FALSE passes SUCCEEDED, so a caller that needs a recognised file has to compare with S_OK.
    EXPECT_EQ(S_FALSE, source.Open(ToWideText(path).c_str(), 0));
    MediaInfo info;
    ASSERT_EQ(S_OK, source.GetMediaInfo(&info));
    EXPECT_EQ(720u, info.size);
    EXPECT_TRUE(info.sourceType == GUID_NULL);
    EXPECT_STREQ("GUID_NULL", info.sourceTypeText);

    ASSERT_EQ(S_OK, source.Open(ToWideText(DetectorFile("tagged.wav")).c_str(), 0));
    ASSERT_EQ(S_OK, source.GetMediaInfo(&info));
    EXPECT_STREQ("MEDIASUBTYPE_WAVE", info.sourceTypeText);
    // The base class can name the file type but does not read titles, even from a file that has
    // one. CDSLibAudioFileSource, tested below, does.
    EXPECT_EQ(E_NOTIMPL, source.ReadContentInfo());
    BSTR title = nullptr;
    EXPECT_EQ(E_NOTIMPL, source.get_Title(&title));
}

// A source whose output list holds the pins of a test filter.
class CPinListSource : public CDSLibBaseFileSource {
public:
    explicit CPinListSource(CDSLibGraph* graph) : CDSLibBaseFileSource(nullptr, nullptr, graph) {}
    void AddOutput(IPin* pin)
    {
        // Stands in for what opening a file would do, so the stream methods can be tested with a
        // media type of the test's choosing.
        CDSLibCnPin record;
        record.SetFromPin(pin, 0);
        m_outputPins.AddPin(record);
    }
};

TEST_F(FileSourceTest, StreamIndexesOutsideTheListAreInvalid)
{
    // Two channels of 16 bits make blocks of 4 bytes, and 44100 of those a second make 176400
    // bytes.
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    IPin* pin = nullptr;
    // The pin belongs to the filter, so the filter is held in a local for as long as the source
    // uses the pin.
    auto filter = COfferingFilter::WithOutput({MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, &wf, sizeof(wf))}, &pin);
    CPinListSource source(m_graph.get());
    source.AddOutput(pin);
    int count = 0;
    ASSERT_EQ(S_OK, source.GetAudioStreamCount(&count));
    ASSERT_EQ(1, count);
    AudioStreamInfo info;
    // A pattern that no valid record starts with, so any write by a refused call would show in the
    // size field.
    std::memset(&info, 0x5A, sizeof(info));
    // With one stream in the list, -1 and 1 are the nearest indexes outside either end.
    for (int index : {-1, count}) {
        EXPECT_EQ(E_INVALIDARG, source.GetAudioStreamInfo(index, &info));
        EXPECT_EQ(0x5A5A5A5Au, info.size) << "the record is left alone";
    }
    ASSERT_EQ(S_OK, source.GetAudioStreamInfo(0, &info));
    EXPECT_EQ(552u, info.size);
    EXPECT_EQ(1, info.formatTag);
    EXPECT_EQ(2, info.channels);
    EXPECT_EQ(44100u, info.samplesPerSec);
    EXPECT_EQ(16u, info.bitsPerSample);
    VideoStreamInfo video;
    std::memset(&video, 0x5A, sizeof(video));
    // The only pin carries audio, so there is no video stream 0.
    EXPECT_EQ(E_INVALIDARG, source.GetSourceVideoStreamInfo(0, &video));
    EXPECT_EQ(0x5A5A5A5Au, video.size);
}

// One format block and the record expected from it. An expected aspect of 0 by 0 marks a block
// that must be refused.
struct VideoCase {
    const char* name;
    GUID format;
    ULONG size;      // of the format block
    LONG target[2];  // right, bottom of the target rectangle
    LONG source[2];
    DWORD aspect[2]; // picture aspect of the VIDEOINFOHEADER2
    // In units of 100 nanoseconds, so 400000 is 40 milliseconds, or 25 frames a second.
    REFERENCE_TIME frameTime;
    int expectX, expectY;
    double frameRate;
};

TEST_F(FileSourceTest, VideoRecordsFollowTheFormatRules)
{
    // For the first kind of block the aspect comes from the target rectangle, then the source
    // rectangle, then the bitmap size; a zero in either number moves on to the next. The second
    // kind uses its aspect pair if both numbers are set, else the bitmap size. The frame rate is
    // 10000000 divided by the frame time, but a time of 100 gives 0 while 101 gives a rate. The
    // MPEG blocks need at least 104 and 136 bytes.
    const VideoCase cases[] = {
        {"info, target", FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER), {640, 480}, {320, 240}, {}, 400000, 640, 480, 25.0},
        {"info, source", FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER), {640, 0}, {320, 240}, {}, 400000, 320, 240, 25.0},
        {"info, bitmap", FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER), {}, {0, 240}, {}, 100, 352, 288, 0.0},
        {"mpeg1 of 104 bytes", FORMAT_MPEGVideo, 104, {}, {320, 240}, {}, 333667, 320, 240, 1e7 / 333667},
        {"mpeg1 too short", FORMAT_MPEGVideo, 103, {}, {320, 240}, {}, 400000, 0, 0, 0.0},
        {"info2, aspect", FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER2), {}, {}, {16, 9}, 400000, 16, 9, 25.0},
        {"info2, no aspect", FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER2), {}, {}, {16, 0}, 101, 352, 288, 1e7 / 101},
        {"mpeg2 of 136 bytes", FORMAT_MPEG2Video, 136, {}, {}, {4, 3}, 400000, 4, 3, 25.0},
        {"mpeg2 of 135 bytes", FORMAT_MPEG2Video, 135, {}, {}, {4, 3}, 400000, 0, 0, 0.0},
        {"other format", FORMAT_DvInfo, sizeof(VIDEOINFOHEADER2), {}, {}, {4, 3}, 400000, 0, 0, 0.0},
    };
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is never smaller than the largest structure written below, even when the
        // media type is given fewer bytes. The short cases thus differ only in the size they
        // declare.
        std::vector<BYTE> block(std::max<ULONG>(c.size, sizeof(VIDEOINFOHEADER2)));
        // These two formats begin with a VIDEOINFOHEADER. The rest are filled as VIDEOINFOHEADER2,
        // including the foreign format, which must be refused for its GUID although its content
        // would make sense.
        if (c.format == FORMAT_VideoInfo || c.format == FORMAT_MPEGVideo) {
            auto* v = reinterpret_cast<VIDEOINFOHEADER*>(block.data());
            v->rcTarget = {0, 0, c.target[0], c.target[1]};
            v->rcSource = {0, 0, c.source[0], c.source[1]};
            v->AvgTimePerFrame = c.frameTime;
            v->bmiHeader = {sizeof(BITMAPINFOHEADER), 352, 288, 1, 24, 0x31435644, 0, 0, 0, 0, 0};
        } else {
            auto* v = reinterpret_cast<VIDEOINFOHEADER2*>(block.data());
            v->dwPictAspectRatioX = c.aspect[0];
            v->dwPictAspectRatioY = c.aspect[1];
            v->AvgTimePerFrame = c.frameTime;
            v->bmiHeader = {sizeof(BITMAPINFOHEADER), 352, 288, 1, 24, 0x31435644, 0, 0, 0, 0, 0};
        }
        IPin* pin = nullptr;
        auto filter = COfferingFilter::WithOutput({MakeType(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, c.format, block.data(), c.size)}, &pin);
        CPinListSource source(m_graph.get());
        source.AddOutput(pin);
        VideoStreamInfo info;
        // A block that cannot be read is no error: the call succeeds and sets the size, and the
        // fields checked below stay zero.
        ASSERT_EQ(S_OK, source.GetVideoStreamInfo(0, &info));
        EXPECT_EQ(584u, info.size);
        EXPECT_EQ(c.expectX, info.aspectX);
        EXPECT_EQ(c.expectY, info.aspectY);
        EXPECT_DOUBLE_EQ(c.frameRate, info.frameRate);
        bool filled = c.expectX != 0;
        EXPECT_EQ(filled ? 352 : 0, info.width);
        EXPECT_EQ(filled ? 24u : 0u, info.bitCount);
    }
}

TEST_F(FileSourceTest, TitlesAreCutTo29CharactersAtACharacterBoundary)
{
    CDSLibAudioFileSource source(nullptr, nullptr, m_graph.get());
    ASSERT_EQ(S_OK, source.Open(ToWideText(DetectorFile("long-title.wav")).c_str(), 0));
    ASSERT_EQ(S_OK, source.ReadContentInfo());
    MediaInfo info;
    ASSERT_EQ(S_OK, source.GetMediaInfo(&info));
    // Twenty two-byte characters: 14 of them fit in 29 bytes.
    EXPECT_EQ(28u, std::strlen(info.title));
    EXPECT_EQ(-1, info.reservedNumber1);
    EXPECT_STREQ("", info.album);
}

TEST_F(FileSourceTest, ASecondOpenLeavesNoFilterOfTheFirst)
{
    CDSLibAudioFileSource source(nullptr, nullptr, m_graph.get());
    ASSERT_EQ(S_OK, source.Open(ToWideText(DetectorFile("tagged.mp3")).c_str(), 0));
    // These are the reader, the splitter and the decoder whose names are looked up after the
    // second Open.
    EXPECT_EQ(3, FilterCount());
    ASSERT_EQ(S_OK, source.Open(ToWideText(DetectorFile("tagged.wav")).c_str(), 0));
    EXPECT_FALSE(HasFilter(u"Mpeg reader"));
    EXPECT_FALSE(HasFilter(u"Mpeg Splitter"));
    EXPECT_FALSE(HasFilter(u"MP3 Decoder"));
    // The WAV file needs two filters. A leftover from the first file would raise the count even
    // under a name not checked above.
    EXPECT_EQ(2, FilterCount());
}

// A sound file with the format and the filter chain expected for it.
struct AudioCase {
    const char* file;
    // The format tag of the audio in the file, not of what a decoder makes of it.
    int tag;
    const char16_t* decoder; // the filter the chain ends in, or null
    // Whether the title and author are compared; false leaves both unchecked.
    bool tagged;
    // How many filters the graph holds while the file is open.
    int filters;
};

TEST_F(FileSourceTest, AudioFilesAreDescribedAsFfprobeSeesThem)
{
    // PCM files need no decoder and end at two filters. The Ogg file is described without any
    // filter in the graph.
    const AudioCase cases[] = {
        {"tagged.wav", 1, nullptr, true, 2},
        {"tagged-adpcm.wav", 0x11, u"ACM Wrapper", true, 3},
        {"tagged.mp3", 0x55, u"MP3 Decoder", true, 3},
        {"tagged.mp2", 0x50, u"MPeg1/2 Decoder", false, 3},
        {"tagged.ogg", 0x674F, nullptr, false, 0},
        {"tagged.wma", 0x161, u"WMF Audio Decoder", true, 2},
        {"tone.au", 1, nullptr, false, 2},
        {"tone.aiff", 1, nullptr, false, 2},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = DetectorFile(c.file);
        {
            // Lives in an inner scope so that its destructor has run before the filters are
            // counted again.
            CDSLibAudioFileSource source(nullptr, nullptr, m_graph.get());
            ASSERT_EQ(S_OK, source.Open(ToWideText(path).c_str(), 0));
            AudioStreamInfo info;
            ASSERT_EQ(S_OK, source.GetAudioStreamInfo(0, &info));
            // An index past the end gives E_FAIL here, unlike the E_INVALIDARG of the base class.
            EXPECT_EQ(E_FAIL, source.GetAudioStreamInfo(1, &info));
            EXPECT_EQ(552u, info.size);
            EXPECT_EQ(c.tag, info.formatTag);
            EXPECT_EQ(ProbeNumber(path, "a:0", "channels"), info.channels);
            EXPECT_EQ(ProbeNumber(path, "a:0", "sample_rate"), info.samplesPerSec);
            // Durations are in seconds and may differ by a twentieth of one, since the two sides
            // need not measure the same way.
            EXPECT_NEAR(ProbeNumber(path, "a:0", "duration"), info.duration, 0.05);
            // The bit depth is compared only for these two tags; for the other formats it is left
            // open.
            if (c.tag == 1 || c.tag == 0x674F) {
                EXPECT_EQ(16u, info.bitsPerSample);
            }
            EXPECT_EQ(c.filters, FilterCount());
            // A decoder must be present exactly when the audio is not PCM and a chain was built.
            // For tag 0x55 with three filters both sides are true; for tag 1, or for the Ogg file
            // with no filters, both are false.
            EXPECT_EQ(c.tag != 1 && c.filters > 0, HasFilter(u"ACM Wrapper") || HasFilter(u"MP3 Decoder") ||
                                                     HasFilter(u"MPeg1/2 Decoder") || HasFilter(u"WMF Audio Decoder"));
            if (c.decoder) {
                EXPECT_TRUE(HasFilter(c.decoder));
            }
            if (c.tagged) {
                BSTR title = nullptr, author = nullptr;
                ASSERT_EQ(S_OK, source.get_Title(&title));
                ASSERT_EQ(S_OK, source.get_AuthorName(&author));
                EXPECT_EQ("Tagged Tone Title", ToNarrowText(title));
                EXPECT_EQ("Tone Author", ToNarrowText(author));
                // The caller owns the strings it is given and has to free them.
                SysFreeString(title);
                SysFreeString(author);
            }
        }
        EXPECT_EQ(0, FilterCount()) << "the source takes out every filter it added";
    }
}

TEST_F(FileSourceTest, WindowsMediaWithoutTitleGivesAnEmptyTitle)
{
    CDSLibAudioFileSource source(nullptr, nullptr, m_graph.get());
    ASSERT_EQ(S_OK, source.Open(ToWideText(DetectorFile("untitled.wma")).c_str(), 0));
    BSTR title = nullptr;
    ASSERT_EQ(S_OK, source.get_Title(&title));
    // SysStringLen gives 0 for a null string as well, so either form of an empty title passes.
    EXPECT_EQ(0u, SysStringLen(title));
    SysFreeString(title);
}

TEST_F(FileSourceTest, DamagedFilesGiveAClearFailure)
{
    // Whether a damaged file opens is left open. What matters is that the result of Open and the
    // stream record agree.
    for (const char* file : {"cut.mp3", "cut.ogg", "cut.wma", "bogus-chunks.wav", "empty.wav", "empty.mp3"}) {
        SCOPED_TRACE(file);
        CDSLibAudioFileSource source(nullptr, nullptr, m_graph.get());
        HRESULT hr = source.Open(ToWideText(DetectorFile(file)).c_str(), 0);
        AudioStreamInfo info;
        // Succeeds even after a failed Open, so only a format tag of 0 tells that there is no
        // audio.
        ASSERT_EQ(S_OK, source.GetAudioStreamInfo(0, &info));
        if (SUCCEEDED(hr)) {
            EXPECT_NE(0, info.formatTag) << "a success describes some audio";
        } else {
            EXPECT_EQ(0, info.formatTag);
        }
    }
    // Each source was destroyed at the end of its round, so even an Open that failed halfway must
    // have left nothing behind.
    EXPECT_EQ(0, FilterCount());
}

} // namespace

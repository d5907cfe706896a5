/*
 * Opens fixture files through CDSLibUniFileSource in a filter graph and checks which filters it
 * builds, how many outputs it offers and whether the frames and sound come out complete. A table
 * pairs files with filter names that must or must not be present, in some rows with decoder
 * classes made unavailable first. RunToEnd joins the outputs to counting sinks, whose totals are
 * then compared with what the probe helpers report. Further tests cover a refused file, reopening,
 * destruction and damaged files. Each source lives inside its test body, so it is gone before
 * TearDown releases the graph it was given.
 */
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibOutsideFilters.h"
#include "medialib/DSLibUniFileSource.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/win/WideText.h"
#include "support/DetectorFixtures.h"
#include "support/FrameCounter.h"
#include "support/PcmCollector.h"
#include "support/VideoFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SourceCase {
    const char* file;
    std::vector<CLSID> missing;        // classes no manager creates for the case
    std::vector<const char*> present;  // filter names in the graph
    std::vector<const char*> absent;   // names that must not be there
    int videoOutputs;
    int audioOutputs;
};

// GoogleTest finds this overload by argument-dependent lookup and prints it with a failing case;
// without it the struct would appear as raw bytes.
void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.file << (c.missing.empty() ? "" : " (with classes missing)");
}

class UniFileSourceTest : public ::testing::TestWithParam<SourceCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_FALSE(VideoFile("").empty()) << "the video fixtures could not be made";
        UseProgramModules();
        m_graph = std::make_unique<CDSLibGraph>();
        ASSERT_EQ(S_OK, m_graph->GetConstructionResult());
    }
    void TearDown() override
    {
        // The set of missing classes is static and outlives the fixture, so a case that hides a
        // decoder would hide it from the tests after it too.
        CDSLibFiltersManager::SetMissingClasses({});
        // The graph holds COM objects, which have to be released while the apartment is still
        // open.
        m_graph.reset();
        CoUninitialize();
    }

    bool HasFilter(const char* name)
    {
        ComPtr<IBaseFilter> filter;
        return m_graph->GetFilterGraph()->FindFilterByName(ToWideText(name).c_str(), filter.Put()) == S_OK;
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

    // Renders the video output into a frame counter and the audio into a
    // PCM collector, runs the graph without a clock to its end; the last event.
    void RunToEnd(IDSLibCnManager* outputs, synthetic::CFrameCounter* counter, LONG* code)
    {
        IGraphBuilder* graph = m_graph->GetGraphBuilder();
        ASSERT_EQ(S_OK, graph->AddFilter(counter, u"Counter"));
        ComPtr<IPin> input;
        counter->GetPin(0)->QueryInterface(IID_IPin, input.PutVoid());
        // The first argument of GetPin is the kind, 0 for video and 1 for audio, and the second is
        // the index within that kind. A video output is required here, so callers check for one
        // first.
        ASSERT_EQ(S_OK, graph->Connect(outputs->GetPin(0, 0), input.Get()));
        // A null pin means there is no audio output; m_pcm is then left as it was, and callers
        // test it before use.
        if (IPin* audio = outputs->GetPin(1, 0)) {
            m_pcm = ComPtr<synthetic::CPcmCollector>(new synthetic::CPcmCollector());
            ASSERT_EQ(S_OK, graph->AddFilter(m_pcm.Get(), u"Audio Sink"));
            ComPtr<IPin> sinkIn;
            m_pcm->GetPin(0)->QueryInterface(IID_IPin, sinkIn.PutVoid());
            ASSERT_EQ(S_OK, graph->Connect(audio, sinkIn.Get()));
        }
        ComPtr<IMediaFilter> filter;
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaFilter, filter.PutVoid()));
        // Without a clock the sinks do not wait for presentation times, so the run goes as fast as
        // decoding allows.
        filter->SetSyncSource(nullptr);
        // Run may answer S_FALSE while the graph is still changing state, which is a success too.
        ASSERT_TRUE(SUCCEEDED(m_graph->GetMediaControl()->Run()));
        // Waits at most 20 s; a graph that never signals its end fails here and not by hanging the
        // test.
        EXPECT_EQ(S_OK, m_graph->GetMediaEvent()->WaitForCompletion(20000, code));
        m_graph->GetMediaControl()->Stop();
    }

    // Seconds of the PCM collected from the audio output.
    double AudioSeconds()
    {
        CMediaType mt = m_pcm->GetPin(0)->CurrentMediaType();
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        // Bytes divided by the block size give sample frames, and those divided by the rate give
        // seconds: 176,400 bytes of 16-bit stereo at 44,100 Hz are 44,100 frames, or 1 s. The sink
        // must have been connected, as the format comes from its pin.
        return double(m_pcm->Data().size()) / wave->nBlockAlign / wave->nSamplesPerSec;
    }

    std::unique_ptr<CDSLibGraph> m_graph;
    ComPtr<synthetic::CPcmCollector> m_pcm;
};

TEST_P(UniFileSourceTest, BuildsTheChainOfTheFileTypeAndDecodesEveryFrame)
{
    const SourceCase& c = GetParam();
    // Has to come before Open, which picks the decoders.
    CDSLibFiltersManager::SetMissingClasses(c.missing);
    std::string path = VideoFile(c.file);
    auto source = std::make_unique<CDSLibUniFileSource>(nullptr, "UniSource", m_graph.get());
    ASSERT_EQ(S_OK, source->Open(ToWideText(path).c_str(), 0));
    EXPECT_TRUE(source->IsLoaded());
    for (const char* name : c.present)
        EXPECT_TRUE(HasFilter(name)) << name;
    for (const char* name : c.absent)
        EXPECT_FALSE(HasFilter(name)) << name;
    IDSLibCnManager* outputs = nullptr;
    ASSERT_EQ(S_OK, source->GetConnectionManager(&outputs));
    EXPECT_EQ(c.videoOutputs, outputs->GetPinCount(0));
    EXPECT_EQ(c.audioOutputs, outputs->GetPinCount(1));
    // Files with sound only, such as tone.mp3, end here, since RunToEnd needs a video output;
    // their filters and pin counts are checked but nothing is played.
    if (c.videoOutputs == 0)
        return;
    auto* counter = new synthetic::CFrameCounter();
    // Keeps a reference until the end of the test, so that the raw pointer stays valid when the
    // graph drops the filter.
    ComPtr<IBaseFilter> hold(counter);
    LONG code = 0;
    RunToEnd(outputs, counter, &code);
    EXPECT_EQ(EC_COMPLETE, code);
    EXPECT_EQ(ProbeFrameCount(path), counter->Frames());
    EXPECT_EQ(ProbeNumber(path, "v:0", "width"), counter->Width());
    EXPECT_EQ(ProbeNumber(path, "v:0", "height"), counter->Height());
    if (c.audioOutputs) { // ffprobe gives PCM in AVI no duration: the 25 frames/s then
        double probed = ProbeNumber(path, "a:0", "duration");
        // If the probe gives no positive duration, the frame count stands in: 50 frames make 2.0
        // s. Either way the sound may differ by 0.1 s.
        EXPECT_NEAR(probed > 0 ? probed : counter->Frames() / 25.0, AudioSeconds(), 0.1);
    }
    m_graph->GetGraphBuilder()->RemoveFilter(counter);
    if (m_pcm)
        m_graph->GetGraphBuilder()->RemoveFilter(m_pcm.Get());
    source.reset();
}

const CLSID kMpeg1Decoder = CLSID_CMpegVideoCodec;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, UniFileSourceTest,
    ::testing::Values(
        SourceCase{"mpeg1.mpg", {}, {"File Source", "MS MPEG1 Splitter", "MS MPEG1 Decoder", "Audio Decoder"}, {}, 1, 1},
        SourceCase{"mpeg1video.m1v", {kMpeg1Decoder}, {"File Source", "MS MMSPLITTER", "VX MPEG Video Decoder"},
                   {"MS MPEG1 Splitter", "File Source 0001"}, 1, 0},
        SourceCase{"tone.mp3", {}, {"File Source", "MS MPEG1 Splitter", "MP3 AudioDec"}, {"Audio Decoder"}, 0, 1},
        SourceCase{"mpeg2.mpg", {}, {"MS MMSPLITTER", "VX MPEG Video Decoder", "Audio Decoder"}, {}, 1, 1},
        SourceCase{"xvid.avi", {}, {"File Source", "AVI Splitter", "Qorv4 Video Decoder", "Audio Decoder"}, {}, 1, 1},
        SourceCase{"xvid.avi", {CLSID_Qorv4VideoDecoder}, {"AVI VideoDec"}, {"DIVX VideoDecoder"}, 1, 1},
        SourceCase{"div3.avi", {CLSID_Qorv4VideoDecoder}, {"DIVX VideoDecoder"}, {"AVI VideoDec"}, 1, 1},
        SourceCase{"mp42.avi", {}, {"Microsoft Mpeg4 decoder"}, {"AVI VideoDec"}, 1, 1},
        SourceCase{"ffv1.avi", {}, {"AVI VideoDec"}, {"Qorv4 Video Decoder"}, 1, 1},
        SourceCase{"mjpeg.avi", {}, {"AVI MJPEG Decoder"}, {"AVI VideoDec"}, 1, 1},
        SourceCase{"dv.avi", {}, {"AVI Splitter", "DV Decoder"}, {"AVI VideoDec"}, 1, 1},
        SourceCase{"raw.dv", {}, {"FileSource", "Splitter", "Video decoder"}, {"AVI Splitter"}, 1, 0},
        SourceCase{"oddaudio.avi", {}, {"Qorv4 Video Decoder"}, {"AVI AudioDec", "Audio Decoder"}, 1, 0},
        SourceCase{"wmv2.wmv", {}, {"WMF Reader", "WMF Video Decoder", "WMF Audio Decoder"}, {}, 1, 1},
        SourceCase{"h263.asf", {}, {"FileSource", "Splitter", "Video decoder"}, {"WMF Reader"}, 1, 1},
        SourceCase{"flv1.asf", {}, {"FileSource", "Video decoder"}, {"WMF Reader"}, 1, 1},
        SourceCase{"mpeg4.mp4", {}, {"VX MP4 Source", "Video Decoder", "Audio Decoder"}, {}, 1, 1}),
    [](const ::testing::TestParamInfo<SourceCase>& info) {
        // The index keeps the two xvid.avi rows apart, as 4_xvid_avi and 5_xvid_avi.
        std::string name = std::to_string(info.index) + "_" + info.param.file;
        // GoogleTest allows only letters, digits and underscores in these names. The cast is
        // needed because isalnum is undefined for negative char values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// A plain TEST_F on the parameterised fixture runs once and has no parameter, so GetParam must not
// be called in it.
TEST_F(UniFileSourceTest, AFileNoChainTakesFailsWithBothListsEmptyAndNoFilterLeft)
{
    CDSLibUniFileSource source(nullptr, "UniSource", m_graph.get());
    EXPECT_EQ(E_POINTER, source.Open(nullptr, 0));
    EXPECT_TRUE(FAILED(source.Open(ToWideText(VideoFile("noise.dat")).c_str(), 0)));
    EXPECT_FALSE(source.IsLoaded());
    IDSLibCnManager* outputs = nullptr;
    // The connection manager can still be fetched after a failed Open; it just has no pins.
    ASSERT_EQ(S_OK, source.GetConnectionManager(&outputs));
    EXPECT_EQ(0, outputs->GetPinCount(-1));
    VideoStreamInfo info{};
    EXPECT_TRUE(FAILED(source.GetSourceVideoStreamInfo(0, &info)));
    // Filters tried on the way to the failure have to be out of the graph again, the file's own
    // source included.
    EXPECT_EQ(0, FilterCount());
}

TEST_F(UniFileSourceTest, OpeningAnotherFileAndDestructionLeaveNoFilterOfTheLast)
{
    auto source = std::make_unique<CDSLibUniFileSource>(nullptr, "UniSource", m_graph.get());
    ASSERT_EQ(S_OK, source->Open(ToWideText(VideoFile("xvid.avi")).c_str(), 0));
    // There is no close in between: the second Open itself has to remove the first file's chain.
    ASSERT_EQ(S_OK, source->Open(ToWideText(VideoFile("mpeg1.mpg")).c_str(), 0));
    EXPECT_FALSE(HasFilter("AVI Splitter"));
    EXPECT_TRUE(HasFilter("MS MPEG1 Splitter"));
    source.reset();
    EXPECT_EQ(0, FilterCount());
}

// Damaged files open with what is there or fail with an HRESULT, and a
// run of what opened ends.
TEST_F(UniFileSourceTest, DamagedFilesOpenWithWhatIsThereOrFail)
{
    for (const char* file : {"truncated.avi", "cut.mpg", "garbage.avi"}) {
        SCOPED_TRACE(file);
        // A new source for each file; its destructor at the end of the round clears its filters
        // from the graph that the rounds share.
        auto source = std::make_unique<CDSLibUniFileSource>(nullptr, "UniSource", m_graph.get());
        HRESULT hr = source->Open(ToWideText(VideoFile(file)).c_str(), 0);
        if (FAILED(hr))
            continue;
        IDSLibCnManager* outputs = nullptr;
        ASSERT_EQ(S_OK, source->GetConnectionManager(&outputs));
        if (outputs->GetPinCount(0) == 0)
            continue;
        auto* counter = new synthetic::CFrameCounter();
        ComPtr<IBaseFilter> hold(counter);
        LONG code = 0;
        RunToEnd(outputs, counter, &code);
        // Either event counts as an end. A run that never finishes is caught by the bounded wait
        // in RunToEnd.
        EXPECT_TRUE(code == EC_COMPLETE || code == EC_ERRORABORT) << code;
        m_graph->GetGraphBuilder()->RemoveFilter(counter);
        if (m_pcm)
            m_graph->GetGraphBuilder()->RemoveFilter(m_pcm.Get());
        // RunToEnd sets the collector only for files with sound, so one left over would be removed
        // from the graph a second time after a later silent file.
        m_pcm.Reset();
    }
}

} // namespace

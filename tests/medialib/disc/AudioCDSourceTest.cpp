// The audio-CD source on the sox-made cue image: its chain, its outputs,
// the visualisation's picture and sound, the control calls it passes to the
// CD source filter, and visualisation doubles that report no frame rate or
// have no picture output.
#include "disc/DiscTestSupport.h"

#include "medialib/DSLibAudioCDSource.h"
#include "medialib/DSLibMediaTypes.h"
#include "platform/dshow/BaseRenderer.h"
#include "platform/dshow/DShowGuids.h"
#include "support/OfferingFilter.h"
#include "support/PcmCollector.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

using synthetic::COfferingFilter;
using synthetic::MakeType;

namespace {

// A renderer of the visualisation's picture: the frames' times and the last frame.
class CPictureCollector : public CBaseRenderer {
public:
    // The collector is made with new and added to the graph directly, so it needs no class id of
    // its own.
    CPictureCollector() : CBaseRenderer(GUID_NULL) {}
    // Only 32-bit RGB video is accepted, because DoRenderSample reads the sample's bytes as 32-bit
    // pixels. S_FALSE refuses the type.
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        return mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_RGB32 ? S_OK : S_FALSE;
    }
    // Runs while the graph is streaming, so it shares the lock with Starts and Last. Start times
    // pile up over all runs, but only the newest frame's pixels are kept. A 320 by 240 frame has
    // 307200 bytes, and dividing by 4 gives 76800 pixels.
    HRESULT DoRenderSample(IMediaSample* sample) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A sample that yields no time leaves -1 here, which no expected frame time matches.
        REFERENCE_TIME start = -1, end = -1;
        sample->GetTime(&start, &end);
        m_starts.push_back(start);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        m_last.assign(reinterpret_cast<const std::uint32_t*>(data),
                      reinterpret_cast<const std::uint32_t*>(data) + sample->GetActualDataLength() / 4);
        return S_OK;
    }
    // Returns a copy made under the lock, so the caller can go through it while further frames
    // arrive.
    std::vector<REFERENCE_TIME> Starts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_starts;
    }
    std::vector<std::uint32_t> Last()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last;
    }

private:
    // Guards both vectors below.
    std::mutex m_mutex;
    std::vector<REFERENCE_TIME> m_starts;
    std::vector<std::uint32_t> m_last;
};

class AudioCDSourceTest : public DiscGraphTest {
protected:
    // The source is built on m_graph, so the base fixture has to be set up first.
    void SetUp() override
    {
        DiscGraphTest::SetUp();
        source = std::make_unique<CDSLibAudioCDSource>(nullptr, "cd", m_graph.get());
    }
    // The source was given a plain pointer to the graph, so it goes before the base fixture takes
    // the graph down.
    void TearDown() override
    {
        source.reset();
        DiscGraphTest::TearDown();
    }
    // Hands back the result instead of asserting it, because some fixtures below expect Open to
    // fail.
    HRESULT OpenDisc() { return source->Open(Wide(DiscFile("disc.cue")).c_str(), 0); }

    std::unique_ptr<CDSLibAudioCDSource> source;
};

TEST_F(AudioCDSourceTest, OpenBuildsTheChainAndOffersThePictureAndTheSound)
{
    // Rebuild needs an opened disc; before that it answers E_POINTER.
    EXPECT_EQ(E_POINTER, source->Rebuild());
    ASSERT_EQ(S_OK, OpenDisc());
    ComPtr<IBaseFilter> cd = Filter(u"VX CD Audio Source"), parser = Filter(u"MS Wave parser"),
                        vis = Filter(u"VX Visualization");
    ASSERT_TRUE(cd && parser && vis);
    IDSLibCnManager* outputs = nullptr;
    ASSERT_EQ(S_OK, source->GetConnectionManager(&outputs));
    ASSERT_EQ(1, outputs->GetPinCount(kStreamVideo));
    ASSERT_EQ(1, outputs->GetPinCount(kStreamAudio));
    // A kind of -1 counts the pins of all kinds: one picture and one sound make 2.
    EXPECT_EQ(2, outputs->GetPinCount(-1));
    // Both outputs belong to the visualisation filter, so the sound passes through it and is not
    // branched off earlier in the chain.
    EXPECT_EQ(dshow::FilterOfPin(outputs->GetPin(kStreamVideo, 0)).Get(), vis.Get());
    EXPECT_EQ(dshow::FilterOfPin(outputs->GetPin(kStreamAudio, 0)).Get(), vis.Get());
    EXPECT_EQ("MS Wave parser", PeerFilterName(dshow::PinsOf(vis.Get(), PINDIR_INPUT)[0].Get()));

    VideoStreamInfo video{};
    ASSERT_EQ(S_OK, source->GetVideoStreamInfo(0, &video));
    EXPECT_EQ(320, video.width);
    EXPECT_EQ(240, video.height);
    EXPECT_EQ(32u, video.bitCount);
    EXPECT_DOUBLE_EQ(25.0, video.frameRate);
    AudioStreamInfo audio{};
    ASSERT_EQ(S_OK, source->GetAudioStreamInfo(0, &audio));
    EXPECT_EQ(44100u, audio.samplesPerSec);
    EXPECT_EQ(2, audio.channels);

    // A second Open replaces the chain: one filter of each name.
    ASSERT_EQ(S_OK, OpenDisc());
    ComPtr<IEnumFilters> filters;
    m_graph->GetFilterGraph()->EnumFilters(filters.Put());
    int count = 0;
    for (ComPtr<IBaseFilter> f; filters->Next(1, f.Put(), nullptr) == S_OK;)
        ++count;
    // The three are the CD source, the parser and the visualisation. A chain left over from the
    // first Open would raise the count.
    EXPECT_EQ(3, count);
}

TEST_F(AudioCDSourceTest, ATrackPlaysAsPicturesStampedWithItsTimesAndItsSamplesUnchanged)
{
    ASSERT_EQ(S_OK, OpenDisc());
    // Chapters count from 0, so 2 selects the third track.
    ASSERT_EQ(S_OK, source->SelectChapter(0, 2)); // track 3: 0:08-0:10
    ASSERT_EQ(S_OK, source->Rebuild());
    // The outputs are fetched after Rebuild, so the pins connected below are those of the chain
    // built for the chosen track.
    IDSLibCnManager* outputs = nullptr;
    source->GetConnectionManager(&outputs);
    // The plain pointers are read until the end of the test, so both renderers must stay in the
    // graph that long.
    auto* pictures = new CPictureCollector();
    auto* sound = new synthetic::CPcmCollector();
    IFilterGraph2* graph = m_graph->GetFilterGraph();
    ASSERT_EQ(S_OK, graph->AddFilter(pictures, u"pictures"));
    ASSERT_EQ(S_OK, graph->AddFilter(sound, u"sound"));
    // ConnectDirect puts no converter in between, so the collectors receive just what the source's
    // pins deliver.
    ASSERT_EQ(S_OK, graph->ConnectDirect(outputs->GetPin(kStreamVideo, 0), pictures->GetPin(0), nullptr));
    ASSERT_EQ(S_OK, graph->ConnectDirect(outputs->GetPin(kStreamAudio, 0), sound->GetPin(0), nullptr));
    ComPtr<IMediaFilter> timing;
    m_graph->GetFilterGraph()->QueryInterface(IID_IMediaFilter, timing.PutVoid());
    // Without a reference clock the renderers do not wait for each sample's time, so the track
    // runs through as fast as it can be processed.
    timing->SetSyncSource(nullptr);
    std::ifstream bin(DiscFile("disc.bin"), std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
    // One second of CD sound is 44100 samples of 2 channels with 2 bytes each, 176400 bytes. The
    // image holds ten seconds.
    ASSERT_EQ(10u * 176400u, image.size());

    // From the start, then again from a second in: the picture's times start
    // afresh after the seek and the sound is the track's from there.
    for (int second : {0, 1}) {
        // The collectors are never emptied, so the sizes before each run mark where its own data
        // begins.
        std::size_t soundBefore = sound->Data().size(), picturesBefore = pictures->Starts().size();
        // Positions are in units of 100 ns, so one second is 10000000. They count from the start
        // of the selected track: second 1 here is second 9 of the image.
        LONGLONG from = second * 10000000LL;
        ASSERT_EQ(S_OK, m_graph->GetSeeking()->SetPositions(&from, AM_SEEKING_AbsolutePositioning, nullptr,
                                                            AM_SEEKING_NoPositioning));
        ASSERT_EQ(S_OK, m_graph->GetMediaControl()->Run());
        LONG code = 0;
        // Waits up to 20 seconds for the end of the stream, so a stalled graph fails the test
        // instead of hanging it.
        ASSERT_EQ(S_OK, m_graph->GetMediaEvent()->WaitForCompletion(20000, &code)) << second;
        EXPECT_EQ(EC_COMPLETE, code);
        // Stopped before the collected data is compared and before the next pass seeks again.
        m_graph->GetMediaControl()->Stop();

        // Track 3 is the bin's last two seconds, passed on unchanged.
        EXPECT_TRUE(sound->Data().substr(soundBefore) == image.substr((8 + second) * 176400))
            << "the sound from second " << second << " differs from the track";
        std::vector<REFERENCE_TIME> starts = pictures->Starts();
        starts.erase(starts.begin(), starts.begin() + long(picturesBefore));
        // At 25 frames a second the pass from 0 gives 50 pictures and the pass from second 1 gives
        // 25. The assertion stops the test before the times are compared if the count is off.
        ASSERT_EQ(std::size_t(25 * (2 - second)), starts.size()) << second;
        // A frame lasts 400000 units, or 40 ms. Frame 0 is stamped 0 in both passes, and frame 24
        // is stamped 9600000.
        for (std::size_t i = 0; i < starts.size(); ++i)
            EXPECT_EQ(REFERENCE_TIME(i) * 400000, starts[i]) << "frame " << i << " from second " << second;
    }
    // The last picture shows a waveform and lit level bars, not an empty background.
    std::vector<std::uint32_t> last = pictures->Last();
    ASSERT_EQ(320u * 240u, last.size());
    // The set keeps each pixel value once, so its size is the number of different colours in the
    // frame.
    std::set<std::uint32_t> colours(last.begin(), last.end());
    EXPECT_GE(colours.size(), 4u);
}

// A CD source filter double: loads anything, has no pins, and records the
// control method called (by its place) with its arguments.
struct ControlCall {
    int method = 0;
    // Wide enough for a pointer, so numbers and addresses can be recorded and compared in the same
    // way.
    std::vector<intptr_t> args;
};
// Global because the double is created through its registered class, which leaves the test no
// typed pointer to ask.
std::vector<ControlCall> g_calls;

class CCdSourceDouble : public COfferingFilter, public IFileSourceFilter, public IDvdPlusControls2 {
public:
    // Carries the real filter's class id, under which the fixture registers it.
    CCdSourceDouble() : COfferingFilter(CLSID_VxCdAudioSource) {}
    // Several bases bring in IUnknown; the macro supplies the one implementation that answers for
    // all of them.
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        // The two extra interfaces are answered here, and any other request goes on to the base
        // filter.
        if (iid == IID_IFileSourceFilter)
            return GetInterface(static_cast<IFileSourceFilter*>(this), out);
        if (iid == IID_IDvdPlusControls2)
            return GetInterface(static_cast<IDvdPlusControls2*>(this), out);
        return COfferingFilter::NonDelegatingQueryInterface(iid, out);
    }
    // Has the signature RegisterClass expects of a creation function; the outer object is ignored.
    static HRESULT Create(IUnknown*, REFIID iid, void** out) { return CreateInstanceOf(new CCdSourceDouble(), iid, out); }

    HRESULT Load(const WCHAR*, const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT GetCurFile(WCHAR**, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }

    // Records the address it was given and writes nothing through it, so the test compares
    // pointers, not a title.
    HRESULT GetSelectedTitle(LONG* title) override { return Record(3, {intptr_t(title)}); }
    HRESULT SelectTitle(LONG title) override { return Record(4, {title}); }
    HRESULT SelectChapter(LONG title, LONG chapter) override { return Record(5, {title, chapter}); }
    HRESULT Control6(intptr_t a, intptr_t b, intptr_t c, intptr_t d) override { return Record(6, {a, b, c, d}); }
    HRESULT Control7(intptr_t a, intptr_t b) override { return Record(7, {a, b}); }
    HRESULT Control8(intptr_t a, intptr_t b) override { return Record(8, {a, b}); }
    HRESULT Control9(intptr_t a, intptr_t b) override { return Record(9, {a, b}); }
    HRESULT Control10(intptr_t a, intptr_t b) override { return Record(10, {a, b}); }
    HRESULT Control11(intptr_t a) override { return Record(11, {a}); }
    HRESULT Control12(intptr_t a) override { return Record(12, {a}); }
    HRESULT Apply() override { return Record(13, {}); }

private:
    // The results are positive and so count as success: SelectTitle, recorded as 4, returns 0x104.
    // A caller that replaced the result with a plain S_OK would be noticed.
    HRESULT Record(int method, std::vector<intptr_t> args)
    {
        g_calls.push_back({method, std::move(args)});
        return 0x100 + method; // a success code that tells the methods apart
    }
};

class AudioCDSourceControlsTest : public AudioCDSourceTest {
protected:
    std::set<std::string> LeftOut() const override { return {"VxCDASource.ax"}; }
    // The double's class is registered before the base fixture creates the source. The record is
    // cleared last, so nothing from the set-up counts as a call.
    void SetUp() override
    {
        com::RegisterClass(CLSID_VxCdAudioSource, &CCdSourceDouble::Create);
        AudioCDSourceTest::SetUp();
        g_calls.clear();
    }
    // The source and graph go first, and only then is the class they may have used unregistered.
    void TearDown() override
    {
        AudioCDSourceTest::TearDown();
        com::UnregisterClass(CLSID_VxCdAudioSource);
    }
};

TEST_F(AudioCDSourceControlsTest, EachControlCallReachesItsMethodWithItsArguments)
{
    EXPECT_EQ(E_POINTER, source->SelectTitle(1)) << "no CD source filter yet";
    // Open fails only after the CD filter has been made. That filter stays available through
    // GetDiscFilter, and the control calls need nothing more of the chain.
    EXPECT_TRUE(FAILED(OpenDisc())) << "the double has no output pin";
    ASSERT_NE(nullptr, source->GetDiscFilter());
    LONG title = 0;
    struct Case {
        const char* name;
        std::function<HRESULT(CDSLibDiscSource&)> call;
        int method; // 0: none is called
        std::vector<intptr_t> args;
    };
    // The slot in each name is the recorded method number plus 12, as in slot 15 for method 3.
    // Slot 20 is the exception: Control8 answers S_FALSE and passes nothing on.
    const std::vector<Case> cases = {
        {"slot 15", [&](CDSLibDiscSource& s) { return s.GetSelectedTitle(&title); }, 3, {intptr_t(&title)}},
        {"slot 16", [](CDSLibDiscSource& s) { return s.SelectTitle(7); }, 4, {7}},
        {"slot 17", [](CDSLibDiscSource& s) { return s.SelectChapter(1, 2); }, 5, {1, 2}},
        {"slot 18", [](CDSLibDiscSource& s) { return s.Control6(1, 2, 3, 4); }, 6, {1, 2, 3, 4}},
        {"slot 19", [](CDSLibDiscSource& s) { return s.Control7(5, 6); }, 7, {5, 6}},
        {"slot 20", [](CDSLibDiscSource& s) { return s.Control8(7, 8); }, 0, {}},
        {"slot 21", [](CDSLibDiscSource& s) { return s.Control9(9, 10); }, 9, {9, 10}},
        {"slot 22", [](CDSLibDiscSource& s) { return s.Control10(11, 12); }, 10, {11, 12}},
        {"slot 23", [](CDSLibDiscSource& s) { return s.Control11(13); }, 11, {13}},
        {"slot 24", [](CDSLibDiscSource& s) { return s.Control12(14); }, 12, {14}},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that the checks see only this call.
        g_calls.clear();
        HRESULT hr = c.call(*source);
        if (c.method == 0) {
            EXPECT_EQ(S_FALSE, hr) << c.name;
            EXPECT_TRUE(g_calls.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(0x100 + c.method, hr) << c.name << ": the method's result comes back";
        // Exactly one call may arrive. This is an assertion because the next two lines read the
        // first record.
        ASSERT_EQ(1u, g_calls.size()) << c.name;
        EXPECT_EQ(c.method, g_calls[0].method) << c.name;
        EXPECT_EQ(c.args, g_calls[0].args) << c.name;
    }
}

// A visualisation double: PCM in, outputs as configured, streams nothing.
bool g_doubleHasPicture = true;

class CVisualizationDouble : public CBaseFilter {
public:
    // The flag is read once, at construction, so a test has to set it before Open creates the
    // filter. The sound pin is added in either case; it is the second output with a picture and
    // the only one without.
    CVisualizationDouble() : CBaseFilter(CLSID_VxVisualization), m_input(this)
    {
        if (g_doubleHasPicture) {
            VIDEOINFOHEADER info{};
            // Describes a 320 by 240 picture with one plane and 32 bits a pixel, 307200 bytes in
            // all.
            info.bmiHeader = {sizeof(BITMAPINFOHEADER), 320, 240, 1, 32, 0, 320 * 240 * 4, 0, 0, 0, 0};
            info.AvgTimePerFrame = 0; // no frame rate
            m_outputs.push_back(std::make_unique<CTypedOutputPin>(
                this, u"Video",
                std::vector<CMediaType>{MakeType(MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, &info,
                                                 sizeof(info))}));
        }
        m_outputs.push_back(
            std::make_unique<CTypedOutputPin>(this, u"Audio", std::vector<CMediaType>{MakePcmMediaType(2, 44100, 16)}));
    }
    static HRESULT Create(IUnknown*, REFIID iid, void** out)
    {
        return CreateInstanceOf(new CVisualizationDouble(), iid, out);
    }
    int GetPinCount() override { return 1 + int(m_outputs.size()); }
    // Index 0 is the input, and the outputs follow one place later. With both outputs the count is
    // 3 and index 2 gives m_outputs[1]; a negative index or one from 3 up gives null.
    CBasePin* GetPin(int index) override
    {
        if (index == 0)
            return &m_input;
        return index > 0 && index < GetPinCount() ? m_outputs[index - 1].get() : nullptr;
    }

private:
    CAnyInputPin m_input;
    // The filter owns its output pins; GetPin hands out plain pointers that are valid only as long
    // as the filter lives.
    std::vector<std::unique_ptr<CTypedOutputPin>> m_outputs;
};

class AudioCDSourceVisualizationTest : public AudioCDSourceTest {
protected:
    std::set<std::string> LeftOut() const override { return {"VxAudioVisualization.ax"}; }
    // Registered before the base set-up, so the class is in place by the time a test opens the
    // disc.
    void SetUp() override
    {
        com::RegisterClass(CLSID_VxVisualization, &CVisualizationDouble::Create);
        AudioCDSourceTest::SetUp();
    }
    void TearDown() override
    {
        AudioCDSourceTest::TearDown();
        com::UnregisterClass(CLSID_VxVisualization);
        // The flag is global and outlives the test, so it is put back for the tests that expect a
        // picture.
        g_doubleHasPicture = true;
    }
};

TEST_F(AudioCDSourceVisualizationTest, ANoFrameRatePictureReads25FramesThroughBothRecords)
{
    ASSERT_EQ(S_OK, OpenDisc());
    // Both records start zeroed, so the 25 has to be filled in by the two calls. The type itself
    // carries a frame time of 0, from which no rate can be worked out.
    VideoStreamInfo output{}, sourceRecord{};
    ASSERT_EQ(S_OK, source->GetVideoStreamInfo(0, &output));
    ASSERT_EQ(S_OK, source->GetSourceVideoStreamInfo(0, &sourceRecord));
    EXPECT_DOUBLE_EQ(25.0, output.frameRate);
    EXPECT_DOUBLE_EQ(25.0, sourceRecord.frameRate);
    EXPECT_EQ(320, sourceRecord.width);
}

TEST_F(AudioCDSourceVisualizationTest, AVisualizationWithoutPictureFailsOpenAfterTheChainConnected)
{
    // Has to come before Open, since the double chooses its pins when it is constructed.
    g_doubleHasPicture = false;
    EXPECT_TRUE(FAILED(OpenDisc()));
    ComPtr<IBaseFilter> vis = Filter(u"VX Visualization");
    ASSERT_TRUE(vis);
    // The filter is still in the graph and joined to the parser after the failure, so Open got as
    // far as connecting the chain and did not undo it.
    EXPECT_EQ("MS Wave parser", PeerFilterName(dshow::PinsOf(vis.Get(), PINDIR_INPUT)[0].Get()));
    IDSLibCnManager* outputs = nullptr;
    source->GetConnectionManager(&outputs);
    // The double does have a sound pin, yet a failed Open offers no output of either kind.
    EXPECT_EQ(0, outputs->GetPinCount(-1));
}

} // namespace

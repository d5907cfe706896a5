// The DVD source on the dvdauthor-made disc: its pin lists, switching the
// audio stream under a connected renderer, choosing a title, and a DVD
// source double with gaps and more sub-pictures than the list takes.
#include "disc/DiscTestSupport.h"

#include "medialib/DSLibDVDPlusSource.h"
#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "platform/dshow/DShowGuids.h"
#include "support/FilterModule.h"
#include "support/FrameCounter.h"
#include "support/PcmCollector.h"

#include <vector>

namespace {

// Runs a CDLibDVDPlusSource over the graph that DiscGraphTest builds, so a test can check the
// source's own lists against the filters really present in that graph. A test opens the disc with
// OpenDisc, takes the decoded pins from Outputs and, for sound, connects a collector and compares
// what PlayInto returns. The double fixture further down reuses all of this and only changes which
// DVD source filter gets created.
class DVDPlusSourceTest : public DiscGraphTest {
protected:
    void SetUp() override
    {
        // The base creates m_graph, which the source is handed as a raw pointer, so it has to run
        // first.
        DiscGraphTest::SetUp();
        source = std::make_unique<CDLibDVDPlusSource>(nullptr, "dvd", m_graph.get());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the source works on m_graph, which the base destroys before it
        // shuts COM down.
        source.reset();
        DiscGraphTest::TearDown();
    }
    HRESULT OpenDisc() { return source->Open(Wide(DiscFile("dvd")).c_str(), 0); }
    IDSLibCnManager* Outputs()
    {
        IDSLibCnManager* outputs = nullptr;
        source->GetConnectionManager(&outputs);
        return outputs;
    }
    // Plays the graph without a clock to its end; what the collector got.
    std::string PlayInto(synthetic::CPcmCollector* sound)
    {
        // The collector keeps the sound of all its runs, so the old length marks where this run
        // starts and the return value holds the new bytes only.
        std::size_t earlier = sound->Data().size();
        ComPtr<IMediaFilter> timing;
        m_graph->GetFilterGraph()->QueryInterface(IID_IMediaFilter, timing.PutVoid());
        timing->SetSyncSource(nullptr);
        EXPECT_EQ(S_OK, m_graph->GetMediaControl()->Run());
        LONG code = 0;
        // EXPECT instead of ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. A run that fails or times out after 30 seconds therefore still
        // reaches Stop.
        EXPECT_EQ(S_OK, m_graph->GetMediaEvent()->WaitForCompletion(30000, &code));
        m_graph->GetMediaControl()->Stop();
        return sound->Data().substr(earlier);
    }

    std::unique_ptr<CDLibDVDPlusSource> source;
};

TEST_F(DVDPlusSourceTest, OpenListsTheDiscOutputsAndTheDecodedOnes)
{
    // The refused null path must leave the source unopened: the next query still finds no filter
    // and the real Open succeeds.
    EXPECT_EQ(E_POINTER, source->Open(nullptr, 0));
    int count = -1;
    EXPECT_EQ(E_POINTER, source->GetAudioTrackCount(&count)) << "no DVD source filter yet";
    ASSERT_EQ(S_OK, OpenDisc());
    EXPECT_EQ(E_ACCESSDENIED, OpenDisc());
    ASSERT_TRUE(Filter(u"VX DVD Source") && Filter(u"VQ Mpeg Video decoder") && Filter(u"AudioDecoder"));

    IDSLibCnManager* outputs = Outputs();
    // One video and one audio output, although the disc has two audio streams: the streams share
    // the audio output instead of each adding one.
    ASSERT_EQ(2, outputs->GetPinCount(-1));
    VideoStreamInfo video{};
    ASSERT_EQ(S_OK, source->GetSourceVideoStreamInfo(0, &video)) << "the disc's video heads the source list";
    EXPECT_EQ(720, video.width);
    // Filters are compared by pointer, which proves that the listed outputs are the decoders' pins
    // and not those of the DVD source itself.
    EXPECT_EQ(dshow::FilterOfPin(outputs->GetPin(kStreamVideo, 0)).Get(), Filter(u"VQ Mpeg Video decoder").Get());
    EXPECT_EQ(dshow::FilterOfPin(outputs->GetPin(kStreamAudio, 0)).Get(), Filter(u"AudioDecoder").Get());

    ASSERT_EQ(S_OK, source->GetAudioTrackCount(&count));
    ASSERT_EQ(2, count);
    ASSERT_EQ(S_OK, source->GetSubpictureCount(&count));
    EXPECT_EQ(0, count);
    struct Row {
        int index;
        bool selected;
        LONG streamId;
    };
    for (Row row : {Row{0, true, 0x80}, Row{1, false, 0xC1}}) {
        // Starts as the opposite of the expected value, so a call that returns S_OK without
        // writing the flag fails the row. Row 0 starts false and must become true.
        bool selected = !row.selected;
        DvdAudioStreamInfo info{};
        ASSERT_EQ(S_OK, source->GetAudioTrackInfo(row.index, &selected, &info)) << row.index;
        EXPECT_EQ(row.selected, selected) << row.index;
        EXPECT_EQ(row.streamId, info.streamId) << row.index;
    }
    bool selected;
    DvdAudioStreamInfo info{};
    // With two tracks the valid indexes are 0 and 1, so -1 and 2 are the nearest values outside on
    // either side.
    for (int index : {-1, 2})
        EXPECT_EQ(E_INVALIDARG, source->GetAudioTrackInfo(index, &selected, &info)) << index;
    EXPECT_EQ(E_POINTER, source->GetAudioTrackInfo(0, nullptr, &info));
    EXPECT_EQ(E_INVALIDARG, source->SelectAudioTrack(-1, 0));
    EXPECT_EQ(E_INVALIDARG, source->SelectAudioTrack(2, 0));
    // S_FALSE is a success code, so FAILED() would not catch an unknown id. The selection is read
    // again below to show that it stayed on track 0.
    EXPECT_EQ(S_FALSE, source->SelectAudioTrackById(0x85, 0));
    ASSERT_EQ(S_OK, source->GetAudioTrackInfo(0, &selected, &info));
    EXPECT_TRUE(selected) << "an unknown id changes nothing";
    DvdSubpictureInfo sub{};
    EXPECT_EQ(E_INVALIDARG, source->GetSubpictureInfo(-1, &selected, &sub));
    // -1 is refused when reading a sub-picture but means "none" when selecting one, and that works
    // even on this disc without sub-pictures.
    EXPECT_EQ(S_OK, source->SelectSubpicture(-1, 0)) << "hiding the sub-picture";
}

TEST_F(DVDPlusSourceTest, SelectingAnAudioStreamKeepsTheRendererAndChangesTheSound)
{
    ASSERT_EQ(S_OK, OpenDisc());
    // A short chapter keeps the test quick, since it is played to its end three times.
    ASSERT_EQ(S_OK, source->SelectChapter(0, 0)); // the first two seconds
    ASSERT_EQ(S_OK, source->Rebuild());
    auto* sound = new synthetic::CPcmCollector();
    IFilterGraph2* graph = m_graph->GetFilterGraph();
    ASSERT_EQ(S_OK, graph->AddFilter(sound, u"sound"));
    // Connected once only. The later switches must keep this connection working, as the test never
    // reconnects the collector itself.
    ASSERT_EQ(S_OK, graph->Connect(Outputs()->GetPin(kStreamAudio, 0), sound->GetPin(0)));
    auto* pictures = new synthetic::CFrameCounter();
    ASSERT_EQ(S_OK, graph->AddFilter(pictures, u"pictures"));
    ASSERT_EQ(S_OK, graph->Connect(Outputs()->GetPin(kStreamVideo, 0), pictures->GetPin(0)));

    double before = ToneFrequency(PlayInto(sound), 2, 48000);
    EXPECT_LT(before, 500.0) << "the AC-3 stream rises from 220 Hz";

    // The graph is stopped here, as PlayInto ends with Stop. No Rebuild follows, so the call has
    // to rewire the chain by itself.
    ASSERT_EQ(S_OK, source->SelectAudioTrack(1, 0));
    EXPECT_EQ("AudioDecoder", PeerFilterName(sound->GetPin(0))) << "the renderer stays connected";
    EXPECT_EQ(dshow::FilterOfPin(Outputs()->GetPin(kStreamAudio, 0)).Get(), Filter(u"AudioDecoder").Get());
    bool selected = false;
    DvdAudioStreamInfo info{};
    ASSERT_EQ(S_OK, source->GetAudioTrackInfo(1, &selected, &info));
    EXPECT_TRUE(selected);
    // ToneFrequency averages over the run: two seconds are 96000 frames, so 660 Hz gives 1320
    // rising crossings and 1320 * 48000 / 96000 = 660. The rising AC-3 tone has no single pitch,
    // which is why it is only held below 500.
    EXPECT_NEAR(660.0, ToneFrequency(PlayInto(sound), 2, 48000), 15.0) << "the MP2 stream's tone";

    ASSERT_EQ(S_OK, source->SelectAudioTrackById(0x80, 0));
    EXPECT_LT(ToneFrequency(PlayInto(sound), 2, 48000), 500.0) << "back to the AC-3 stream";
}

TEST_F(DVDPlusSourceTest, RebuildAfterATitleChangeListsThatTitlesOutputs)
{
    ASSERT_EQ(S_OK, OpenDisc());
    // Titles count from zero, so 1 is the second title, and GetSelectedTitle returns the same 1 at
    // the end.
    ASSERT_EQ(S_OK, source->CallControl4(1)); // title 2: one LPCM stream
    // Must follow the title choice: the track list, the filters and the outputs checked below are
    // those of the rebuilt chain.
    ASSERT_EQ(S_OK, source->RebuildChain());
    int count = 0;
    ASSERT_EQ(S_OK, source->GetAudioTrackCount(&count));
    EXPECT_EQ(1, count);
    DvdAudioStreamInfo info{};
    bool selected = false;
    ASSERT_EQ(S_OK, source->GetAudioTrackInfo(0, &selected, &info));
    EXPECT_EQ(0xA0, info.streamId);
    EXPECT_EQ(kDiscAudioPcm, info.format);
    ASSERT_TRUE(Filter(u"DVD Source"));
    // The first title's source filter has to be gone from the graph, not just disconnected, as the
    // lookup by name would still find it.
    EXPECT_FALSE(Filter(u"VX DVD Source"));
    ASSERT_EQ(2, Outputs()->GetPinCount(-1));
    EXPECT_EQ(dshow::FilterOfPin(Outputs()->GetPin(kStreamAudio, 0)).Get(), Filter(u"AudioDecoder").Get());
    LONG title = -1;
    ASSERT_EQ(S_OK, source->GetSelectedTitle(&title));
    EXPECT_EQ(1, title);
}

// A DVD source double: the real disc's video and audio types on pins named
// as the DVD source names them, audio outputs 0, 1, 2 and 4 and forty
// sub-pictures.
std::vector<CMediaType> g_videoTypes, g_audioTypes;

// The types come through the two globals because Create has no parameter to pass them in. They
// must be filled before an instance is made, since the constructor copies them into its pins.
class CDvdSourceDouble : public CBaseFilter, public IFileSourceFilter {
public:
    CDvdSourceDouble() : CBaseFilter(CLSID_VxDvdSource)
    {
        Add(u"Video", g_videoTypes);
        // Number 3 is missing on purpose: a search by name that stops at the first absent pin
        // finds 0, 1 and 2 and does not get to 4.
        for (int i : {0, 1, 2, 4})
            Add(ToWideText("Audio " + std::to_string(i)), g_audioTypes);
        CMediaType sub;
        sub.SetType(MEDIATYPE_Video);
        sub.SetSubtype(MEDIASUBTYPE_DVD_SUBPICTURE);
        for (int i = 0; i < 40; ++i)
            Add(ToWideText("Subpicture " + std::to_string(i)), {sub});
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IFileSourceFilter)
            return GetInterface(static_cast<IFileSourceFilter*>(this), out);
        return CBaseFilter::NonDelegatingQueryInterface(iid, out);
    }
    static HRESULT Create(IUnknown*, REFIID iid, void** out) { return CreateInstanceOf(new CDvdSourceDouble(), iid, out); }
    // Any path will do, because the pins already exist from construction and do not depend on a
    // file.
    HRESULT Load(const WCHAR*, const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT GetCurFile(WCHAR**, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    int GetPinCount() override { return int(m_pins.size()); }
    // The pins stay owned by m_pins; an index outside the list gives null.
    CBasePin* GetPin(int index) override { return index >= 0 && index < GetPinCount() ? m_pins[index].get() : nullptr; }

private:
    void Add(const WideString& name, std::vector<CMediaType> types)
    {
        m_pins.push_back(std::make_unique<CTypedOutputPin>(this, name, std::move(types)));
    }
    std::vector<std::unique_ptr<CTypedOutputPin>> m_pins;
};

// Copies out the types a pin offers, so that they outlive the pin and its filter. The enumerator
// allocates each type it hands over, hence the delete after the copy.
std::vector<CMediaType> OfferedTypes(IPin* pin)
{
    std::vector<CMediaType> types;
    ComPtr<IEnumMediaTypes> e;
    pin->EnumMediaTypes(e.Put());
    for (AM_MEDIA_TYPE* mt = nullptr; e->Next(1, &mt, nullptr) == S_OK;) {
        types.emplace_back(*mt);
        DeleteMediaType(mt);
    }
    return types;
}

class DVDPlusSourceDoubleTest : public DVDPlusSourceTest {
protected:
    // Without the module in the program folder, the class id is served by the double in the class
    // registry.
    std::set<std::string> LeftOut() const override { return {"VXDvdPlusSource.ax"}; }
    void SetUp() override
    {
        ComPtr<IBaseFilter> real;
        // Taken straight from the module, because the real filter is needed once for its types
        // before the double takes over its class id.
        ASSERT_EQ(S_OK, CreateModuleFilter("VXDvdPlusSource.ax", CLSID_VxDvdSource, real.Put()));
        ComPtr<IFileSourceFilter> load;
        real.As(IID_IFileSourceFilter, load);
        ASSERT_EQ(S_OK, load->Load(Wide(DiscFile("dvd/VIDEO_TS/VIDEO_TS.IFO")).c_str(), nullptr));
        ComPtr<IPin> video, audio;
        real->FindPin(u"Video", video.Put());
        real->FindPin(u"Audio 0", audio.Put());
        ASSERT_TRUE(video && audio);
        g_videoTypes = OfferedTypes(video.Get());
        g_audioTypes = OfferedTypes(audio.Get());
        // Comes after the globals are filled and before the base SetUp builds the source, so a
        // double made from here on has its types.
        com::RegisterClass(CLSID_VxDvdSource, &CDvdSourceDouble::Create);
        DVDPlusSourceTest::SetUp();
    }
    void TearDown() override
    {
        // The source and graph go first, as they may still hold a double while its class is
        // registered.
        DVDPlusSourceTest::TearDown();
        com::UnregisterClass(CLSID_VxDvdSource);
    }
};

TEST_F(DVDPlusSourceDoubleTest, AudioStopsAtTheFirstGapAndSubpicturesAt33)
{
    ASSERT_EQ(S_OK, OpenDisc());
    int audio = 0, subpictures = 0;
    ASSERT_EQ(S_OK, source->GetAudioTrackCount(&audio));
    ASSERT_EQ(S_OK, source->GetSubpictureCount(&subpictures));
    EXPECT_EQ(3, audio) << "outputs 0 to 2; 4 follows a gap";
    // Forty are offered and 33 listed, so the last valid index is 32 and 33 is the first one past
    // the end, which the next test uses.
    EXPECT_EQ(33, subpictures);
    EXPECT_EQ(2, Outputs()->GetPinCount(-1));
}

TEST_F(DVDPlusSourceDoubleTest, ASubpictureGoesToTheVideoDecodersSecondInputAndIsHiddenAgain)
{
    ASSERT_EQ(S_OK, OpenDisc());
    ComPtr<IPin> subInput;
    // Fetched once and watched through all the steps, so the decoder's input itself must survive
    // each change.
    ASSERT_EQ(S_OK, GetInputPin(Filter(u"VQ Mpeg Video decoder").Get(), 1, subInput.Put()));
    struct Step {
        int index;
        const char* shown; // the source pin connected to the decoder's sub-picture input, or none
    };
    // The order covers a direct switch (2 to 0), hiding, showing again from hidden (5), and an
    // index past the list. The last step comes while 5 is shown, so it must actively disconnect it
    // and still return S_OK.
    for (Step step : {Step{2, "Subpicture 2"}, Step{0, "Subpicture 0"}, Step{-1, nullptr}, Step{5, "Subpicture 5"},
                      Step{33, nullptr}}) {
        EXPECT_EQ(S_OK, source->SelectSubpicture(step.index, 0)) << step.index;
        ComPtr<IPin> peer;
        subInput->ConnectedTo(peer.Put());
        if (!step.shown) {
            EXPECT_FALSE(peer) << step.index;
            continue;
        }
        ASSERT_TRUE(peer) << step.index;
        PIN_INFO info{};
        peer->QueryPinInfo(&info);
        // QueryPinInfo hands back a counted reference to the filter, which would leak if it were
        // not released.
        if (info.pFilter)
            info.pFilter->Release();
        EXPECT_EQ(ToWideText(step.shown), std::u16string(info.achName)) << step.index;
    }
}

} // namespace

// The DVD and CD preview: opening each kind of path, an audio-CD track
// played through the visualisation to its end, choices that wait for Apply,
// Apply after a title change, and seeking.
#include "disc/DiscTestSupport.h"

#include "medialib/DSLibDVDSimplePreview.h"
#include "medialib/DSLibMediaTypes.h"
#include "support/DetectorFixtures.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Drives a CDSLibDVDSimplePreview the way a player would: open a path, choose a title, chapter or
// track, Apply, then run, seek or read the position. The preview has a graph of its own, reached
// through GetGraph, and the helpers look in that one, not in the m_graph of the base. Feeding and
// FeedingVideo name the filter in front of each renderer, which shows how the chain was built.
// Runs go without a clock unless a test sets one.
class DVDSimplePreviewTest : public DiscGraphTest {
protected:
    void SetUp() override
    {
        // Prepares COM and the program folder with the filter modules, which have to be in place
        // before the preview is constructed.
        DiscGraphTest::SetUp();
        // The constructor reports through this variable; starting from E_FAIL, a result that was
        // never written counts as a failure.
        HRESULT hr = E_FAIL;
        preview = std::make_unique<CDSLibDVDSimplePreview>(nullptr, &hr);
        ASSERT_EQ(S_OK, hr);
        // Free-running: no sound server is needed and nothing waits for the clock.
        ComPtr<IMediaFilter> timing;
        preview->GetGraph().GetFilterGraph()->QueryInterface(IID_IMediaFilter, timing.PutVoid());
        timing->SetSyncSource(nullptr);
    }
    void TearDown() override
    {
        // The preview's graph holds COM objects, so it has to go before the base calls
        // CoUninitialize.
        preview.reset();
        DiscGraphTest::TearDown();
    }
    HRESULT Open(const std::string& path) { return preview->OpenSource(Wide(path).c_str()); }
    ComPtr<IBaseFilter> PreviewFilter(const WCHAR* name)
    {
        ComPtr<IBaseFilter> filter;
        preview->GetGraph().GetFilterGraph()->FindFilterByName(name, filter.Put());
        return filter;
    }
    // The name of the filter feeding the named renderer; empty when it is not connected.
    std::string Feeding(const WCHAR* renderer)
    {
        ComPtr<IBaseFilter> filter = PreviewFilter(renderer);
        return filter ? PeerFilterName(dshow::PinsOf(filter.Get(), PINDIR_INPUT)[0].Get()) : std::string();
    }
    // Finds the video renderer by its shape instead of its name: a filter with inputs but no
    // outputs that is not "AudioRnd". The first match decides, and without one the result is
    // empty.
    std::string FeedingVideo()
    {
        ComPtr<IEnumFilters> filters;
        preview->GetGraph().GetFilterGraph()->EnumFilters(filters.Put());
        for (ComPtr<IBaseFilter> f; filters->Next(1, f.Put(), nullptr) == S_OK;)
            if (dshow::PinsOf(f.Get(), PINDIR_OUTPUT).empty() && !dshow::PinsOf(f.Get(), PINDIR_INPUT).empty()) {
                FILTER_INFO info{};
                f->QueryFilterInfo(&info);
                // QueryFilterInfo adds a reference to the graph; unreleased, it would keep the
                // graph alive after the preview is gone.
                if (info.pGraph)
                    info.pGraph->Release();
                if (std::u16string(info.achName) != u"AudioRnd")
                    return PeerFilterName(dshow::PinsOf(f.Get(), PINDIR_INPUT)[0].Get());
            }
        return {};
    }

    std::unique_ptr<CDSLibDVDSimplePreview> preview;
};

TEST_F(DVDSimplePreviewTest, PathsOfEveryKindOpenOrAreRefusedWithoutASourceLeft)
{
    MediaInfo info{};
    // A null path succeeds even with nothing open, and leaves no source behind.
    EXPECT_EQ(S_OK, preview->OpenSource(nullptr));
    EXPECT_EQ(E_POINTER, preview->GetMediaInfo(&info));
    struct Case {
        std::string path;
        HRESULT result;
        GUID kind;
    };
    const Case cases[] = {
        {DetectorFile("dvdvr/DVD_RTAV"), E_NOTIMPL, SOURCETYPE_DVDVR},
        {DetectorFile("tagged.wav"), E_FAIL, GUID_NULL},
        {DiscFile("disc.cue"), S_OK, SOURCETYPE_AudioCD},
        {DiscFile("dvd"), S_OK, SOURCETYPE_DVD},
    };
    // All the cases share one preview. The refused paths come first, so their empty source path
    // cannot be left over from a success, and the DVD then replaces a CD that is still open.
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, Open(c.path)) << c.path;
        // GUID_NULL marks a case whose kind is not checked. The DVDVR path is refused, yet its
        // kind must still be reported.
        if (c.kind != GUID_NULL) {
            EXPECT_TRUE(preview->GetSourceKind() == c.kind) << c.path;
        }
        EXPECT_EQ(c.result == S_OK ? S_OK : E_POINTER, preview->GetMediaInfo(&info)) << c.path;
        EXPECT_EQ(c.result == S_OK, !preview->GetSourcePath().empty()) << c.path;
    }
    // Now the null path has an open DVD to close, after which reading and choosing both fail with
    // E_POINTER.
    EXPECT_EQ(S_OK, preview->OpenSource(nullptr));
    EXPECT_EQ(E_POINTER, preview->GetMediaInfo(&info));
    EXPECT_EQ(E_POINTER, preview->SelectTitle(0));
}

TEST_F(DVDSimplePreviewTest, ACdTrackPlaysThroughTheVisualisationToItsOwnEnd)
{
    ASSERT_EQ(S_OK, Open(DiscFile("disc.cue")));
    // The same filter feeds both renderers: it passes the sound on and draws the picture for it.
    EXPECT_EQ("VX Visualization", Feeding(u"AudioRnd"));
    EXPECT_EQ("VX Visualization", FeedingVideo());
    // Chapters count from zero, so 1 is track 2. The position and duration are read only after
    // Apply has put the choice into effect.
    ASSERT_EQ(S_OK, preview->SelectChapter(0, 1)); // track 2: three seconds
    ASSERT_EQ(S_OK, preview->Apply());
    LONGLONG position = -1, duration = -1;
    ASSERT_EQ(S_OK, preview->GetPosition(&position, &duration));
    // Times are in units of 100 ns: 3 * 10000000 is three seconds.
    EXPECT_EQ(3 * 10000000LL, duration);
    VideoStreamInfo video{};
    ASSERT_EQ(S_OK, preview->GetVideoStreamInfo(0, &video));
    EXPECT_EQ(320, video.width);
    EXPECT_DOUBLE_EQ(25.0, video.frameRate);

    ASSERT_EQ(S_OK, preview->Run());
    LONG code = 0;
    ASSERT_EQ(S_OK, preview->GetGraph().GetMediaEvent()->WaitForCompletion(20000, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    ASSERT_EQ(S_OK, preview->GetPosition(&position, nullptr));
    // The margin of 400000 units is 40 ms, as long as one picture at 25 frames a second.
    EXPECT_NEAR(3 * 10000000.0, double(position), 400000.0) << "the track's end, not the disc's";
    EXPECT_EQ(S_OK, preview->Stop());
}

TEST_F(DVDSimplePreviewTest, OnTheGraphsClockTheTrackPlaysInTimeWithItsPicture)
{
    // Gives the graph a clock again after SetUp removed it, since this test measures playing time.
    ASSERT_EQ(S_OK, preview->GetGraph().GetFilterGraph()->SetDefaultSyncSource());
    ASSERT_EQ(S_OK, Open(DiscFile("disc.cue")));
    ASSERT_EQ(S_OK, preview->SelectChapter(0, 2)); // track 3: two seconds
    ASSERT_EQ(S_OK, preview->Apply());
    ComPtr<IMediaFilter> timing;
    preview->GetGraph().GetFilterGraph()->QueryInterface(IID_IMediaFilter, timing.PutVoid());
    ComPtr<IReferenceClock> clock;
    ASSERT_EQ(S_OK, timing->GetSyncSource(clock.Put()));
    REFERENCE_TIME started = 0, ended = 0;
    // Read before Run, so the measured span includes the whole playback and start-up can only
    // lengthen it.
    clock->GetTime(&started);
    ASSERT_EQ(S_OK, preview->Run());
    LONG size = 0;
    // Without a buffer the call only reports the size. It is repeated until a picture has arrived,
    // and the size it leaves is used to allocate the buffer.
    EXPECT_TRUE(WaitUntil([&] { return preview->GetCurrentImage(&size, nullptr) == S_OK; }))
        << "no picture reached the video renderer";
    // Rounds up to whole LONGs: 41 bytes give (41 + 3) / 4 = 11 elements, or 44 bytes.
    std::vector<LONG> image(std::size_t(size + 3) / 4);
    ASSERT_EQ(S_OK, preview->GetCurrentImage(&size, image.data()));
    BITMAPINFOHEADER header;
    // The image begins with its bitmap header, followed by the pixels.
    std::memcpy(&header, image.data(), sizeof(header));
    EXPECT_EQ(320, header.biWidth);
    EXPECT_EQ(240, header.biHeight);
    LONG code = 0;
    ASSERT_EQ(S_OK, preview->GetGraph().GetMediaEvent()->WaitForCompletion(20000, &code));
    clock->GetTime(&ended);
    // 19000000 units are 1.9 seconds, a little under the two-second track. There is no upper
    // limit, so a slow machine does not fail the test, while a run that ignores the clock would
    // end too early.
    EXPECT_GE(ended - started, 19000000) << "played in time on the graph's clock";
    LONGLONG position = 0;
    ASSERT_EQ(S_OK, preview->GetPosition(&position, nullptr));
    EXPECT_NEAR(2e7, double(position), 4e5);
}

TEST_F(DVDSimplePreviewTest, ChoicesThatChangeTheChainWaitForApply)
{
    ASSERT_EQ(S_OK, Open(DiscFile("dvd")));
    bool selected = false;
    DvdAudioStreamInfo audio{};
    DvdSubpictureInfo sub{};
    ASSERT_EQ(S_OK, preview->GetAudioTrackInfo(1, &selected, &audio));
    // From here until Apply a title choice is pending, which is the state that the refusals below
    // depend on.
    ASSERT_EQ(S_OK, preview->SelectTitle(0));
    struct Case {
        const char* name;
        HRESULT (CDSLibDVDSimplePreview::*call)(int, int);
    };
    // The three methods share one signature, so a member pointer can run them through the same
    // check. The 1 is an index for the first and an id for the other two.
    for (Case c : {Case{"SelectAudioTrack", &CDSLibDVDSimplePreview::SelectAudioTrack},
                   Case{"SelectAudioTrackById", &CDSLibDVDSimplePreview::SelectAudioTrackById},
                   Case{"SelectSubpictureById", &CDSLibDVDSimplePreview::SelectSubpictureById}})
        EXPECT_EQ(E_ACCESSDENIED, (preview.get()->*c.call)(1, 0)) << c.name;
    // Reading a sub-picture is refused while the choice is pending, unlike reading the audio
    // tracks just below.
    EXPECT_EQ(E_ACCESSDENIED, preview->GetSubpictureInfo(0, &selected, &sub));
    int count = 0;
    EXPECT_EQ(S_OK, preview->GetAudioTrackCount(&count)) << "reading is allowed";
    EXPECT_EQ(S_OK, preview->GetAudioTrackInfo(1, &selected, &audio));

    ASSERT_EQ(S_OK, preview->Apply());
    // The same call that was refused before Apply now goes through.
    EXPECT_EQ(S_OK, preview->SelectAudioTrack(1, 0));
    EXPECT_EQ(E_INVALIDARG, preview->SelectAudioTrack(-1, 0));
    EXPECT_EQ(E_INVALIDARG, preview->GetAudioTrackInfo(-1, &selected, &audio));
    EXPECT_EQ(E_INVALIDARG, preview->GetSubpictureInfo(-1, &selected, &sub));
    // After the switch and the refused indexes, the audio renderer must still be connected to the
    // decoder.
    EXPECT_EQ("AudioDecoder", Feeding(u"AudioRnd"));
}

TEST_F(DVDSimplePreviewTest, ApplyAfterATitleChangeReconnectsBothRenderers)
{
    ASSERT_EQ(S_OK, Open(DiscFile("dvd")));
    ASSERT_EQ(S_OK, preview->SelectTitle(1)); // title 2: LPCM
    ASSERT_EQ(S_OK, preview->Apply());
    // Both renderers are checked, because the new title brings a new chain and a renderer left
    // unconnected would give an empty name here.
    EXPECT_EQ("AudioDecoder", Feeding(u"AudioRnd"));
    EXPECT_EQ("VQ Mpeg Video decoder", FeedingVideo());
    int count = 0;
    ASSERT_EQ(S_OK, preview->GetAudioTrackCount(&count));
    EXPECT_EQ(1, count);
    LONGLONG duration = 0;
    ASSERT_EQ(S_OK, preview->GetPosition(nullptr, &duration));
    // Title 2 lasts about four seconds; 1e6 units allow a tenth of a second either way.
    EXPECT_NEAR(4e7, double(duration), 1e6);
}

TEST_F(DVDSimplePreviewTest, ASeekReachesTheSource)
{
    ASSERT_EQ(S_OK, Open(DiscFile("disc.cue")));
    ASSERT_EQ(S_OK, preview->SelectChapter(0, 0)); // track 1: five seconds with track 2's pregap
    ASSERT_EQ(S_OK, preview->Apply());
    LONGLONG position = -1, duration = 0;
    ASSERT_EQ(S_OK, preview->GetPosition(nullptr, &duration));
    EXPECT_EQ(5 * 10000000LL, duration);
    // The seek comes after Apply, on the chain that is then paused and run.
    ASSERT_EQ(S_OK, preview->SetPosition(3 * 10000000LL));
    // Paused, the renderers hold the first samples from the new place.
    preview->Pause();
    OAFilterState state;
    // Pausing may finish later than the call returns, so this waits up to ten seconds for it
    // before the position is read.
    ASSERT_EQ(S_OK, preview->GetGraph().GetMediaControl()->GetState(10000, &state));
    ASSERT_EQ(S_OK, preview->GetPosition(&position, nullptr));
    EXPECT_GE(position, 3 * 10000000LL);
    // The position may be up to a second past the target but not before it, so a seek that was
    // ignored and stayed at 0 fails.
    EXPECT_LT(position, 4 * 10000000LL);
    ASSERT_EQ(S_OK, preview->Run());
    LONG code = 0;
    ASSERT_EQ(S_OK, preview->GetGraph().GetMediaEvent()->WaitForCompletion(20000, &code));
    ASSERT_EQ(S_OK, preview->GetPosition(&position, nullptr));
    // Playback goes on from three seconds to the track's end at five: the seek moves the start and
    // leaves the end where it was.
    EXPECT_NEAR(5e7, double(position), 4e5);
}

} // namespace

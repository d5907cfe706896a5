/*
 * Runs the video renderer wrapper against the colour bars source in a filter graph with a visible
 * owner window. The fixture registers the renderer and the raw bars decoder and creates the owner;
 * a test then adds a source, connects its output pin and usually places the video with
 * SetVideoWindow. The return codes are part of what is checked: 1 is a success code that differs
 * from S_OK, such as connected without an owner window. The last test also plays a tone, and
 * judges the result from a screenshot and a recording of the sound sink.
 */
#include "ColourBarsSource.h"
#include "medialib/DSLibBaseAudioRenderer.h"
#include "medialib/DSLibBaseControls.h"
#include "medialib/DSLibBaseVideoRenderer.h"
#include "platform/dshow/PinList.h"
#include "platform/filters/VideoRenderer.h"
#include "support/PrivateSoundServer.h"
#include "support/TempDir.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

namespace {

// 400 x 300 has the same 4:3 shape as the 320 x 240 frames, so the picture can fill the window
// without borders.
constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 300;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class VideoRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        filters::RegisterVideoRenderer();
        ASSERT_EQ(S_OK, graph.GetConstructionResult());
        CRawBarsDecoder::Install();
        RegisterWindowClass("VideoRendererTestOwner", &OwnerProc);
        owner = CreateWindowEx(0, "VideoRendererTestOwner", "Video test", WS_POPUP | WS_VISIBLE, 40, 40, kWindowWidth,
                               kWindowHeight, nullptr, 0, nullptr);
        ASSERT_NE(nullptr, owner);
    }
    void TearDown() override
    {
        // The list of missing classes is not tied to the fixture's objects; left set, it would
        // change which renderer the next test gets.
        CDSLibFiltersManager::SetMissingClasses({});
        DestroyWindow(owner);
    }

    // The returned pointer is not counted. The pin belongs to its source filter, so it is usable
    // only while the graph keeps that filter.
    IPin* AddBars(REFERENCE_TIME duration, bool raw = false)
    {
        auto* bars = new CColourBarsSource(duration, raw);
        EXPECT_EQ(S_OK, graph.GetFilterGraph()->AddFilter(bars, u"Bars"));
        return dshow::PinsOf(bars, PINDIR_OUTPUT).at(0).Get();
    }

    bool InGraph(const WCHAR* name)
    {
        ComPtr<IBaseFilter> filter;
        return graph.GetFilterGraph()->FindFilterByName(name, filter.Put()) == S_OK;
    }

    CDSLibGraph graph;
    // Declared after the graph it points to, so it is destroyed before it.
    CDSLibBaseVideoRenderer video{nullptr, "video", &graph};
    HWND owner = nullptr;
};

// Goertzel power of one frequency relative to the signal's power.
double ShareOfFrequency(const std::vector<std::int16_t>& mono, double frequency, double rate)
{
    // s1 and s2 carry the last two values of the recurrence, whose coefficient depends only on the
    // frequency sought and the sample rate.
    double coeff = 2 * std::cos(2 * M_PI * frequency / rate), s1 = 0, s2 = 0, energy = 0;
    for (std::int16_t v : mono) {
        double s = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
        energy += double(v) * v;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A pure sine of amplitude A over N samples has power (A * N / 2)^2 and energy A^2 * N / 2, so
    // the result is 1 when the window holds whole periods. Silence and an empty window give 0
    // instead of a division by zero.
    return energy > 0 ? 2 * power / (energy * mono.size()) : 0;
}

} // namespace

TEST_F(VideoRendererTest, TheLegacyRendererStandsInForMissingMixingRenderers)
{
    CDSLibFiltersManager::SetMissingClasses({CLSID_VideoMixingRenderer, CLSID_VideoMixingRenderer9});
    CLSID clsid = GUID_NULL;
    // No renderer has been created yet, which is answered with 1 and not with an error.
    EXPECT_EQ(1, video.GetRendererClsid(&clsid));
    // Connected, but no owner window yet: 1.
    ASSERT_EQ(1, video.ConnectVideo(AddBars(kUnitsPerSecond), nullptr));
    ASSERT_EQ(S_OK, video.GetRendererClsid(&clsid));
    EXPECT_EQ(CLSID_VideoRenderer, clsid);

    CDSLibFiltersManager::SetMissingClasses({});
    // A second object is needed, since the first already holds the legacy renderer chosen while
    // the others were missing.
    CDSLibBaseVideoRenderer preferred(nullptr, "video", &graph);
    ASSERT_EQ(S_OK, preferred.CreateRenderer());
    ASSERT_EQ(S_OK, preferred.GetRendererClsid(&clsid));
    EXPECT_EQ(CLSID_VideoMixingRenderer, clsid);
}

TEST_F(VideoRendererTest, EachSetVideoWindowGivesANewCaptionThatFindsTheWindow)
{
    // SUCCEEDED rather than S_OK, because connecting without an owner window answers 1.
    ASSERT_TRUE(SUCCEEDED(video.ConnectVideo(AddBars(kUnitsPerSecond), nullptr)));
    HWND found = nullptr;
    EXPECT_EQ(E_FAIL, video.GetVideoWindowHandle(&found));
    ASSERT_EQ(S_OK, video.SetVideoWindow(owner, 0, 0, 0, kWindowWidth, kWindowHeight));
    ASSERT_EQ(S_OK, video.GetVideoWindowHandle(&found));
    std::string first = GetWindowTextString(found);
    // 32 hex digits, 4 hyphens and 2 braces make 38.
    EXPECT_EQ(38u, first.size()); // a GUID in braces
    EXPECT_EQ(owner, GetParent(found));
    EXPECT_TRUE(IsWindowVisible(found));

    ASSERT_EQ(S_OK, video.SetVideoWindow(owner, 0, 10, 10, 200, 150));
    HWND again = nullptr;
    ASSERT_EQ(S_OK, video.GetVideoWindowHandle(&again));
    std::string second = GetWindowTextString(again);
    EXPECT_NE(first, second);
    RECT rect;
    GetClientRect(again, &rect);
    // The client width equals the width asked for, so the window has no side borders.
    EXPECT_EQ(200, RectWidth(rect));
    EXPECT_EQ(E_POINTER, video.GetVideoWindowHandle(nullptr));
}

TEST_F(VideoRendererTest, FullScreenTwiceAnswersOneAndTheDrainComesBack)
{
    ASSERT_TRUE(SUCCEEDED(video.ConnectVideo(AddBars(kUnitsPerSecond), nullptr)));
    ASSERT_EQ(S_OK, video.SetVideoWindow(owner, 0, 0, 0, kWindowWidth, kWindowHeight));
    EXPECT_EQ(E_HANDLE, video.SetFullScreen(TRUE, nullptr)); // no drain known yet
    ASSERT_EQ(S_OK, video.SetFullScreen(TRUE, owner));
    BOOL on = FALSE;
    ASSERT_EQ(S_OK, video.IsFullScreen(&on));
    EXPECT_TRUE(on);
    // Asking for the mode already in force changes nothing and answers 1.
    EXPECT_EQ(1, video.SetFullScreen(TRUE, owner));
    HWND window = nullptr;
    ASSERT_EQ(S_OK, video.GetVideoWindowHandle(&window));
    EXPECT_FALSE(IsWindowVisible(window)); // the full-screen frame shows the video

    ASSERT_EQ(S_OK, video.SetFullScreen(FALSE, nullptr));
    ASSERT_EQ(S_OK, video.IsFullScreen(&on));
    EXPECT_FALSE(on);
    // The handle fetched during full screen is still good: the same window is shown again.
    EXPECT_TRUE(IsWindowVisible(window));
    ASSERT_EQ(S_OK, video.SetFullScreen(TRUE, nullptr)); // the remembered drain
    EXPECT_EQ(S_OK, video.SetFullScreen(FALSE, nullptr));
}

TEST_F(VideoRendererTest, AnInsertedDecoderIsKeptAndLeavesWithTheRenderer)
{
    IPin* raw = AddBars(kUnitsPerSecond, true);
    CMediaType offered;
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, raw->EnumMediaTypes(types.Put()));
    // Next hands over an allocated media type. It is copied into offered first and then freed.
    AM_MEDIA_TYPE* first = nullptr;
    ASSERT_EQ(S_OK, types->Next(1, &first, nullptr));
    offered = *first;
    DeleteMediaType(first);

    ASSERT_TRUE(SUCCEEDED(video.ConnectVideo(raw, &offered))); // the direct connection fails, a decoder goes between
    ASSERT_NE(nullptr, video.GetInsertedFilter());
    CLSID clsid;
    video.GetInsertedFilter()->GetClassID(&clsid);
    EXPECT_EQ(CLSID_RawBarsDecoder, clsid);
    // This extra reference keeps the decoder alive after RemoveRenderer, so that its membership
    // can still be asked for.
    ComPtr<IBaseFilter> decoder(video.GetInsertedFilter());
    // 0 means the filter is in the graph, anything else that it is not.
    EXPECT_EQ(0, DSLibFilterGraphMembership(decoder.Get(), graph.GetFilterGraph()));

    ASSERT_EQ(S_OK, video.RemoveRenderer());
    EXPECT_EQ(nullptr, video.GetInsertedFilter());
    EXPECT_NE(0, DSLibFilterGraphMembership(decoder.Get(), graph.GetFilterGraph()));
    EXPECT_FALSE(InGraph(u"VideoRnd"));
    // Removal goes back only as far as the inserted decoder; the source stays for another
    // renderer.
    EXPECT_TRUE(InGraph(u"Bars"));
}

TEST_F(VideoRendererTest, DetachAndReattachKeepTheWindowInItsOwner)
{
    ASSERT_TRUE(SUCCEEDED(video.ConnectVideo(AddBars(kUnitsPerSecond), nullptr)));
    ASSERT_EQ(S_OK, video.SetVideoWindow(owner, 0, 0, 0, kWindowWidth, kWindowHeight));
    // Detaching takes the filter out of the graph but keeps the window settings: after
    // ReattachRenderer the window is visible again without another SetVideoWindow.
    EXPECT_EQ(1, video.DetachRenderer());
    EXPECT_FALSE(InGraph(u"VideoRnd"));
    ASSERT_EQ(S_OK, video.ReattachRenderer());
    EXPECT_TRUE(InGraph(u"VideoRnd"));
    HWND window = nullptr;
    ASSERT_EQ(S_OK, video.GetVideoWindowHandle(&window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(S_OK, video.ReconnectRenderer());
    ASSERT_EQ(S_OK, video.DisconnectRenderer());
    ASSERT_EQ(S_OK, video.ConnectRendererAgain());
    EXPECT_TRUE(InGraph(u"VideoRnd"));
}

TEST_F(VideoRendererTest, BarsAndTonePlayInTheWindowAndTheSink)
{
    PrivateSoundServer sound;
    if (!sound.Started())
        GTEST_SKIP() << "no sound server";
    TempDir dir;
    std::string wav = dir.path() + "/tone.wav";
    // The file holds 3 seconds of tone but playback stops at 2, so the stop position ends the
    // sound and not the end of the file.
    ASSERT_EQ(0, std::system(("ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=3 -ar 44100 -ac 2 '" +
                              wav + "'").c_str()));
    ComPtr<IBaseFilter> file;
    ASSERT_EQ(S_OK, graph.GetGraphBuilder()->AddSourceFilter(ToWideText(wav).c_str(), u"Tone file", file.Put()));
    CDSLibBaseAudioRenderer audio(nullptr, "audio", &graph, nullptr);
    ASSERT_EQ(S_OK, audio.ConnectAudio(dshow::PinsOf(file.Get(), PINDIR_OUTPUT).at(0).Get()));
    ASSERT_TRUE(SUCCEEDED(video.ConnectVideo(AddBars(2 * kUnitsPerSecond), nullptr)));
    ASSERT_EQ(S_OK, video.SetVideoWindow(owner, 0, 0, 0, kWindowWidth, kWindowHeight));
    CDSLibBaseControls controls(nullptr, "controls", &graph, nullptr);
    ASSERT_EQ(S_OK, controls.SetStopPosition(2 * kUnitsPerSecond));

    std::string raw = dir.path() + "/sink.raw";
    // The recorder runs in the background and its process id goes to a file, because the shell
    // that started it is gone when it has to be stopped. One channel is recorded, as
    // ShareOfFrequency expects mono.
    std::string record = "parec --device=ci_sink.monitor --format=s16le --rate=44100 --channels=1 --raw '" + raw +
                         "' & echo $! > '" + dir.path() + "/parec.pid'";
    ASSERT_EQ(0, std::system(record.c_str()));
    // Gives the recorder time to start before there is sound.
    pump(300);
    ASSERT_TRUE(SUCCEEDED(controls.Run()));
    pump(1000);
    HWND window = nullptr;
    ASSERT_EQ(S_OK, video.GetVideoWindowHandle(&window));
    std::set<std::uint32_t> colours;
    // The set is cleared for each shot, so afterwards it describes the last one examined. Bars are
    // 50 pixels wide in this window, so steps of 4 cannot miss one.
    auto barsShown = [&](const wxImage& shot) {
        colours.clear();
        for (int x = 0; x < shot.GetWidth(); x += 4) {
            for (int y : {2, shot.GetHeight() / 2, shot.GetHeight() - 3}) {
                // Packed as 0x00RRGGBB, the form BarColour returns.
                std::uint32_t c = (shot.GetRed(x, y) << 16) | (shot.GetGreen(x, y) << 8) | shot.GetBlue(x, y);
                colours.insert(c);
            }
        }
        return colours.size() == 8;
    };
    wxImage shot = ScreenShotOfClient(window, kWindowWidth, kWindowHeight, artifactPath("video-renderer.png"),
                                      barsShown);
    LONG code = 0;
    // Asks without blocking and pumps in between, for at most 100 * 50 ms = 5 seconds; playback
    // needs about 2.
    for (int i = 0; i < 100 && controls.WaitForCompletion(&code, 0) != S_OK; ++i)
        pump(50);
    EXPECT_EQ(EC_COMPLETE, code);
    std::system(("kill $(cat '" + dir.path() + "/parec.pid')").c_str());
    // Checked only after the recorder was stopped, so a failed screenshot does not leave it
    // running.
    ASSERT_TRUE(shot.IsOk());
    // The top, middle and bottom rows each show every bar colour and
    // nothing else: the bars fill the window of the frame's own aspect.
    for (std::uint32_t c : colours) {
        bool isBar = false;
        for (int i = 0; i < 8; ++i)
            isBar |= c == CColourBarsSource::BarColour(i);
        EXPECT_TRUE(isBar) << std::hex << c;
    }
    EXPECT_EQ(8u, colours.size());

    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    ASSERT_GT(samples.size(), 44100u); // more than a second of sound
    // In 100 ms windows that hold sound, the tone is (nearly) all of it.
    std::vector<double> shares;
    // 4410 samples are 100 ms, in which 440 Hz makes exactly 44 periods and 1000 Hz exactly 100.
    // With whole periods a clean 440 Hz tone gives a share near 1 at 440 and near 0 at 1000. An
    // incomplete last window is dropped.
    for (std::size_t at = 0; at + 4410 <= samples.size(); at += 4410) {
        std::vector<std::int16_t> window(samples.begin() + long(at), samples.begin() + long(at + 4410));
        double energy = 0;
        for (std::int16_t v : window)
            energy += double(v) * v;
        // A mean square above 1e4 is an RMS above 100, which leaves out the silence before and
        // after the tone.
        if (energy / 4410 > 1e4)
            shares.push_back(ShareOfFrequency(window, 440, 44100));
        EXPECT_LT(ShareOfFrequency(window, 1000, 44100), 0.05);
    }
    ASSERT_GE(shares.size(), 10u); // at least a second of it
    std::sort(shares.begin(), shares.end());
    // The median tolerates the few windows in which the tone starts or stops.
    EXPECT_GT(shares[shares.size() / 2], 0.8);
}

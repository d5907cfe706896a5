/*
 * Drives CDSLibUniPlayer over video fixtures and checks the filters in its graph, the picture in
 * its window, the sound at the sink and the frames it captures. A test builds a player, gives it a
 * file through SetFileName, and then looks filters up by name or counts them. The tests that play
 * go on through the controls interface with Run, WaitForCompletion and Stop. The windowed playback
 * test pumps messages between these steps because the window belongs to the thread that runs the
 * test.
 */
#include "PlayerWindow.h"
#include "medialib/DSLibUniPlayer.h"
#include "platform/com/ComPtr.h"
#include "platform/win/WideText.h"

#include <map>
#include <memory>

namespace {

class UniPlayerTest : public PlayerWindowTest {
protected:
    // The constructor reports through hr, and a failure is only an EXPECT here because an ASSERT
    // cannot return from a function that gives a value. A null window makes a player that has
    // nowhere to show its video.
    std::unique_ptr<CDSLibUniPlayer> MakePlayer(HWND window)
    {
        HRESULT hr = E_FAIL;
        LONG leftTop[2] = {0, 0}, size[2] = {kPlayerWidth, kPlayerHeight};
        auto player = std::make_unique<CDSLibUniPlayer>(nullptr, &hr, window, nullptr, leftTop, size, false);
        EXPECT_EQ(S_OK, hr);
        return player;
    }
    static bool InGraph(CDSLibUniPlayer& player, const WCHAR* name)
    {
        ComPtr<IBaseFilter> filter;
        return player.GetGraph().GetFilterGraph()->FindFilterByName(name, filter.Put()) == S_OK;
    }
    // Next hands out one filter at a time and stops giving S_OK at the end, so an empty graph
    // counts 0.
    static int FilterCount(CDSLibUniPlayer& player)
    {
        ComPtr<IEnumFilters> filters;
        player.GetGraph().GetFilterGraph()->EnumFilters(filters.Put());
        int count = 0;
        for (ComPtr<IBaseFilter> f; filters->Next(1, f.Put(), nullptr) == S_OK;)
            ++count;
        return count;
    }
    static IDSLibBaseControls* ControlsOf(CDSLibUniPlayer& player)
    {
        IDSLibBaseControls* controls = nullptr;
        player.NonDelegatingQueryInterface(IID_IDSLibBaseControls, reinterpret_cast<void**>(&controls));
        return controls;
    }
};

// ffmpeg's test picture: many distinct saturated colours over the window.
bool ShowsTestPicture(const wxImage& shot)
{
    // Every third pixel in both directions goes into one of 512 bins, keyed by the top three bits
    // of each channel: pure red (255, 0, 0) gives 7 << 6 = 448. Small shifts in colour mostly stay
    // in one bin.
    std::map<int, int> bins;
    for (int y = 0; y < shot.GetHeight(); y += 3)
        for (int x = 0; x < shot.GetWidth(); x += 3)
            ++bins[(shot.GetRed(x, y) >> 5) << 6 | (shot.GetGreen(x, y) >> 5) << 3 | (shot.GetBlue(x, y) >> 5)];
    int seen = 0, total = (shot.GetHeight() / 3) * (shot.GetWidth() / 3);
    // A bin counts once it holds a hundredth of the sampled pixels. At 352x288 the total is 96 *
    // 117 = 11232, so it takes 113 of them, and stray edge colours do not count.
    for (auto& [bin, count] : bins)
        seen += count * 100 >= total ? 1 : 0;
    return seen >= 8;
}

TEST_F(UniPlayerTest, AProgramStreamAndAnAviPlayInTheWindowWithTheToneInTheSink)
{
    PrivateSoundServer sound;
    if (!sound.Started())
        GTEST_SKIP() << "no sound server";
    auto player = MakePlayer(owner);
    IDSLibBaseControls* controls = ControlsOf(*player);
    ASSERT_NE(nullptr, controls);
    for (const char* file : {"mpeg1.mpg", "xvid.avi"}) {
        SCOPED_TRACE(file);
        // The second round loads the AVI into the player that has just played the MPEG, so
        // changing files is tested too.
        ASSERT_EQ(S_OK, player->SetFileName(ToWideText(VideoFile(file)).c_str(), nullptr));
        EXPECT_TRUE(InGraph(*player, u"AudioRnd"));
        // The recording starts before Run so that the beginning of the tone is not missed.
        SinkRecording sink;
        pump(300);
        ASSERT_TRUE(SUCCEEDED(controls->Run()));
        pump(700);
        HWND window = nullptr;
        ASSERT_EQ(S_OK, player->GetVideoWindowHandle(&window));
        std::string shotName = std::string(file) == "mpeg1.mpg" ? "universal-player.png" : "universal-player-avi.png";
        wxImage shot = ScreenShotOfClient(window, kPlayerWidth, kPlayerHeight, artifactPath(shotName.c_str()),
                                          &ShowsTestPicture);
        ASSERT_TRUE(shot.IsOk());
        EXPECT_TRUE(ShowsTestPicture(shot));
        LONG code = 0;
        // A timeout of 0 only polls, which leaves the thread free to pump messages between tries;
        // the loop gives up after about 100 * 50 ms = 5 seconds, and code is then still 0.
        for (int i = 0; i < 100 && controls->WaitForCompletion(&code, 0) != S_OK; ++i)
            pump(50);
        EXPECT_EQ(EC_COMPLETE, code);
        pump(700); // the sink plays what its latency still holds
        std::vector<std::int16_t> samples = sink.Samples();
        ASSERT_GT(samples.size(), 44100u);
        // A pure sine has a share of about 1. The best window is taken, so silence before and
        // after the tone does not lower the result.
        EXPECT_GT(BestShareOf(samples, 1000), 0.8);
        controls->Stop();
    }
}

TEST_F(UniPlayerTest, ANullNameEmptiesThePlayerAndASilentFileTakesTheAudioRendererOut)
{
    auto player = MakePlayer(owner);
    ASSERT_EQ(S_OK, player->SetFileName(ToWideText(VideoFile("mpeg1.mpg")).c_str(), nullptr));
    EXPECT_TRUE(InGraph(*player, u"AudioRnd"));
    ASSERT_EQ(S_OK, player->SetFileName(ToWideText(VideoFile("silent.avi")).c_str(), nullptr));
    EXPECT_FALSE(InGraph(*player, u"AudioRnd"));
    EXPECT_FALSE(InGraph(*player, u"MS MPEG1 Splitter"));
    EXPECT_TRUE(InGraph(*player, u"AVI Splitter"));
    // S_FALSE is still a success code: a null name is a request to unload, not an error.
    EXPECT_EQ(S_FALSE, player->SetFileName(nullptr, nullptr));
    EXPECT_EQ(0, FilterCount(*player));
}

TEST_F(UniPlayerTest, WithoutAWindowNothingIsConnected)
{
    auto player = MakePlayer(nullptr);
    ASSERT_EQ(S_OK, player->SetFileName(ToWideText(VideoFile("mpeg1.mpg")).c_str(), nullptr));
    // Without a window both renderers stay out, yet the decoder is in the graph, so the file
    // itself was loaded.
    EXPECT_FALSE(InGraph(*player, u"AudioRnd"));
    EXPECT_FALSE(InGraph(*player, u"VideoRnd"));
    EXPECT_TRUE(InGraph(*player, u"MS MPEG1 Decoder"));
    HWND window = nullptr;
    EXPECT_TRUE(FAILED(player->GetVideoWindowHandle(&window)));
}

TEST_F(UniPlayerTest, AFileThatCannotBeLoadedWritesTheLogLineAndLeavesThePlayerEmpty)
{
    auto player = MakePlayer(owner);
    HRESULT hr = player->SetFileName(ToWideText(VideoFile("noise.dat")).c_str(), nullptr);
    EXPECT_TRUE(FAILED(hr));
    bool logged = false;
    // The whole log is searched, as the position of the message among the other lines is not
    // fixed.
    for (int i = 0; i < player->GetLog().GetLineCount(); ++i)
        logged |= player->GetLog().GetLine(i) == "CDSLibUniPlayer::SetFileName Error: Can't Open input media...";
    EXPECT_TRUE(logged);
    EXPECT_EQ(0, FilterCount(*player));
}

// Frame-capture mode: the grabber's frames land in the player's buffer
// and the file is described.
TEST_F(UniPlayerTest, CaptureModeCopiesFramesAndDescribesTheFile)
{
    HRESULT hr = E_FAIL;
    CDSLibUniPlayer player(nullptr, &hr, nullptr, nullptr, nullptr, nullptr, true);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, player.SetFileName(ToWideText(VideoFile("xvid.avi")).c_str(), nullptr));
    IDSLibBaseControls* controls = ControlsOf(player);
    ASSERT_EQ(S_OK, controls->RemoveClock());
    ASSERT_TRUE(SUCCEEDED(controls->Run()));
    LONG code = 0;
    EXPECT_EQ(S_OK, controls->WaitForCompletion(&code, 10000));
    controls->Stop();
    std::vector<BYTE> frame = player.GetFrame();
    ASSERT_EQ(sizeof(BITMAPINFOHEADER) + 176u * 3 * 144, frame.size());
    EXPECT_EQ(176, player.GetVideoDescription().width);
    EXPECT_NEAR(25.0, player.GetVideoDescription().frameRate, 0.01);
    EXPECT_NEAR(2.0, player.GetVideoDescription().duration, 0.1);
    EXPECT_EQ(44100u, player.GetAudioDescription().samplesPerSec);
}

} // namespace

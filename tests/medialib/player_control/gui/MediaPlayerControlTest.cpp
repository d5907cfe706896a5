// The media player control in a test dialog under Xvfb, with sound into
// the null sink: it plays files through the segment-list player, and the
// real mouse and keyboard drive its buttons, seek bar and full screen.
#include "medialib/DSLibSourceType.h"
#include "medialib/player/DSGBatchPlayer.h"
#include "medialib/player/DSGDvdPlayer.h"
#include "medialib/player/DSGMediaPlayer.h"
#include "medialib/player/DSGMediaPlayerFileDropTarget.h"
#include "platform/com/Apartment.h"
#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"
#include "support/VideoFixtures.h"
#include "vrx/controls/VRXFileDragSource.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

constexpr LONGLONG kSecond = 10'000'000;
constexpr UINT kControlId = 1417;
constexpr int kWidth = 420, kHeight = 380;

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Each test gets a host window with a static control that the player subclasses. Input goes in as
// simulated mouse and keyboard events at screen positions, and pump or waitFor then lets the
// messages run. The player reports through OnEvent, which collects the events for the tests to
// look up by code.
class MediaPlayerControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in here skips the test body, but TearDown still runs, so it has to cope
        // with a null player and host.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_FALSE(VideoFile("").empty()) << "the video fixtures could not be made";
        UseProgramModules();
        RegisterWindowClass("MediaPlayerTestHost", &HostProc);
        host = CreateWindowEx(0, "MediaPlayerTestHost", "Reproductor", WS_POPUP | WS_CAPTION | WS_VISIBLE, 80, 60,
                              kWidth + 20, kHeight + 20, nullptr, 0, nullptr);
        ASSERT_NE(nullptr, host);
        // The player takes over this child by its id, so it must exist before SubclassDlgItem is
        // called.
        ASSERT_NE(nullptr, CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 10, 10, kWidth, kHeight, host,
                                          kControlId, nullptr));
        player = std::make_unique<CDSGMediaPlayer>();
        // The callback and its data are set before the window is attached, so that no event from
        // then on is missed.
        player->m_ownerCallback = &MediaPlayerControlTest::OnEvent;
        player->m_ownerData = this;
        ASSERT_TRUE(player->SubclassDlgItem(kControlId, CWnd::FromHandle(host)));
        // A simulated click lands on whatever is on the screen at that point, so the widget has to
        // be really visible before a test begins.
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(player->m_hWnd) && WxWidgetOf(player->m_hWnd)->IsShownOnScreen(); }));
        pump(100);
    }
    void TearDown() override
    {
        // Lets go of a mouse button that is still down, since the simulated mouse belongs to the
        // display and would carry the press into the next test.
        wxUIActionSimulator().MouseUp();
        // The order matters: the player goes before the window it is attached to, and both before
        // CoUninitialize, because COM objects must be released while COM is still initialised.
        player.reset();
        DestroyWindow(host);
        pump(50);
        CoUninitialize();
    }

    // Static because the player takes a plain function pointer; data is the fixture set as
    // m_ownerData. The event is copied, so nothing depends on the pointer after the return, and
    // the lock keeps the list whole if events come from another thread.
    static int OnEvent(void* data, MediaPlayerEvent* event)
    {
        auto* self = static_cast<MediaPlayerControlTest*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->events.push_back(*event);
        return 0;
    }
    // Returns copies in order of arrival, so front() is the first event of that code since the
    // last ClearEvents and back() the latest, and the caller needs no lock.
    std::vector<MediaPlayerEvent> Events(int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<MediaPlayerEvent> out;
        for (const MediaPlayerEvent& e : events)
            if (e.code == code)
                out.push_back(e);
        return out;
    }
    void ClearEvents()
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
    }

    // Gives a reference to the player's own button, so the state read from it is the current one.
    // The id must have a place in the style.
    const CollectionButton& Button(int id) { return *player->GetButtons()->GetButton(player->GetStyle().PlaceOf(id)); }
    // The simulator works in screen coordinates, while the layout's rectangles are relative to the
    // control.
    wxPoint Screen(int x, int y) { return WxWidgetOf(player->m_hWnd)->ClientToScreen(wxPoint(x, y)); }
    // Brings the host to the front, as a window above it would receive the click instead.
    void Raise()
    {
        wxGetTopLevelParent(WxWidgetOf(player->m_hWnd))->Raise();
        pump(40);
    }
    // A real click on the button, with the modifier held when given.
    void ClickButton(int id, int modifier = 0)
    {
        const Gdiplus::Rect& r = Button(id).rect;
        Raise();
        sim.MouseMove(Screen(r.X + r.Width / 2, r.Y + r.Height / 2));
        pump(40);
        // The key goes down before the click and comes up only after the click has been pumped, so
        // the control still finds it held when it handles the click.
        if (modifier)
            sim.KeyDown(modifier);
        sim.MouseClick();
        pump(60);
        if (modifier)
            sim.KeyUp(modifier);
        pump(40);
    }
    // Opens the fixture file and starts it with a real click on the play button, then waits up to
    // 6 seconds for the Playing state, which need not be there when the click returns.
    void OpenAndPlay(const char* file)
    {
        ASSERT_EQ(S_OK, player->OpenFile(VideoFile(file)));
        ClickButton(MPB_PLAY);
        ASSERT_TRUE(waitFor([&] { return player->GetPlayState() == CDSGMediaPlayer::Playing; }, 6000));
    }
    // Waits until playback reaches the position and gives false when the time runs out, so it also
    // proves that the position is moving.
    bool PositionPasses(LONGLONG position, int ms = 8000)
    {
        return waitFor([&] { return player->GetPosition() >= position; }, ms);
    }

    HWND host = nullptr;
    std::unique_ptr<CDSGMediaPlayer> player;
    wxUIActionSimulator sim;
    std::mutex mutex;
    std::vector<MediaPlayerEvent> events;
};

// With a deferred open, OpenFile only notes the path: there is no segment player, no duration and
// no state event. The first Play builds the player, and only then does the duration of about 2
// seconds appear.
TEST_F(MediaPlayerControlTest, DeferredOpenShowsTheTitleOnlyUntilPlayAndTheTimerMovesTheThumb)
{
    player->m_deferredOpen = 1;
    std::string path = VideoFile("xvid.avi");
    ASSERT_EQ(S_OK, player->OpenFile(path));
    EXPECT_EQ(path, player->GetTitleText());
    EXPECT_EQ(CDSGMediaPlayer::Stopped, player->GetPlayState());
    EXPECT_EQ(nullptr, player->GetSegmentPlayer());
    EXPECT_EQ(0, player->GetDuration());
    EXPECT_TRUE(Events(MediaPlayerEvent::PlayState).empty());
    int thumbAtStart = player->GetLayout().thumb.X;

    ClickButton(MPB_PLAY);
    ASSERT_TRUE(waitFor([&] { return player->GetPlayState() == CDSGMediaPlayer::Playing; }, 6000));
    ASSERT_NE(nullptr, player->GetSegmentPlayer());
    EXPECT_NEAR(2.0, double(player->GetDuration()) / kSecond, 0.2);
    // The value of a Started event is the index of the segment that begins, 0 for the only file
    // here.
    ASSERT_EQ(1u, Events(MediaPlayerEvent::Started).size());
    EXPECT_EQ(0, Events(MediaPlayerEvent::Started)[0].value);
    ASSERT_TRUE(PositionPasses(kSecond / 2));
    EXPECT_GT(player->GetLayout().thumb.X, thumbAtStart);
    EXPECT_FALSE(Events(MediaPlayerEvent::Position).empty());
    // To the end: stopped there by the timer.
    ASSERT_TRUE(waitFor([&] { return player->GetPlayState() == CDSGMediaPlayer::Stopped; }, 8000));
    // Stopping at the end leaves the position there instead of going back to 0.
    EXPECT_EQ(player->GetDuration(), player->GetPosition());
    // Play at the end starts again from 0.
    ClearEvents();
    ClickButton(MPB_PLAY);
    ASSERT_TRUE(waitFor([&] { return !Events(MediaPlayerEvent::Position).empty(); }, 4000));
    // The file lasts about 2 seconds, so a first position below 1 second can only come from a new
    // start, not from the old end.
    EXPECT_LT(Events(MediaPlayerEvent::Position).front().filePosition, kSecond);
}

// The rows run in this order on one player, and each action starts from the state the row before
// it left. Moving or removing a row changes what the later ones test. Before a file is opened all
// five buttons are enabled.
TEST_F(MediaPlayerControlTest, ButtonsFollowThePlayStates)
{
    struct Row {
        const char* name;
        std::function<void()> action;
        int state;
        bool play, pause, stop, previous, next;
    } rows[] = {
        {"no file", [] {}, CDSGMediaPlayer::NoFile, true, true, true, true, true},
        {"opened", [&] { player->OpenFile(VideoFile("xvid.avi")); }, CDSGMediaPlayer::Stopped, true, false, false,
         true, true},
        {"playing", [&] { player->Play(); }, CDSGMediaPlayer::Playing, false, true, true, false, false},
        {"paused", [&] { player->Pause(); }, CDSGMediaPlayer::Paused, true, false, true, true, true},
        {"stopped", [&] { player->Stop(); }, CDSGMediaPlayer::Stopped, true, false, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.action();
        EXPECT_EQ(row.state, player->GetPlayState());
        // Only Disabled counts as off; a button under the mouse is in the Hover state and still
        // usable.
        auto enabled = [&](int id) { return Button(id).state != CollectionButton::Disabled; };
        EXPECT_EQ(row.play, enabled(MPB_PLAY));
        EXPECT_EQ(row.pause, enabled(MPB_PAUSE));
        EXPECT_EQ(row.stop, enabled(MPB_STOP));
        EXPECT_EQ(row.previous, enabled(MPB_PREVIOUS));
        EXPECT_EQ(row.next, enabled(MPB_NEXT));
    }
    // In marker mode playing leaves the marker buttons usable.
    MediaPlayerStyle style = player->GetStyle();
    style.flags[MPF_MARKER_MODE] = 1;
    player->SetStyle(style, true);
    player->Play();
    // This is the button that the "playing" row above expects to be disabled; only the marker mode
    // makes the difference.
    EXPECT_NE(CollectionButton::Disabled, Button(MPB_PREVIOUS).state);
    // A second stop with no player changes nothing.
    CDSGMediaPlayer fresh;
    // Without a player Stop gives S_FALSE, which is still a success code, while Play and SeekTo
    // fail, each with its own error.
    EXPECT_EQ(S_FALSE, fresh.Stop());
    EXPECT_EQ(S_FALSE, fresh.Stop());
    EXPECT_EQ(E_POINTER, fresh.Play());
    EXPECT_EQ(E_UNEXPECTED, fresh.SeekTo(0));
}

// No markers have been set, so the reported range is the whole file, from 0 to the duration.
TEST_F(MediaPlayerControlTest, CtrlStopReportsBothMarkersAndKeepsPlaying)
{
    OpenAndPlay("mpeg1.mpg");
    ClearEvents();
    ClickButton(MPB_STOP, WXK_CONTROL);
    ASSERT_EQ(1u, Events(MediaPlayerEvent::StartMarker).size());
    ASSERT_EQ(1u, Events(MediaPlayerEvent::EndMarker).size());
    EXPECT_EQ(0, Events(MediaPlayerEvent::StartMarker)[0].filePosition);
    EXPECT_EQ(player->GetDuration(), Events(MediaPlayerEvent::EndMarker)[0].filePosition);
    EXPECT_EQ(CDSGMediaPlayer::Playing, player->GetPlayState());
    LONGLONG before = player->GetPosition();
    // The state alone could say Playing while the stream stands still, so the position has to
    // advance by another quarter of a second.
    EXPECT_TRUE(PositionPasses(before + kSecond / 4));
}

TEST_F(MediaPlayerControlTest, MarkersFromTheSeekBarAndAStartAfterTheEndMovesBoth)
{
    OpenAndPlay("xvid.avi");
    ClickButton(MPB_PAUSE);
    ASSERT_EQ(CDSGMediaPlayer::Paused, player->GetPlayState());
    const MediaPlayerLayout& layout = player->GetLayout();
    // Turns a fraction of the duration into the x where the thumb would stand and clicks there, so
    // the control has to find the way back from x to a position.
    auto clickBar = [&](double fraction) {
        int x = layout.ThumbCentre(LONGLONG(fraction * double(player->GetDuration())), player->GetDuration());
        Raise();
        sim.MouseMove(Screen(x, layout.seekBar.Y + layout.seekBar.Height / 2));
        pump(40);
        sim.MouseClick();
        pump(80);
    };
    clickBar(0.25);
    // One frame at 25 per second is 0.02 of a 2 second file, so 0.03 leaves room for the drop to a
    // whole frame and the rounding to a pixel.
    EXPECT_NEAR(0.25, double(player->GetPosition()) / double(player->GetDuration()), 0.03);
    ClickButton(MPB_NEXT, WXK_CONTROL);
    LONGLONG end = player->GetEndMarker();
    EXPECT_EQ(player->GetPosition(), end);
    ASSERT_EQ(1u, Events(MediaPlayerEvent::EndMarker).size());
    clickBar(0.75);
    // The end marker stands at about 0.25 and the new start at about 0.75. A start after the end
    // would make an empty range, so the end moves along, and a single BothMarkers event replaces
    // the StartMarker one.
    ClickButton(MPB_PREVIOUS, WXK_CONTROL);
    EXPECT_EQ(player->GetPosition(), player->GetStartMarker());
    EXPECT_EQ(player->GetStartMarker(), player->GetEndMarker());
    EXPECT_GT(player->GetStartMarker(), end);
    EXPECT_EQ(1u, Events(MediaPlayerEvent::BothMarkers).size());
    EXPECT_TRUE(Events(MediaPlayerEvent::StartMarker).empty());
    // Without Ctrl the buttons step one frame (25 fps) and seek there.
    LONGLONG at = player->GetPosition();
    ClickButton(MPB_NEXT);
    // The step is computed from the player's own frame rate, so the test holds for a file with
    // another rate too.
    EXPECT_EQ(at + MediaPlayerLayout::FrameDuration(player->GetSegmentPlayer()->FrameRate()), player->GetPosition());
}

// The two buttons share one place, and the visible one shows the present state: clicking the
// sound-on button mutes, clicking the muted button brings the sound back.
TEST_F(MediaPlayerControlTest, MuteAndUnmuteThroughThePair)
{
    // Muted and unmuted before any file: the unread volume becomes 0.
    ClickButton(MPB_SOUND_ON);
    EXPECT_TRUE(player->IsMuted());
    EXPECT_TRUE(Button(MPB_MUTED).visible);
    ClickButton(MPB_MUTED);
    EXPECT_FALSE(player->IsMuted());
    EXPECT_EQ(0, player->GetSavedVolume());

    OpenAndPlay("xvid.avi");
    IDSLibBaseAudioRenderer* audio = player->GetSegmentPlayer()->AudioRenderer();
    // Volumes are in hundredths of a decibel, with 0 as full volume and -10000 as silence. The
    // value -1200 is neither of them, so the test can tell that it was saved on muting and
    // restored afterwards.
    ASSERT_EQ(S_OK, audio->SetVolume(-1200));
    ClickButton(MPB_SOUND_ON);
    LONG volume = 0;
    audio->GetVolume(&volume);
    EXPECT_EQ(-10000, volume);
    EXPECT_EQ(-1200, player->GetSavedVolume());
    EXPECT_FALSE(Button(MPB_SOUND_ON).visible);
    ClickButton(MPB_MUTED);
    audio->GetVolume(&volume);
    EXPECT_EQ(-1200, volume);
    EXPECT_TRUE(Button(MPB_SOUND_ON).visible);
}

TEST_F(MediaPlayerControlTest, DraggingTheThumbSeeksWhereItIsReleased)
{
    OpenAndPlay("xvid.avi");
    ClickButton(MPB_PAUSE);
    // Puts the thumb at the left end, so that the drag below runs to the right; the loop does
    // nothing if it starts beyond its target.
    player->SeekTo(0);
    const MediaPlayerLayout& layout = player->GetLayout();
    Raise();
    // The start and target are taken as numbers before the drag, because layout refers to the
    // player's own layout and the thumb in it moves along.
    int y = layout.thumb.Y + layout.thumb.Height / 2;
    int from = layout.thumb.X + layout.thumb.Width / 2;
    int to = layout.ThumbCentre(player->GetDuration() / 2, player->GetDuration());
    sim.MouseMove(Screen(from, y));
    pump(40);
    sim.MouseDown();
    pump(40);
    // Steps of 12 pixels give the control a series of moves as from a hand. The last step may fall
    // short of the target, so a move to the exact x follows the loop.
    for (int x = from; x <= to; x += 12) {
        sim.MouseMove(Screen(x, y));
        pump(20);
    }
    sim.MouseMove(Screen(to, y));
    pump(40);
    sim.MouseUp();
    pump(80);
    EXPECT_NEAR(0.5, double(player->GetPosition()) / double(player->GetDuration()), 0.03);
    // A capture left behind would keep sending all mouse input to the control, and the click on
    // play below would go astray.
    EXPECT_EQ(nullptr, wxWindow::GetCapture());
    // Playing goes on from there.
    LONGLONG dragged = player->GetPosition();
    ClearEvents();
    ClickButton(MPB_PLAY);
    ASSERT_TRUE(waitFor([&] { return !Events(MediaPlayerEvent::Position).empty(); }, 4000));
    // Playback may begin slightly before the point of release, so a tenth of a second is allowed.
    EXPECT_GE(Events(MediaPlayerEvent::Position).front().filePosition, dragged - kSecond / 10);
}

TEST_F(MediaPlayerControlTest, ThePausedPictureSavesAsA160By120Png)
{
    TempDir dir;
    MediaPlayerStyle style = player->GetStyle();
    // The default style hides the snapshot button, so the flag has to be set before ClickButton
    // can hit it.
    style.flags[MPF_SNAPSHOT] = 1;
    style.snapshotPath = dir.file("shot.png");
    player->SetStyle(style, true);
    OpenAndPlay("xvid.avi");
    ASSERT_TRUE(PositionPasses(kSecond / 2));
    // While playing, SaveSnapshot declines with S_FALSE. The button works nevertheless, because it
    // pauses the player first.
    EXPECT_EQ(S_FALSE, player->SaveSnapshot(dir.file("playing.png")));
    ClickButton(MPB_SNAPSHOT);
    EXPECT_EQ(CDSGMediaPlayer::Paused, player->GetPlayState());
    ASSERT_TRUE(std::filesystem::exists(style.snapshotPath));
    // These ffprobe options print the bare values, one to a line, in the order codec, width,
    // height.
    EXPECT_EQ("png\n160\n120\n", CommandOutput("ffprobe -v error -show_entries stream=codec_name,width,height "
                                                "-of default=nw=1:nk=1 '" + style.snapshotPath + "'"));
}

TEST_F(MediaPlayerControlTest, DoubleClickEntersFullScreenAndEscapeLeavesIt)
{
    OpenAndPlay("xvid.avi");
    ClickButton(MPB_PAUSE);
    const Gdiplus::Rect& picture = player->GetLayout().picture;
    Raise();
    sim.MouseMove(Screen(picture.X + picture.Width / 2, picture.Y + picture.Height / 2));
    pump(40);
    sim.MouseDblClick();
    ASSERT_TRUE(waitFor([&] { return player->IsFullScreen(); }, 4000));
    // The full-screen window gets time to settle and take the keyboard focus, as the simulated key
    // goes to the focused window.
    pump(200);
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(waitFor([&] { return !player->IsFullScreen(); }, 4000));
}

TEST_F(MediaPlayerControlTest, ADroppedFileOpensAndForeignOrExtensionlessDragsAreRefused)
{
    TempDir dir;
    std::filesystem::copy_file(VideoFile("xvid.avi"), dir.file("noextension"));
    CVRXFileDragSource drag;
    // Builds a drag object for one path. With extra set, three bytes of additional data travel
    // along, and that alone makes the target refuse a file it could otherwise open.
    auto data = [&](const std::string& path, bool extra) {
        BYTE bytes[] = {1, 2, 3};
        COleDataSource source = drag.MakeData({path}, extra ? bytes : nullptr, extra ? 3 : 0);
        COleDataObject object;
        for (const auto& [format, content] : source.Items())
            object.SetData(format, content);
        return object;
    };
    CDSGMediaPlayerFileDropTarget* target = player->GetDropTarget();
    ASSERT_NE(nullptr, target);
    COleDataObject own = data(VideoFile("xvid.avi"), true);
    EXPECT_EQ(DROPEFFECT_NONE, target->OnDragEnter(player.get(), &own, 0, POINT{5, 5}));
    COleDataObject bare = data(dir.file("noextension"), false);
    EXPECT_EQ(DROPEFFECT_NONE, target->OnDragEnter(player.get(), &bare, 0, POINT{5, 5}));
    // OnDrop is called although OnDragEnter refused, so it has to check the data itself and leave
    // the player without a file.
    EXPECT_FALSE(target->OnDrop(player.get(), &bare, DROPEFFECT_MOVE, POINT{5, 5}));
    EXPECT_EQ(CDSGMediaPlayer::NoFile, player->GetPlayState());

    COleDataObject file = data(VideoFile("mpeg1.mpg"), false);
    ASSERT_EQ(DROPEFFECT_MOVE, target->OnDragEnter(player.get(), &file, 0, POINT{5, 5}));
    EXPECT_TRUE(target->OnDrop(player.get(), &file, DROPEFFECT_MOVE, POINT{5, 5}));
    // Waits for the opened state instead of expecting it at the moment OnDrop returns.
    ASSERT_TRUE(waitFor([&] { return player->GetPlayState() == CDSGMediaPlayer::Stopped; }));
    EXPECT_EQ(VideoFile("mpeg1.mpg"), player->GetTitleText());
    EXPECT_GT(player->GetDuration(), kSecond);
}

TEST_F(MediaPlayerControlTest, ATwoFileListAdvancesWithEventTwoAndTheVideoAreaOffShrinksTheWindow)
{
    ASSERT_EQ(S_OK, player->OpenList({MediaPlayerItem{VideoFile("xvid.avi")}, MediaPlayerItem{VideoFile("mpeg1.mpg")}}));
    // No segment is current before playing: the picture stays 4 : 3.
    EXPECT_EQ(-1, player->GetSegmentPlayer()->GetCurrentSegmentIndex());
    EXPECT_NEAR(4.0 / 3.0, double(player->GetLayout().picture.Width) / player->GetLayout().picture.Height, 0.02);
    ASSERT_EQ(S_OK, player->Play());
    // The second Started event comes only when the first file has played through, so the limit has
    // to cover its whole length.
    ASSERT_TRUE(waitFor([&] { return Events(MediaPlayerEvent::Started).size() >= 2; }, 10000));
    EXPECT_EQ(1, Events(MediaPlayerEvent::Started).back().value);
    // The picture takes the second file's proportions.
    SIZE video{0, 0};
    ASSERT_TRUE(player->GetSegmentPlayer()->VideoSize(&video));
    // The layout may follow the new segment a little later, so the proportions are polled; 0.02
    // allows for sides in whole pixels.
    EXPECT_TRUE(waitFor([&] {
        const Gdiplus::Rect& p = player->GetLayout().picture;
        return std::abs(double(p.Width) / p.Height - double(video.cx) / video.cy) < 0.02;
    }));

    MediaPlayerStyle style = player->GetStyle();
    style.flags[MPF_VIDEO] = 0;
    player->SetStyle(style, true);
    RECT client;
    ASSERT_TRUE(waitFor([&] {
        player->GetClientRect(&client);
        // The window ends exactly where the button row ends. The rectangle is read anew on each
        // try, as the resize may take a few messages.
        return client.bottom == player->GetLayout().buttonRow.Y + player->GetLayout().buttonRow.Height;
    }));
    EXPECT_LT(client.bottom, 100);
}

} // namespace

namespace {

TEST_F(MediaPlayerControlTest, APlayingFileLooksFinished)
{
    OpenAndPlay("xvid.avi");
    ASSERT_TRUE(PositionPasses(kSecond));
    ClickButton(MPB_PAUSE);
    const Gdiplus::Rect& picture = player->GetLayout().picture;
    wxImage shot = ScreenShotOfClient(player->m_hWnd, kWidth, kHeight, artifactPath("media-player-file.png"),
                                      [&](const wxImage& image) {
                                          int x = picture.X + picture.Width / 2, y = picture.Y + picture.Height / 2;
                                          // The screenshot counts as ready once the middle of the
                                          // picture is clearly not black, that is, its three
                                          // channels add up to more than 60.
                                          return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 60;
                                      });
    ASSERT_TRUE(shot.IsOk());
    // The title line is black with white text somewhere in its middle.
    EXPECT_EQ(0, shot.GetRed(2, 2) + shot.GetGreen(2, 2) + shot.GetBlue(2, 2));
    int white = 0;
    for (int x = 0; x < kWidth; ++x)
        white += shot.GetRed(x, 9) > 200 && shot.GetGreen(x, 9) > 200;
    EXPECT_GT(white, 3);
}

} // namespace

namespace {

// The title and chapter or track texts, the picture and the time in the
// status line: what a finished control shows while it plays.
bool ShowsPicture(const wxImage& image, const Gdiplus::Rect& picture)
{
    // Samples every sixth pixel and stays 4 pixels inside the edges, so that a border or a
    // neighbouring part does not count as picture.
    int lit = 0;
    for (int y = picture.Y + 4; y < picture.Y + picture.Height - 4; y += 6)
        for (int x = picture.X + 4; x < picture.X + picture.Width - 4; x += 6)
            lit += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 90;
    // A picture of 288 x 216 has 47 x 35 = 1645 sample points, so 20 is a low bar: it tells a
    // picture from a black area and says nothing about its content.
    return lit > 20;
}

TEST_F(MediaPlayerControlTest, ACdTrackPlaysItsPictureOfTheSoundAfterADeferredOpen)
{
    ASSERT_FALSE(DiscFile("disc.cue").empty()) << "the disc fixtures could not be made";
    player->m_deferredOpen = 1;
    // The kind of disc is set before OpenDiscItem, which here gets a cue file to be opened as an
    // audio CD.
    player->m_discSourceKind = SOURCETYPE_AudioCD;
    ASSERT_EQ(S_OK, player->OpenDiscItem(1, DiscFile("disc.cue"), 0));
    // The item index counts from 0 and the title from 1, so item 1 is track 2. The title is there
    // before any disc player exists.
    EXPECT_EQ("Pista: 2", player->GetTitleText());
    EXPECT_EQ(CDSGMediaPlayer::Stopped, player->GetPlayState());
    EXPECT_EQ(nullptr, player->GetDiscPlayer());
    ClickButton(MPB_PLAY);
    ASSERT_TRUE(waitFor([&] { return player->GetPlayState() == CDSGMediaPlayer::Playing; }, 8000));
    ASSERT_NE(nullptr, player->GetDiscPlayer());
    EXPECT_EQ("Pista: 2", player->GetTitleText());
    EXPECT_EQ(3 * kSecond, player->GetDuration()); // the track's own length
    int thumbAtStart = player->GetLayout().thumb.X;
    ASSERT_TRUE(PositionPasses(kSecond));
    EXPECT_GT(player->GetLayout().thumb.X, thumbAtStart);
    // The position counts from the start of the track, not of the disc, so it stays below the
    // track's 3 seconds.
    EXPECT_LT(player->GetPosition(), 3 * kSecond);
    // The visualisation's 320 x 240 picture keeps its proportions.
    const Gdiplus::Rect& picture = player->GetLayout().picture;
    EXPECT_NEAR(4.0 / 3.0, double(picture.Width) / picture.Height, 0.02);
    wxImage shot = ScreenShotOfClient(player->m_hWnd, kWidth, kHeight, artifactPath("media-player-cd.png"),
                                      [&](const wxImage& image) { return ShowsPicture(image, picture); });
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(ShowsPicture(shot, picture));
    ASSERT_TRUE(waitFor([&] { return player->GetPlayState() == CDSGMediaPlayer::Stopped; }, 8000));
    EXPECT_EQ(3 * kSecond, player->GetPosition());
}

TEST_F(MediaPlayerControlTest, ADvdChapterPlaysAndTakesTheOtherAudioStream)
{
    ASSERT_FALSE(DiscFile("dvd").empty()) << "the disc fixtures could not be made";
    // Here the open is not deferred, so the duration is known before play. Item 1 is again the
    // second one, chapter 2 of title 1.
    ASSERT_EQ(S_OK, player->OpenDiscItem(1, DiscFile("dvd"), 0));
    EXPECT_EQ("Título: 1 Capítulo: 2", player->GetTitleText());
    EXPECT_EQ(CDSGMediaPlayer::Stopped, player->GetPlayState());
    ASSERT_GT(player->GetDuration(), 0);
    ClickButton(MPB_PLAY);
    ASSERT_TRUE(waitFor([&] { return player->GetPlayState() == CDSGMediaPlayer::Playing; }, 6000));
    ASSERT_TRUE(PositionPasses(kSecond / 2));
    // The stream is changed while playing: the state must stay Playing, the track at index 1 must
    // report itself as selected with this id, and the position must go on from where it was.
    ASSERT_EQ(S_OK, player->SelectAudioStream(0xC1));
    EXPECT_EQ(CDSGMediaPlayer::Playing, player->GetPlayState());
    bool selected = false;
    DvdAudioStreamInfo info{};
    ASSERT_EQ(S_OK, player->GetDiscPlayer()->GetAudioTrackInfo(1, &selected, &info));
    EXPECT_TRUE(selected);
    EXPECT_EQ(0xC1, info.streamId);
    LONGLONG resumed = player->GetPosition();
    ASSERT_TRUE(PositionPasses(resumed + kSecond / 4));
    const Gdiplus::Rect& picture = player->GetLayout().picture;
    wxImage shot = ScreenShotOfClient(player->m_hWnd, kWidth, kHeight, artifactPath("media-player-dvd.png"),
                                      [&](const wxImage& image) { return ShowsPicture(image, picture); });
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(ShowsPicture(shot, picture));
    // A file opened afterwards leaves the disc player.
    ASSERT_EQ(S_OK, player->OpenFile(VideoFile("xvid.avi")));
    // Only one kind of player is held at a time, so opening a file has to drop the one for the
    // disc.
    EXPECT_EQ(nullptr, player->GetDiscPlayer());
}

} // namespace

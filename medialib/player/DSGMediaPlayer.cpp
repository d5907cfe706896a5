/*
 * Drives one of two players, a segment list for files or a disc player, behind a common interface,
 * and keeps the play state, position, volume and markers of the control. Opening either loads at
 * once or, in deferred mode, only stores the path and item until Play loads them. Play starts a
 * timer whose ticks read the position, detect the end, raise events to the owner's callback and
 * redraw. State changes go mostly through SetPlayState, which also updates the buttons. Segment
 * changes reported by the player raise their event directly but post the redraw to the UI
 * dispatcher.
 */
#include "medialib/player/DSGMediaPlayer.h"

#include "medialib/DSLibSourceType.h"
#include "medialib/player/DSGBatchPlayer.h"
#include "medialib/player/DSGDvdPlayer.h"
#include "medialib/player/DSGMediaPlayerFileDropTarget.h"
#include "medialib/player/DSGMediaPlayerResources.h"
#include "platform/gdiplus/ImageFile.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/StringTable.h"
#include "platform/win/WideText.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = ".\\DSGMediaPlayer.cpp";
// Lower end of the volume range that Unmute accepts, -10000 to 0; set while the control is muted.
constexpr LONG kSilent = -10000;
constexpr int kSnapshotWidth = 160;
constexpr int kSnapshotHeight = 120;
// A painted window that takes the renderer's window as its child.
constexpr int kNone = 0xFFFF;
constexpr DWORD kVideoWindowStyle = WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_BLACKRECT;

// The picture of a 32-bit DIB (bottom-up unless its height is negative)
// scaled by dropping or repeating pixels into the size, opaque.
std::unique_ptr<Gdiplus::Bitmap> ScaledPicture(const std::vector<LONG>& dib, int width, int height)
{
    BITMAPINFOHEADER header{};
    std::memcpy(&header, dib.data(), sizeof(header));
    int sourceWidth = header.biWidth, sourceHeight = std::abs(header.biHeight);
    // Rows of 32-bit pixels need no padding: 320 by 240 takes the 40-byte header plus 307200
    // bytes.
    std::size_t needed = sizeof(header) + std::size_t(sourceWidth) * sourceHeight * 4;
    if (header.biBitCount != 32 || sourceWidth <= 0 || sourceHeight <= 0 || dib.size() * sizeof(LONG) < needed)
        return nullptr;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const BYTE*>(dib.data()) +
                                                                sizeof(header));
    auto picture = std::make_unique<Gdiplus::Bitmap>(width, height);
    for (int y = 0; y < height; ++y) {
        // Shrinking 240 rows to 120, y = 10 reads picture row 20; in a bottom-up DIB that is
        // stored row 239 - 20 = 219.
        int row = y * sourceHeight / height;
        if (header.biHeight > 0)
            row = sourceHeight - 1 - row;
        for (int x = 0; x < width; ++x)
            picture->SetPixel(x, y, 0xFF000000u | pixels[std::size_t(row) * sourceWidth + x * sourceWidth / width]);
    }
    return picture;
}

} // namespace

CDSGMediaPlayer::CDSGMediaPlayer()
{
    RegisterMediaPlayerResources();
}

CDSGMediaPlayer::~CDSGMediaPlayer()
{
    // Posted redraws hold a raw pointer to this control, so they are cancelled before anything is
    // torn down.
    m_uiCalls.Cancel();
    if (m_hWnd)
        KillTimer(kPositionTimer);
    // A volume of 1 means none was ever read. Otherwise the volume found at the first open is put
    // back, undoing a mute or a changed level while the renderer still exists.
    if (IDSGPlayer* player = ActivePlayer(); player && m_volume != 1 && player->AudioRenderer())
        player->AudioRenderer()->SetVolume(m_volume);
    m_buttons.reset();
    // The players go before the video window, because they were given it as the owner of their
    // picture.
    m_segmentPlayer.reset();
    m_discPlayer.reset();
    m_dropTarget.reset();
    m_videoWindow.DestroyWindow();
    if (m_blackBrush)
        DeleteObject(m_blackBrush);
}

void CDSGMediaPlayer::PreSubclassWindow()
{
    // WS_CLIPCHILDREN keeps the control's own painting off the child video window; SS_NOTIFY lets
    // a static control receive the mouse.
    ModifyStyle(0, WS_CLIPCHILDREN | SS_NOTIFY);
    m_toolTip.Create(m_hWnd);
    m_toolTip.Activate(TRUE);
    RECT client;
    GetClientRect(&client);
    m_videoWindow.Create("Static", "", kVideoWindowStyle, client, this, kVideoWindowId);
    m_blackBrush = CreateSolidBrush(RGB(0, 0, 0));
    // Comes before SetPlayState, whose button update does nothing while there are no buttons.
    BuildButtonsAndImages();
    Layout();
    SetPlayState(NoFile);
    m_dropTarget = std::make_unique<CDSGMediaPlayerFileDropTarget>(this, m_acceptedExtensions);
}

void CDSGMediaPlayer::SetStyle(const MediaPlayerStyle& style, bool redraw)
{
    m_style = style;
    // Without a window the style is only stored; PreSubclassWindow builds the buttons later.
    if (!m_hWnd)
        return;
    BuildButtonsAndImages();
    if (redraw)
        Redraw();
}

void CDSGMediaPlayer::SetTitleText(const std::string& text, bool updateNow)
{
    m_title = text;
    Redraw(updateNow);
}

IDSGPlayer* CDSGMediaPlayer::ActivePlayer() const
{
    // OpenList drops the disc player and OpenDiscItemNow drops the segment player, so the order of
    // the tests matters little. The result is null until something has been opened.
    if (m_segmentPlayer)
        return m_segmentPlayer.get();
    return m_discPlayer.get();
}

bool CDSGMediaPlayer::IsFullScreen()
{
    IDSGPlayer* player = ActivePlayer();
    BOOL on = FALSE;
    if (!player || !player->VideoRenderer())
        return false;
    HRESULT hr = player->VideoRenderer()->IsFullScreen(&on);
    // A renderer that cannot answer counts as not full screen.
    if (FAILED(hr)) {
        ReportError(theTrace, kSource, 2710, hr);
        return false;
    }
    return on != FALSE;
}

HRESULT CDSGMediaPlayer::OpenFile(const std::string& path)
{
    // Cancels whatever an earlier deferred open left waiting; -1 tells Play that the pending path
    // is a file and not a disc item.
    m_pendingDiscItem = -1;
    m_deferredLoaded = 0;
    m_pendingPath.clear();
    SetTitleText(path, false);
    if (!m_deferredOpen) {
        std::vector<MediaPlayerItem> items;
        if (!path.empty())
            items.push_back(MediaPlayerItem{path});
        return OpenList(items);
    }
    Stop();
    m_duration = 0;
    m_pendingPath = path;
    // Must follow Stop(), which sets Stopped itself. It is stored directly, so going to NoFile
    // raises no PlayState event; the buttons and the picture are therefore refreshed by hand
    // below.
    m_playState = path.empty() ? NoFile : Stopped;
    if (m_discPlayer)
        m_discPlayer->OpenSource(nullptr);
    else if (m_segmentPlayer)
        m_segmentPlayer->ClearSegments();
    UpdateButtons();
    Redraw();
    return S_OK;
}

HRESULT CDSGMediaPlayer::OpenList(const std::vector<MediaPlayerItem>& items)
{
    // Dropped first, so that the Stop() calls below act on the segment player.
    m_discPlayer.reset();
    StopTimer();
    m_items = items;
    if (items.empty()) {
        Stop();
        if (m_segmentPlayer)
            m_segmentPlayer->ClearSegments();
        m_duration = 0;
        Redraw();
        return S_OK;
    }
    // The segment player is created for the first non-empty list and reused for later ones,
    // emptied each time, until a disc item replaces it.
    if (!m_segmentPlayer) {
        LONG leftTop[2] = {0, 0}, size[2] = {m_layout.picture.Width, m_layout.picture.Height};
        m_segmentPlayer = std::make_unique<CDSGBatchPlayer>(this, m_videoWindow.m_hWnd, leftTop, size);
    }
    Stop();
    m_segmentPlayer->ClearSegments();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        MediaPlayerItem& item = m_items[i];
        LONGLONG start = item.start, stop = item.stop;
        WideString path = ToWideText(item.path);
        // An unknown start or stop is passed as null. GetSegment then reads back the times the
        // player settled on, and these replace the item's own.
        HRESULT hr = m_segmentPlayer->AddSegment(item.start.IsKnown() ? &start : nullptr,
                                                 item.stop.IsKnown() ? &stop : nullptr, path.c_str(), nullptr);
        if (FAILED(hr)) {
            // Keeps the items in step with the segments added so far: if the third item fails, i
            // is 2 and two items remain.
            m_items.resize(i);
            Redraw();
            return ReportError(theTrace, kSource, 1210, hr);
        }
        m_segmentPlayer->GetSegment(int(i), &start, &stop, nullptr);
        item.start = start;
        item.stop = stop;
    }
    m_segmentPlayer->Controls()->SetCurrentPosition(0);
    // Read only once the whole list is in, since segment changes look up their description by
    // index.
    m_segmentPlayer->ReadVideoDescriptions();
    LONGLONG total = 0;
    m_segmentPlayer->GetTotalDuration(&total);
    m_duration = total;
    ReadVolume();
    m_segmentPlayer->SetFullScreen(FALSE, m_hWnd);
    Redraw();
    return S_OK;
}

HRESULT CDSGMediaPlayer::OpenDiscItem(int chapter, const std::string& path, int title)
{
    m_discItemKind = 1;
    m_deferredLoaded = 0;
    // The title goes in the high 16 bits and the chapter in the low 16: title 1 and chapter 2 give
    // 0x00010002. A value of -1 is masked to 0xFFFF, which means none.
    int item = ((title & kNone) << 16) | (chapter & kNone);
    if (!m_deferredOpen) {
        HRESULT hr = OpenDiscItemNow(path, item);
        return FAILED(hr) ? ReportError(theTrace, kSource, 1330, hr) : S_OK;
    }
    Stop();
    m_duration = 0;
    m_pendingPath = path;
    // Play recognises a waiting disc item by this value and opens it with the pending path.
    m_pendingDiscItem = item;
    m_playState = Stopped;
    UpdateButtons();
    SetTitleText(DiscItemTitle(item), false);
    return S_OK;
}

std::string CDSGMediaPlayer::DiscItemTitle(int item) const
{
    // Titles and chapters count from 0 and are shown from 1. On an audio CD the chapter half holds
    // the track, so chapter 4 is shown as track 5.
    int title = (item >> 16) & kNone, chapter = item & kNone;
    char text[160];
    if (m_discSourceKind == SOURCETYPE_AudioCD && chapter != kNone)
        std::snprintf(text, sizeof text, LoadStringResource(IDS_MEDIAPLAYER_TRACK).c_str(), chapter + 1);
    else if (m_discSourceKind == SOURCETYPE_AudioCD)
        return LoadStringResource(IDS_MEDIAPLAYER_AUDIO_CD);
    else if (chapter != kNone)
        std::snprintf(text, sizeof text, LoadStringResource(IDS_MEDIAPLAYER_TITLE_CHAPTER).c_str(), title + 1,
                      chapter + 1);
    else
        std::snprintf(text, sizeof text, LoadStringResource(IDS_MEDIAPLAYER_TITLE).c_str(), title + 1);
    return text;
}

HRESULT CDSGMediaPlayer::OpenDiscItemNow(const std::string& path, int item)
{
    // Both players are dropped, so every disc item starts with a new disc player, even on the same
    // disc.
    m_segmentPlayer.reset();
    m_discPlayer.reset();
    StopTimer();
    if (path.empty()) {
        Stop();
        m_duration = 0;
        SetTitleText("", true);
        m_openedDiscItem = -1;
        return E_FAIL;
    }
    // Asks for an immediate update, so that the text can show while the calls below keep this
    // thread busy.
    SetTitleText(LoadStringResource(IDS_MEDIAPLAYER_LOADING), true);
    m_discPlayer = std::make_unique<CDSGDvdPlayer>();
    HRESULT hr = m_discPlayer->SupportsItemKind(m_discItemKind);
    if (FAILED(hr))
        return ReportError(theTrace, kSource, 1610, hr);
    WideString wide = ToWideText(path);
    if (FAILED(hr = m_discPlayer->OpenSource(wide.c_str())))
        return ReportError(theTrace, kSource, 1620, hr);
    LONG leftTop[2] = {0, 0}, size[2] = {m_layout.picture.Width, m_layout.picture.Height};
    m_discPlayer->AttachVideoWindow(m_videoWindow.m_hWnd, leftTop, size);
    // Remembers the picture area for which the renderer's window was placed.
    m_appliedPicture = m_layout.picture;
    m_discPlayer->RefreshVideoInfo();
    Stop();
    SetTitleText(DiscItemTitle(item), false);
    if (FAILED(hr = ChooseDiscItem(item)))
        return ReportError(theTrace, kSource, 1680, hr);
    m_discPlayer->SetPosition(0);
    // The description read above dates from before the title was chosen; the chosen one can have
    // other proportions and another frame rate.
    m_discPlayer->RefreshVideoInfo();
    // Pauses the player directly and not through Pause(), so the control's own state stays at the
    // Stopped that Stop() set.
    m_discPlayer->Pause();
    LONGLONG duration = 0;
    m_discPlayer->GetPosition(nullptr, &duration);
    m_duration = duration;
    ReadVolume();
    if (m_discPlayer->VideoRenderer())
        m_discPlayer->VideoRenderer()->SetFullScreen(FALSE, m_hWnd);
    m_items.clear();
    Redraw();
    return S_OK;
}

// The title, then the chapter of that title, then apply; the audio stream
// chosen before is chosen again.
HRESULT CDSGMediaPlayer::ChooseDiscItem(int item)
{
    m_openedDiscItem = item;
    int title = (item >> 16) & kNone, chapter = item & kNone;
    HRESULT hr = S_OK;
    // With title 0xFFFF neither selection is made, and with chapter 0xFFFF only the title is
    // selected; Apply is called in both cases.
    if (title != kNone && FAILED(hr = m_discPlayer->SelectTitle(title)))
        return hr;
    if (title != kNone && chapter != kNone && FAILED(hr = m_discPlayer->SelectChapter(title, chapter)))
        return hr;
    if (FAILED(hr = m_discPlayer->Apply()))
        return hr;
    // The result is ignored: a missing audio stream does not fail the open.
    if (m_audioStream != -1)
        SelectAudioStream(m_audioStream);
    return S_OK;
}

HRESULT CDSGMediaPlayer::SelectAudioStream(int streamId)
{
    // Stored before the player is tested, so a choice made with no disc open takes effect in the
    // next ChooseDiscItem.
    m_audioStream = streamId;
    if (!m_discPlayer)
        return E_POINTER;
    int count = 0;
    HRESULT hr = m_discPlayer->GetAudioTrackCount(&count);
    if (FAILED(hr))
        return ReportError(theTrace, kSource, 1910, hr);
    if (count < 2)
        return S_OK;
    // Stays 0 when no track has the wanted stream id, which selects the first track.
    int index = 0;
    for (int i = 0; i < count; ++i) {
        DvdAudioStreamInfo info{};
        bool selected = false;
        if (SUCCEEDED(m_discPlayer->GetAudioTrackInfo(i, &selected, &info)) && int(info.streamId) == streamId) {
            index = i;
            break;
        }
    }
    // State and position are taken before the switch and restored after it. When neither playing
    // nor paused there is nothing to restore.
    int state = m_playState;
    LONGLONG position = 0;
    if (state == Playing || state == Paused)
        m_discPlayer->GetPosition(&position, nullptr);
    if (FAILED(m_discPlayer->SelectAudioTrack(index, 1)) || (state != Playing && state != Paused))
        return S_OK;
    m_discPlayer->SetPosition(position);
    return state == Playing ? Play() : Pause();
}

void CDSGMediaPlayer::ReadVolume()
{
    IDSGPlayer* player = ActivePlayer();
    // Only the first successful read counts, as 1 marks a volume not yet read. Later opens keep
    // the level in m_savedVolume, and the destructor can restore the original from m_volume.
    if (m_volume != 1 || !player || !player->AudioRenderer())
        return;
    LONG volume = 1;
    if (SUCCEEDED(player->AudioRenderer()->GetVolume(&volume))) {
        m_volume = volume;
        m_savedVolume = volume;
    }
}

HRESULT CDSGMediaPlayer::Play()
{
    // The first Play after a deferred open does the loading. The flag set at the end lets a later
    // Play from Stopped use the loaded player instead of opening again; OpenFile and OpenDiscItem
    // clear it.
    if (m_deferredOpen && m_playState == Stopped && !m_deferredLoaded) {
        HRESULT hr = S_OK;
        if (m_pendingDiscItem != -1)
            hr = m_pendingPath.empty() ? E_FAIL : OpenDiscItemNow(m_pendingPath, m_pendingDiscItem);
        else if (!m_pendingPath.empty())
            hr = OpenList({MediaPlayerItem{m_pendingPath}});
        if (FAILED(hr))
            return ReportError(theTrace, kSource, 1480, hr);
        m_deferredLoaded = 1;
    }
    IDSGPlayer* player = ActivePlayer();
    if (!player)
        return E_POINTER;
    // If the position cannot be read and both stay 0, the test below takes this for the end and
    // seeks to the start.
    LONGLONG position = 0, duration = 0;
    player->PlayerPosition(&position, &duration);
    m_endMarker = duration;
    // The player may stop a frame short of the end the timer saw.
    if (position >= duration || (m_duration > 0 && m_position >= m_duration)) {
        player->PlayerSeek(0);
        m_position = 0;
    }
    HRESULT hr = player->PlayerRun();
    if (FAILED(hr))
        return ReportError(theTrace, kSource, 1520, hr);
    // Applied on each start, because a newly created player knows nothing of the control's mute or
    // saved level.
    if (player->AudioRenderer())
        player->AudioRenderer()->SetVolume(m_muted ? kSilent : m_savedVolume);
    // Set only after the player runs. A segment change arriving during PlayerRun from a stop or
    // pause still sees the old state and raises no Started, so that event comes from here.
    SetPlayState(Playing);
    int segment = 0;
    player->PlayerPlace(&segment, nullptr, nullptr);
    Raise(MediaPlayerEvent::Started, segment);
    StartTimer();
    return S_OK;
}

HRESULT CDSGMediaPlayer::Pause()
{
    StopTimer();
    IDSGPlayer* player = ActivePlayer();
    if (!player)
        return E_POINTER;
    player->PlayerPause();
    SetPlayState(Paused);
    return S_OK;
}

HRESULT CDSGMediaPlayer::Stop()
{
    StopTimer();
    IDSGPlayer* player = ActivePlayer();
    // With no player the state and position are left alone and no event is raised; the open
    // methods call Stop() without checking first.
    if (!player)
        return S_FALSE;
    player->PlayerStop();
    // Matches the player, whose PlayerStop also rewinds to 0.
    m_position = 0;
    SetPlayState(Stopped);
    RaisePlace(MediaPlayerEvent::Position);
    return S_OK;
}

HRESULT CDSGMediaPlayer::SeekTo(LONGLONG position)
{
    IDSGPlayer* player = ActivePlayer();
    // Leaves m_position alone; a caller that wants it to follow sets it after success, as
    // StepFrame does.
    return player ? player->PlayerSeek(position) : E_UNEXPECTED;
}

void CDSGMediaPlayer::SetPlayState(int state)
{
    if (state < NoFile || state > Stopped) {
        Redraw();
        return;
    }
    // The exchange swaps and reads the old state in one step, so the event is raised only on a
    // real change even if two threads set the state.
    int previous = m_playState.exchange(state);
    if (previous != state)
        Raise(MediaPlayerEvent::PlayState, state);
    UpdateButtons();
    Redraw();
}

// Play, pause, stop and the frame buttons by play state; in marker mode
// playing leaves the frame buttons as they are.
void CDSGMediaPlayer::UpdateButtons()
{
    if (!m_buttons)
        return;
    int state = m_playState;
    auto enable = [this](int id, bool enabled) {
        // A negative place means the style has no such button.
        if (int place = m_style.PlaceOf(id); place >= 0)
            m_buttons->SetEnabled(enabled, place);
    };
    // While playing, pause and stop are enabled; while paused, play and stop; when stopped, only
    // play. With no file all three are enabled.
    enable(MPB_PLAY, state != Playing);
    enable(MPB_PAUSE, state == NoFile || state == Playing);
    enable(MPB_STOP, state != Stopped);
    if (state != Playing || !m_style.Flag(MPF_MARKER_MODE)) {
        enable(MPB_PREVIOUS, state != Playing);
        enable(MPB_NEXT, state != Playing);
    }
}

void CDSGMediaPlayer::Raise(int code, int value, LONGLONG filePosition, LONGLONG segmentPosition)
{
    if (!m_ownerCallback)
        return;
    // The event lives on this stack frame and the callback runs on the calling thread, so the
    // owner must copy what it wants to keep.
    MediaPlayerEvent event;
    event.code = code;
    event.value = value;
    event.filePosition = filePosition;
    event.segmentPosition = segmentPosition;
    m_ownerCallback(m_ownerData, &event);
}

void CDSGMediaPlayer::RaisePlace(int code)
{
    IDSGPlayer* player = ActivePlayer();
    int segment = 0;
    LONGLONG file = 0, inside = 0;
    if (player)
        player->PlayerPlace(&segment, &file, &inside);
    Raise(code, segment, file, inside);
}

void CDSGMediaPlayer::OnSegmentChanged(int index)
{
    if (m_playState == Playing)
        Raise(MediaPlayerEvent::Started, index);
    // The token ties the redraw to this control: once the destructor has cancelled m_uiCalls, a
    // redraw still queued must not touch it.
    ui::Post([this, calls = m_uiCalls.MakeToken()] { calls.Run([this] { Redraw(); }); });
}

void CDSGMediaPlayer::StartTimer()
{
    SetTimer(kPositionTimer, kPositionInterval);
}

void CDSGMediaPlayer::StopTimer()
{
    // The open methods come through here and may run before the window exists.
    if (m_hWnd)
        KillTimer(kPositionTimer);
}

double CDSGMediaPlayer::FrameRate() const
{
    IDSGPlayer* player = ActivePlayer();
    return player ? player->FrameRate() : 0.0;
}

// Not rounded while the frame rate is unknown.
void CDSGMediaPlayer::OnTimer(UINT_PTR id)
{
    IDSGPlayer* player = ActivePlayer();
    if (id != kPositionTimer || !player)
        return;
    // The duration starts at 1 so that a failed read, leaving 0 and 1, does not look like the end.
    LONGLONG position = 0, duration = 1;
    player->PlayerPosition(&position, &duration);
    if (m_duration == 0)
        m_duration = duration;
    // At the end the player is paused, not stopped, because PlayerStop would rewind it to 0. The
    // control still shows Stopped, and the next Play does the rewinding.
    if (position >= duration || player->PlayerEnded()) {
        position = duration;
        StopTimer();
        player->PlayerPause();
        SetPlayState(Stopped);
    }
    CVRXTime rounded = position;
    if (double rate = FrameRate(); rate > 0)
        rounded.RoundDown(MediaPlayerLayout::FrameDuration(rate));
    m_position = rounded;
    RaisePlace(MediaPlayerEvent::Position);
    Redraw();
}

void CDSGMediaPlayer::Mute()
{
    // The level is saved only on the change to muted; a second Mute would otherwise save -10000
    // and Unmute would restore silence. The flag is set even without a player, so the next Play
    // starts silent.
    IDSLibBaseAudioRenderer* audio = ActivePlayer() ? ActivePlayer()->AudioRenderer() : nullptr;
    if (!m_muted && audio)
        audio->GetVolume(&m_savedVolume);
    if (audio)
        audio->SetVolume(kSilent);
    m_muted = 1;
}

void CDSGMediaPlayer::Unmute()
{
    // A saved level outside -10000 to 0, such as 5, is replaced by 0, the top of the range.
    if (m_savedVolume < kSilent || m_savedVolume > 0)
        m_savedVolume = 0;
    m_muted = 0;
    if (IDSLibBaseAudioRenderer* audio = ActivePlayer() ? ActivePlayer()->AudioRenderer() : nullptr)
        audio->SetVolume(m_savedVolume);
}

// Start at 0 and end at the end; the player keeps playing.
void CDSGMediaPlayer::CtrlStop()
{
    // Both markers are set before the first event, so a handler that reads them finds the new
    // pair.
    m_startMarker = 0;
    m_endMarker = m_duration;
    Raise(MediaPlayerEvent::StartMarker, 0, 0, 0);
    int segment = 0;
    ActivePlayer()->PlayerPlace(&segment, nullptr, nullptr);
    Raise(MediaPlayerEvent::EndMarker, segment, m_duration, m_duration);
}

void CDSGMediaPlayer::SetMarker(bool start)
{
    // The moved marker pushes the other along if they would cross: a start set at 8 s with the end
    // at 5 s puts both at 8 s and raises BothMarkers instead of StartMarker.
    CVRXTime& marker = start ? m_startMarker : m_endMarker;
    CVRXTime& other = start ? m_endMarker : m_startMarker;
    marker = m_position;
    if (start ? marker > other : marker < other) {
        other = marker;
        RaisePlace(MediaPlayerEvent::BothMarkers);
    } else {
        RaisePlace(start ? MediaPlayerEvent::StartMarker : MediaPlayerEvent::EndMarker);
    }
}

void CDSGMediaPlayer::StepFrame(int direction)
{
    LONGLONG frame = MediaPlayerLayout::FrameDuration(FrameRate());
    // Steps stop at 0 and at the end. The inner max keeps the upper bound from falling below 0, as
    // std::clamp requires.
    LONGLONG target = std::clamp<LONGLONG>(m_position + direction * frame, 0, std::max<LONGLONG>(m_duration, 0));
    if (SUCCEEDED(SeekTo(target)))
        m_position = target;
}

HRESULT CDSGMediaPlayer::SaveSnapshot(const std::string& path)
{
    // Works only while paused; in any other state nothing is written and S_FALSE is returned.
    if (m_playState != Paused)
        return S_FALSE;
    IDSGPlayer* player = ActivePlayer();
    IDSLibBaseVideoRenderer* video = player ? player->VideoRenderer() : nullptr;
    if (!video)
        return E_ACCESSDENIED;
    LONG size = 0;
    // The first call, without a buffer, asks for the size in bytes; the second fills the buffer.
    HRESULT hr = video->GetCurrentImage(&size, nullptr);
    if (FAILED(hr) || size < LONG(sizeof(BITMAPINFOHEADER)))
        return ReportError(theTrace, kSource, 2140, FAILED(hr) ? hr : E_FAIL);
    // Rounds up to whole LONGs, so 42 bytes take 11 of them; this also aligns the pixels for
    // 32-bit reads.
    std::vector<LONG> dib(std::size_t(size + 3) / 4);
    if (FAILED(hr = video->GetCurrentImage(&size, dib.data())))
        return ReportError(theTrace, kSource, 2150, hr);
    // The result is 160 by 120 whatever the proportions of the video.
    std::unique_ptr<Gdiplus::Bitmap> picture = ScaledPicture(dib, kSnapshotWidth, kSnapshotHeight);
    if (!picture)
        return ReportError(theTrace, kSource, 2160, E_FAIL);
    if (Gdiplus::SaveImageFile(*picture, path) != Gdiplus::Ok)
        return ReportError(theTrace, kSource, 2170, E_FAIL);
    return S_OK;
}

void CDSGMediaPlayer::OnDrop(WPARAM)
{
    // Only the first of several dropped files is opened, and in deferred mode it merely waits for
    // Play.
    if (m_dropTarget && !m_dropTarget->m_Names.empty())
        OpenFile(m_dropTarget->m_Names.front());
    SetFocus();
    Redraw();
}

// The preview player a form places on itself: a window painted entirely by
// the control (title line, video picture, status line with play state and
// time, seek bar with a draggable thumb, a row of image buttons) that plays
// a list of file pieces through the segment-list adapter, or one DVD title
// and chapter or audio-CD track through the disc adapter. It polls the
// position every 500 ms while playing, seeks, pauses, steps frames, sets
// start and end markers, mutes, shows the video full screen, saves a small
// snapshot and tells its host of every change through one callback. Files
// can be dropped onto it.
#pragma once

#include "medialib/player/DSGMediaPlayerLayout.h"
#include "medialib/player/DSGMediaPlayerStyle.h"
#include "medialib/player/VRXButtonCollection.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Brush.h"
#include "platform/ui/ToolTipCtrl.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Subscription.h"
#include "vrx/GdiPlusDoubleBuffering.h"
#include "vrx/VRXFontTool.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CDSGBatchPlayer;
class CDSGDvdPlayer;
class CDSGMediaPlayerFileDropTarget;
class IDSGPlayer;

class CDSGMediaPlayer : public CWnd, public CGdiPlusDoubleBuffering {
public:
    static constexpr UINT_PTR kPositionTimer = 42;
    static constexpr UINT kPositionInterval = 500;
    static constexpr UINT kVideoWindowId = 0xFFFF;
    // Play states.
    enum { NoFile = 0, Playing = 1, Paused = 2, Stopped = 3 };

    CDSGMediaPlayer();
    ~CDSGMediaPlayer() override;

    // When the host binds the control to its dialog control.
    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The host's message filter: Escape leaves full screen (TRUE: handled).
    BOOL PreTranslateMessage(MSG* msg);

    void SetStyle(const MediaPlayerStyle& style, bool redraw);
    const MediaPlayerStyle& GetStyle() const { return m_style; }
    void SetTitleText(const std::string& text, bool updateNow);
    const std::string& GetTitleText() const { return m_title; }

    // One file from its start to its end; with deferred open only its
    // title until Play.
    HRESULT OpenFile(const std::string& path);
    HRESULT OpenList(const std::vector<MediaPlayerItem>& items);
    // A DVD title and chapter or an audio-CD track (chapter); 0-based, -1
    // none. With deferred open only its title until Play.
    HRESULT OpenDiscItem(int chapter, const std::string& path, int title);
    // The audio stream of the disc item by its id; kept for the next item.
    HRESULT SelectAudioStream(int streamId);
    HRESULT Play();
    HRESULT Pause();
    // S_FALSE without a player.
    HRESULT Stop();
    // List time, or the disc position; E_UNEXPECTED without a player.
    HRESULT SeekTo(LONGLONG position);
    // Only while paused (else S_FALSE): the current picture as a 160 x 120
    // image, its format chosen by the path's extension.
    HRESULT SaveSnapshot(const std::string& path);

    // The segment-list adapter, on the thread that switched segments.
    void OnSegmentChanged(int index);

    int GetPlayState() const { return m_playState; }
    LONGLONG GetDuration() const { return m_duration; }
    LONGLONG GetPosition() const { return m_position; }
    LONGLONG GetStartMarker() const { return m_startMarker; }
    LONGLONG GetEndMarker() const { return m_endMarker; }
    bool IsMuted() const { return m_muted != 0; }
    LONG GetSavedVolume() const { return m_savedVolume; }
    const MediaPlayerLayout& GetLayout() const { return m_layout; }
    const ButtonCollection* GetButtons() const { return m_buttons.get(); }
    CDSGBatchPlayer* GetSegmentPlayer() const { return m_segmentPlayer.get(); }
    CDSGDvdPlayer* GetDiscPlayer() const { return m_discPlayer.get(); }
    HWND GetVideoWindow() const { return m_videoWindow.m_hWnd; }
    CDSGMediaPlayerFileDropTarget* GetDropTarget() const { return m_dropTarget.get(); }
    // Whether the active player shows its video full screen.
    bool IsFullScreen();

    // Written by the host.
    MediaPlayerCallback m_ownerCallback = nullptr;
    void* m_ownerData = nullptr;
    BYTE m_deferredOpen = 0;
    BYTE m_deferredLoaded = 0;
    // Never set in this program: every extension is accepted.
    std::string m_acceptedExtensions;
    // The audio-CD kind makes disc items read as tracks.
    GUID m_discSourceKind = GUID_NULL;

    // What a button of the row does (by button id).
    void OnButton(int id);

private:
    static int OnCollectionEvent(void* self, ButtonCollectionEvent* event);
    int CollectionEvent(const ButtonCollectionEvent& event);
    void BuildButtonsAndImages();
    void Layout();
    void Redraw(bool updateNow = false);
    void Draw(Gdiplus::Graphics& graphics, const Gdiplus::Rect& client) override;
    void CreateFonts();
    void DrawTitle(Gdiplus::Graphics& g);
    void DrawVideoArea(Gdiplus::Graphics& g);
    void DrawStatus(Gdiplus::Graphics& g);
    void DrawSeekBar(Gdiplus::Graphics& g);
    void DrawButtonRow(Gdiplus::Graphics& g);
    // The list-time ends of the items but the last.
    std::vector<LONGLONG> SegmentBoundaries() const;

    void OnLButtonDown(POINT point);
    void OnLButtonUp(POINT point);
    void OnMouseMove(POINT point, WPARAM keys);
    void OnLButtonDblClk(POINT point);
    void OnTimer(UINT_PTR id);
    void OnDrop(WPARAM target);
    void BeginCapture();
    void EndCapture();
    void LeaveFullScreen();

    IDSGPlayer* ActivePlayer() const;
    HRESULT OpenDiscItemNow(const std::string& path, int item);
    // The title line of a disc item (title x 65536 + chapter, 0xFFFF none).
    std::string DiscItemTitle(int item) const;
    HRESULT ChooseDiscItem(int item);
    void SetPlayState(int state);
    void UpdateButtons();
    void Raise(int code, int value, LONGLONG filePosition = 0, LONGLONG segmentPosition = 0);
    // Events 1, 3, 4 and 5 with the player's place.
    void RaisePlace(int code);
    void ReadVolume();
    void Mute();
    void Unmute();
    void CtrlStop();
    void SetMarker(bool start);
    void StepFrame(int direction);
    double FrameRate() const;
    void StartTimer();
    void StopTimer();

    std::string m_title;
    MediaPlayerLayout m_layout;
    MediaPlayerStyle m_style;
    CToolTipCtrl m_toolTip;
    POINT m_lastMouse{-1, -1};
    VRXDefaultFont m_fontHolder;
    std::unique_ptr<Gdiplus::Font> m_font, m_boldFont;
    BYTE m_captureHeld = 0;
    BYTE m_seekWhileDragging = 0;
    std::unique_ptr<CDSGMediaPlayerFileDropTarget> m_dropTarget;
    CWnd m_videoWindow;
    std::unique_ptr<ButtonCollection> m_buttons;
    HBRUSH m_blackBrush = nullptr;
    std::array<std::unique_ptr<Gdiplus::Bitmap>, 3> m_seekImages;
    std::array<std::unique_ptr<Gdiplus::Bitmap>, 3> m_thumbImages;
    std::array<std::unique_ptr<Gdiplus::Bitmap>, 3> m_rowImages;
    std::unique_ptr<CDSGDvdPlayer> m_discPlayer;
    // 0 none, 1 a DVD title and chapter or an audio-CD track, 2 and 3 DVD-VR.
    int m_discItemKind = 0;
    std::unique_ptr<CDSGBatchPlayer> m_segmentPlayer;
    CVRXTime m_duration = 0, m_position = 0, m_startMarker = 0, m_endMarker = 0;
    std::atomic<int> m_playState{NoFile};
    int m_thumbState = 0;
    BYTE m_dragging = 0;
    int m_grabOffset = 0;
    int m_fineAnchor = -1;
    LONG m_volume = 1;
    LONG m_savedVolume = 1;
    BYTE m_muted = 0;
    std::vector<MediaPlayerItem> m_items;
    std::string m_pendingPath;
    // Title x 65536 + chapter (0xFFFF none); -1 for a file.
    int m_pendingDiscItem = -1;
    int m_openedDiscItem = -1;
    int m_audioStream = -1;
    Gdiplus::Rect m_appliedPicture{0, 0, 0, 0};
    // Closed when the control goes: work posted from a worker goes through it.
    Subscription m_uiCalls;
};

// The media player control's window messages, the mouse on the seek bar,
// the button collection's events and the buttons' actions.
#include "medialib/player/DSGMediaPlayer.h"

#include "medialib/player/DSGPlayer.h"
#include "platform/ui/Input.h"
#include "vrx/VRXTrace.h"

namespace {

constexpr const char* kSource = ".\\DSGMediaPlayer.cpp";

POINT PointOf(LPARAM lParam)
{
    // The casts to short keep the sign: while the mouse is captured, x can lie left of the window,
    // and 0xFFFB must read as -5, not 65531.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

bool CtrlHeld()
{
    // The high bit tells that the key is down; the low bit is only its toggle state.
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool Contains(const Gdiplus::Rect& r, POINT p)
{
    // Right and bottom edges are outside, so touching rectangles never share a point and an empty
    // one contains none.
    return p.x >= r.X && p.x < r.X + r.Width && p.y >= r.Y && p.y < r.Y + r.Height;
}

} // namespace

int CDSGMediaPlayer::OnCollectionEvent(void* self, ButtonCollectionEvent* event)
{
    return static_cast<CDSGMediaPlayer*>(self)->CollectionEvent(*event);
}

int CDSGMediaPlayer::CollectionEvent(const ButtonCollectionEvent& event)
{
    if (event.repaint)
        Redraw();
    switch (event.kind) {
    case ButtonCollectionEvent::Capture: BeginCapture(); return 0;
    case ButtonCollectionEvent::Release:
        // A thumb drag holds the same capture, so a release from the button row must not end it;
        // OnLButtonUp clears m_dragging and ends the capture itself.
        if (!m_dragging)
            EndCapture();
        return 0;
    case ButtonCollectionEvent::Click: OnButton(m_style.IdAt(event.place)); return 0;
    case ButtonCollectionEvent::Repaint: return 0;
    default: return ReportError(theTrace, kSource, 3160, E_INVALIDARG);
    }
}

void CDSGMediaPlayer::BeginCapture()
{
    if (m_captureHeld)
        return;
    SetCapture(m_hWnd);
    m_captureHeld = 1;
}

void CDSGMediaPlayer::EndCapture()
{
    // The flag guards against releasing a capture this control did not take.
    if (m_captureHeld)
        ReleaseCapture();
    m_captureHeld = 0;
}

void CDSGMediaPlayer::LeaveFullScreen()
{
    IDSGPlayer* player = ActivePlayer();
    if (player && player->VideoRenderer())
        player->VideoRenderer()->SetFullScreen(FALSE, m_hWnd);
    Redraw();
}

BOOL CDSGMediaPlayer::PreTranslateMessage(MSG* msg)
{
    // Escape is left alone during a thumb drag and outside full screen; FALSE lets the key go on
    // to its normal handling.
    if (!msg || msg->message != WM_KEYDOWN || msg->wParam != VK_ESCAPE || m_dragging || !IsFullScreen())
        return FALSE;
    LeaveFullScreen();
    return TRUE;
}

BOOL CDSGMediaPlayer::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (HandleWndMsg(m_hWnd, message, result))
        return TRUE;
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(PointOf(lParam));
        *result = 0;
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp(PointOf(lParam));
        *result = DefWindowProc(message, wParam, lParam);
        return TRUE;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(PointOf(lParam));
        *result = 0;
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(PointOf(lParam), wParam);
        *result = DefWindowProc(message, wParam, lParam);
        return TRUE;
    case WM_TIMER:
        OnTimer(wParam);
        *result = 0;
        return TRUE;
    case WM_SIZE:
        *result = DefWindowProc(message, wParam, lParam);
        Redraw();
        return TRUE;
    case WM_GETDLGCODE:
        *result = DLGC_WANTARROWS | DLGC_STATIC;
        return TRUE;
    case WM_SETCURSOR:
        *result = TRUE;
        return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        *result = DefWindowProc(message, wParam, lParam);
        Redraw();
        return TRUE;
    case WM_KEYDOWN: {
        // Escape also works when the key arrives here without passing through the host's filter.
        MSG key{m_hWnd, message, wParam, lParam, 0, POINT{0, 0}};
        *result = PreTranslateMessage(&key) ? 0 : DefWindowProc(message, wParam, lParam);
        return TRUE;
    }
    case WM_MOUSEACTIVATE:
        SetFocus();
        Redraw();
        *result = MA_ACTIVATE;
        return TRUE;
    case WM_CAPTURECHANGED:
        // This also comes when another window takes the capture; clearing the flag keeps
        // EndCapture from releasing that window's capture.
        m_captureHeld = 0;
        *result = 0;
        return TRUE;
    case WM_CONTEXTMENU:
        SetFocus();
        *result = 0;
        return TRUE;
    case WM_USER:
        OnDrop(wParam);
        *result = 0;
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // Only the picture's own window gets the black brush; other static controls take the base
        // class's colours. The system does not delete the returned brush, so it stays the
        // control's.
        if (reinterpret_cast<HWND>(lParam) != m_videoWindow.m_hWnd)
            break;
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
        SetBkMode(reinterpret_cast<HDC>(wParam), OPAQUE);
        *result = reinterpret_cast<LRESULT>(m_blackBrush);
        return TRUE;
    default: break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void CDSGMediaPlayer::OnButton(int id)
{
    IDSGPlayer* player = ActivePlayer();
    switch (id) {
    case MPB_SOUND_ON: Mute(); break;
    case MPB_MUTED: Unmute(); break;
    case MPB_PLAY: Play(); break;
    case MPB_PAUSE: Pause(); break;
    case MPB_STOP:
        // Ctrl without a player falls through to the plain Stop, while previous and next do
        // nothing then.
        if (CtrlHeld() && player)
            CtrlStop();
        else
            Stop();
        break;
    case MPB_PREVIOUS:
    case MPB_NEXT:
        if ((CtrlHeld() || m_style.Flag(MPF_MARKER_MODE)) && player)
            SetMarker(id == MPB_PREVIOUS);
        else if (player)
            StepFrame(id == MPB_PREVIOUS ? -1 : 1);
        break;
    case MPB_FULLSCREEN:
        if (player && player->VideoRenderer())
            player->VideoRenderer()->SetFullScreen(TRUE, m_hWnd);
        break;
    case MPB_SNAPSHOT:
        // SaveSnapshot works only while paused, so the pause has to come first.
        Pause();
        SaveSnapshot(m_style.snapshotPath);
        break;
    default: break;
    }
    Redraw();
}

void CDSGMediaPlayer::OnLButtonDown(POINT point)
{
    // A click in full screen only leaves it; it never reaches the buttons or the seek bar.
    if (IsFullScreen()) {
        LeaveFullScreen();
        return;
    }
    DefWindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    SetFocus();
    m_buttons->MouseDown(point);
    IDSGPlayer* player = ActivePlayer();
    if (m_playState == NoFile || !player)
        return;
    if (Contains(m_layout.thumb, point)) {
        BeginCapture();
        m_dragging = 1;
        // Keeps the distance from the pointer to the thumb's centre so the thumb does not jump
        // when grabbed: with the centre at 105 and a press at 102 the offset is 3, and a move to
        // 112 puts the centre at 115.
        m_grabOffset = m_layout.thumb.X + m_layout.thumb.Width / 2 - point.x;
        m_thumbState = 2;
        // The player is paused directly and m_playState stays Playing; OnLButtonUp reads that to
        // know it must run again. The timer stops so that position polling does not compete with
        // the drag.
        if (m_playState == Playing) {
            StopTimer();
            player->PlayerPause();
        }
    } else if (Contains(m_layout.seekBar, point)) {
        // A press on the bar beside the thumb jumps there at once and starts no drag; scale 1 and
        // anchor -1 mean no fine movement.
        m_position = m_layout.PositionFromX(point.x, 1, -1, m_duration, FrameRate());
        SeekTo(m_position);
    }
    Redraw();
}

// Shift or Ctrl held while dragging moves ten times more slowly around the
// point where the key was pressed.
void CDSGMediaPlayer::OnMouseMove(POINT point, WPARAM keys)
{
    // Windows can send a move without any movement; dropping a repeated point saves needless
    // redraws and seeks.
    if (IsFullScreen() || (point.x == m_lastMouse.x && point.y == m_lastMouse.y))
        return;
    m_lastMouse = point;
    m_buttons->MouseMove(point);
    if (m_dragging) {
        int x = point.x + m_grabOffset;
        bool fine = (keys & (MK_SHIFT | MK_CONTROL)) != 0;
        // The anchor is taken at the first move with the key held and kept until a move without
        // it. With anchor 200, x 250 counts as 205; letting go of the key makes the next move
        // count in full again.
        if (!fine)
            m_fineAnchor = -1;
        else if (m_fineAnchor < 0)
            m_fineAnchor = x;
        m_position = m_layout.PositionFromX(x, fine ? 10 : 1, m_fineAnchor, m_duration, FrameRate());
        // Otherwise only m_position and the drawn thumb follow the mouse, and the player is moved
        // once, on release.
        if (m_seekWhileDragging)
            SeekTo(m_position);
        Redraw();
        return;
    }
    int hover = m_playState != NoFile && Contains(m_layout.thumb, point) ? 1 : 0;
    if (hover != m_thumbState) {
        m_thumbState = hover;
        Redraw();
    }
}

void CDSGMediaPlayer::OnLButtonUp(POINT point)
{
    m_buttons->MouseUp(point);
    if (!m_dragging)
        return;
    m_dragging = 0;
    EndCapture();
    m_fineAnchor = -1;
    m_thumbState = Contains(m_layout.thumb, point) ? 1 : 0;
    // The seek comes before PlayerRun so that play resumes from the dropped position, not from
    // where the drag began.
    if (!m_seekWhileDragging)
        SeekTo(m_position);
    // Still Playing here means that the press interrupted play; a drag begun while paused or
    // stopped does not start it.
    if (m_playState == Playing && ActivePlayer()) {
        ActivePlayer()->PlayerRun();
        StartTimer();
    }
    Redraw();
}

// Above the status line: full screen. The picture's own window hands its
// mouse on with its own coordinates, which always lie above the status
// line; the window layer's screen places cannot tell the two apart.
// Below it the second press of a quick double click is a press, so that no
// click on a button is lost.
void CDSGMediaPlayer::OnLButtonDblClk(POINT point)
{
    if (m_layout.picture.Width > 0 && m_layout.picture.Height > 0 && point.y < m_layout.status.Y)
        OnButton(MPB_FULLSCREEN);
    else
        OnLButtonDown(point);
}

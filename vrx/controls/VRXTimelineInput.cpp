// The timeline's window: attachment, layout, mouse and keys.
#include "vrx/controls/VRXTimeline.h"

#include "platform/ui/Input.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/controls/VRXTimelineMath.h"
#include "vrx/controls/VRXTimelineResources.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// Times count in units of 100 ns: 3,000,000,000 / 10,000,000 = 300 s. FinishNewRange gives this
// length to a range made by a click.
constexpr LONGLONG kClickLength = LONGLONG{3000000000}; // 300 s
constexpr UINT kRepeatMs = 200;

// The casts to short keep the sign. Under capture the pointer can be left of or above the window,
// and 0xFFFB must then read as -5, not 65531.
POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

bool ShiftHeld()
{
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// The result indexes m_keyDown; -1 marks a key that is no arrow.
int ArrowIndex(WPARAM key)
{
    switch (key) {
    case VK_LEFT: return 0;
    case VK_RIGHT: return 1;
    case VK_UP: return 2;
    case VK_DOWN: return 3;
    default: return -1;
    }
}

} // namespace

void CVRXTimeline::PreSubclassWindow()
{
    SetWindowPaintsItself(m_hWnd);
    ModifyStyle(0, SS_NOTIFY);
    RegisterTimelineResources();
    // The first id belongs to tool 3, as tools 1 and 2 get their texts from UpdateCursorAndTip.
    // With 15 ids here, kToolCount can be 17 at most; a higher count needs more entries.
    static const UINT tipIds[] = {30255, 30256, 30257, 30258, 30259, 30260, 30261, 30262,
                                  30263, 30264, 30265, 30266, 30267, 30270, 30271};
    m_toolText.fill(std::string());
    for (int tool = 3; tool <= kToolCount; ++tool)
        m_toolText[static_cast<std::size_t>(tool)] = LoadStringResource(tipIds[tool - 3]);
    LoadResources();
    UpdateButtonStates();
    Layout();
}

// Works without a window too: the layout and the cache reset are done, and only the painting is
// skipped. With updateNow the window repaints before the call returns, which lets a drag follow
// the pointer.
void CVRXTimeline::Refresh(bool updateNow)
{
    Layout();
    ResetCache();
    if (!m_hWnd)
        return;
    Invalidate(TRUE);
    if (updateNow)
        UpdateWindow();
}

// A range being drawn (m_drag.newRange) does not count here, so OnMouseMove tests for it
// separately, and Escape in OnKeyDown does not act on it.
bool CVRXTimeline::IsDragging() const
{
    return m_nDraggedId >= 0 || m_drag.window || m_drag.overviewPos || m_drag.detailPos;
}

// The order matters, as later rectangles are built from earlier ones. In a client of 400 x 200 the
// overview is at (4, 22), 392 x 7, and the detail area starts at y 33 with height 200 - 33 - 8 =
// 159. With buttons 20 high, LayoutButtons cuts that to 139, and only then can the range band and
// the tip rectangle of the detail area be taken from it.
void CVRXTimeline::Layout()
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    m_rcClient = Rect{client.left, client.top, RectWidth(client), RectHeight(client)};
    m_rcOverview = Rect{m_rcClient.X + 4, m_rcClient.Y + 22, m_rcClient.Width - 8, 7};
    m_toolRect[2] = m_rcOverview;
    ToolButton& mode = m_buttons[14];
    mode.rect.X = std::max(0, m_rcOverview.X + m_rcOverview.Width - mode.rect.Width);
    m_rcDetail = m_rcOverview;
    m_rcDetail.Y = m_rcClient.Y + 33;
    m_rcDetail.Height = m_rcClient.Y + m_rcClient.Height - m_rcDetail.Y - 8;
    const TimelineStyle& s = m_style;
    LONGLONG total = s.totalEnd - s.totalStart;
    // An empty total span puts every time at the left edge instead of dividing by zero. The 0.5
    // rounds to the nearest pixel: a quarter of 392 pixels from X 4 gives 102.
    auto overviewX = [&](CVRXTime t) {
        return total > 0 ? static_cast<int>(m_rcOverview.X + static_cast<double>(m_rcOverview.Width) *
                                                                 static_cast<double>(t - s.totalStart) /
                                                                 static_cast<double>(total) + 0.5)
                         : m_rcOverview.X;
    };
    int left = overviewX(s.windowStart), right = overviewX(s.windowEnd);
    // At least 7 pixels wide, so that a short window in a long recording can still be seen and
    // grabbed.
    m_rcWindowMarker = Rect{left, m_rcOverview.Y, std::max(right - left, 7), m_rcOverview.Height};
    LayoutButtons();
    m_rcRangeBand = Rect{m_rcDetail.X, m_rcDetail.Y + m_stripHeight, m_rcDetail.Width,
                         m_rcDetail.Height - 2 * m_stripHeight};
    m_toolRect[1] = m_rcDetail;
    LayoutRanges();
    PlacePositionMarkers();
}

// Works in two passes. The first lines the buttons up from x 0 and finds the total width and the
// greatest height; the second centres the row and moves it up by that height. As the detail area
// shrinks by the same amount, the row ends up 4 pixels below it.
void CVRXTimeline::LayoutButtons()
{
    // An entry of -1 is a gap. Button 1 takes the place of button 0 and adds no width, so it must
    // come after 0 here, and both share tool 5 below.
    static const int order[] = {0, 1, -1, 3, -1, 5, 6, -1, 7, 8, 9, 10, 11, -1, 12, 13};
    constexpr int kGap = 10;
    int running = 0, tallest = 0;
    int y = m_rcDetail.Y + m_rcDetail.Height + 4;
    for (int index : order) {
        if (index < 0) {
            running += kGap;
            continue;
        }
        ToolButton& b = m_buttons[static_cast<std::size_t>(index)];
        if (index == 1) {
            b.rect = m_buttons[0].rect;
            continue;
        }
        b.rect.X = running;
        b.rect.Y = y;
        running += b.rect.Width;
        tallest = std::max(tallest, b.rect.Height);
    }
    // With a row 200 wide in a detail area at X 4, 392 wide, the shift is 4 + 96 = 100.
    int dx = m_rcDetail.X + (m_rcDetail.Width - running) / 2;
    static const std::pair<int, int> tools[] = {{0, 5}, {1, 5}, {3, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 10},
                                                {9, 11}, {10, 12}, {11, 13}, {12, 14}, {13, 15}};
    for (auto [index, tool] : tools) {
        ToolButton& b = m_buttons[static_cast<std::size_t>(index)];
        if (b.rect.Width == 0 || b.rect.Height == 0)
            continue;
        b.rect.X += dx;
        b.rect.Y -= tallest;
        m_toolRect[static_cast<std::size_t>(tool)] = b.rect;
    }
    m_rcDetail.Height -= tallest;
}

// Each edge is 2 pixels wide and the body fills the space between. A range from x 100 to 150 gets
// its start at 100-101, its body at 102-147 and its end at 148-149. Below 5 pixels the body is
// empty and cannot be hit.
void CVRXTimeline::LayoutRanges()
{
    for (TimelineRange& r : m_ranges) {
        int x0 = TimeToX(r.start, true), x1 = TimeToX(r.end, true);
        int y = m_rcRangeBand.Y, h = m_rcRangeBand.Height;
        r.rcStart = Rect{x0, y, 2, h};
        r.rcEnd = Rect{x1 - 2, y, 2, h};
        r.rcBody = Rect{x0 + 2, y, x1 - x0 - 4, h};
    }
}

BOOL CVRXTimeline::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (HandleWndMsg(m_hWnd, message, result))
        return TRUE;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // the window takes no double clicks: a second press
        *result = DefWindowProc(message, wParam, lParam);
        OnLButtonDown(PointOf(lParam));
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp(PointOf(lParam));
        *result = DefWindowProc(message, wParam, lParam);
        return TRUE;
    case WM_MOUSEMOVE: {
        POINT p = PointOf(lParam);
        // Windows can send a mouse move although the pointer stayed put. It is dropped, because
        // OnMouseMove stops the step timers and would end the stepping of a button held down.
        if (p.x == m_drag.lastPoint.x && p.y == m_drag.lastPoint.y) {
            *result = 0;
            return TRUE;
        }
        OnMouseMove(p);
        *result = DefWindowProc(message, wParam, lParam);
        return TRUE;
    }
    case WM_KEYDOWN:
        *result = OnKeyDown(wParam) ? 1 : DefWindowProc(message, wParam, lParam);
        return TRUE;
    case WM_KEYUP:
        *result = OnKeyUp(wParam) ? 1 : DefWindowProc(message, wParam, lParam);
        return TRUE;
    case WM_TIMER:
        OnTimer(wParam);
        *result = DefWindowProc(message, wParam, lParam);
        return TRUE;
    case WM_SIZE:
        *result = DefWindowProc(message, wParam, lParam);
        Refresh();
        return TRUE;
    // Within a dialog the arrow keys would otherwise move the focus; asking for them lets them
    // reach OnKeyDown.
    case WM_GETDLGCODE:
        *result = DLGC_STATIC | DLGC_WANTARROWS;
        return TRUE;
    // Answering TRUE keeps the default handling from putting the class cursor back over the one
    // SetSpotCursor chose.
    case WM_SETCURSOR:
        *result = TRUE;
        return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        m_hasFocus = message == WM_SETFOCUS;
        *result = DefWindowProc(message, wParam, lParam);
        Refresh();
        return TRUE;
    case WM_CAPTURECHANGED:
        // Only a note is made here, since the message also comes from the control's own release.
        // CancelDrag acts on it at the end of the next mouse move, unless the flag has been
        // cleared by then.
        m_drag.cancelPending = true;
        m_drag.captured = false;
        *result = DefWindowProc(message, wParam, lParam);
        return TRUE;
    case WM_CONTEXTMENU:
        OnContextMenu(PointOf(lParam));
        *result = 0;
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        *result = 0;
        return TRUE;
    // Reports the background as erased, which avoids a flash before the control paints its whole
    // area.
    case WM_ERASEBKGND:
        *result = TRUE;
        return TRUE;
    case WM_DESTROY:
        EndCapture();
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    default:
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
}

// Does nothing when the capture is already held, so hover and drag code may call it freely. A new
// capture also drops a cancel request left from an earlier one.
void CVRXTimeline::BeginCapture()
{
    if (m_drag.captured)
        return;
    SetCapture(m_hWnd);
    m_drag.captured = true;
    m_drag.cancelPending = false;
}

// ReleaseCapture can raise WM_CAPTURECHANGED and so set cancelPending. Callers therefore end their
// drag state first or clear the flag afterwards; otherwise a finished drag could be undone.
void CVRXTimeline::EndCapture()
{
    if (m_drag.captured)
        ReleaseCapture();
    m_drag.captured = false;
}

void CVRXTimeline::PauseIfPlaying()
{
    if (m_nPlayState == Playing || m_nPlayState == PlayingBackwards)
        DoButton(10);
}

// The order of the tests settles overlaps: position markers lie over the range band and the window
// marker, so each is asked before what it covers. Buttons come last.
void CVRXTimeline::OnLButtonDown(POINT point)
{
    if (!m_hasFocus) {
        SetFocus();
        Refresh();
    }
    if (RectContains(m_rcDetailPos[0], point) || RectContains(m_rcDetailPos[1], point)) {
        BeginPositionDrag(true);
    } else if (RectContains(m_rcRangeBand, point)) {
        BeginRangeDrag(point);
    } else if (RectContains(m_rcDetail, point)) {
        // The texture strips take no press.
    } else if (RectContains(m_rcOverviewPos, point)) {
        BeginPositionDrag(false);
    } else if (RectContains(m_rcWindowMarker, point) || HitWindowPart(point) >= 0) {
        BeginWindowDrag(point);
    } else {
        PressButton(point);
    }
}

void CVRXTimeline::BeginPositionDrag(bool detail)
{
    PauseIfPlaying();
    (detail ? m_drag.detailPos : m_drag.overviewPos) = true;
    // The initial fields serve whichever drag is running: here the position, elsewhere the start
    // and end of a range or of the window. CancelDrag reads them back by the kind of drag.
    m_drag.initialStart = m_position;
    BeginCapture();
}

// A press on a range starts moving it or one of its edges; a press on the empty band starts a new
// range. Both need playback stopped and a detail area at least 10 pixels wide.
void CVRXTimeline::BeginRangeDrag(POINT point)
{
    if (m_rcDetail.Width < 10 || m_nPlayState != Stopped)
        return;
    m_nDraggedId = -1;
    int part = -1;
    TimelineRange* range = m_bLocked ? nullptr : HitRange(point, &part);
    if (range) {
        m_drag.part = part;
        m_drag.initialStart = m_drag.newStart = range->start;
        m_drag.initialEnd = m_drag.newEnd = range->end;
        // Keeps the range from jumping to the pointer. Grabbed at 104 s, a range that starts at
        // 100 s gets the offset -4 s, so a pointer at 110 s puts its start at 106 s.
        m_drag.grabOffset = SubTime(range->start, XToTime(point.x, true, false));
        // Normally the neighbouring ranges limit the move; with freeMoving only the visible window
        // does, and ranges may overlap.
        m_drag.lower = m_style.freeMoving ? m_style.windowStart : PrevRangeEnd(m_drag.initialStart);
        m_drag.upper = m_style.freeMoving ? m_style.windowEnd : NextRangeStart(m_drag.initialEnd);
        m_nDraggedId = range->nId;
        SelectRange(range->nId, true, true);
        BeginCapture();
        UpdateCursorAndTip(point);
        return;
    }
    if (m_bLocked || m_style.noEditing || HitRange(point, &part))
        return;
    m_drag.newRange = true;
    m_drag.newStart = m_drag.newEnd = XToTime(point.x, true, true);
    // The pixel is kept besides the time because FinishNewRange tells a click from a drag by
    // pixels.
    m_drag.newRangeStart = point;
    BeginCapture();
}

void CVRXTimeline::BeginWindowDrag(POINT point)
{
    int part = HitWindowPart(point);
    if (part < 0)
        return;
    m_drag.part = part;
    m_drag.window = true;
    m_drag.initialStart = m_style.windowStart;
    m_drag.initialEnd = m_style.windowEnd;
    m_drag.grabOffset = SubTime(m_style.windowStart, XToTime(point.x, false, false));
    BeginCapture();
    UpdateCursorAndTip(point);
}

void CVRXTimeline::PressButton(POINT point)
{
    int index = HitButton(point);
    if (index < 0 || m_buttons[static_cast<std::size_t>(index)].state == BtnDisabled)
        return;
    m_buttons[static_cast<std::size_t>(index)].state = BtnPressed;
    BeginCapture();
    // Painted at once, so that the button looks pressed before its action runs, which may take a
    // while.
    Refresh(true);
    DoButton(index);
}

// Applies the running drag, then updates cursor and tip, and marks hot parts only when nothing is
// dragged. CancelDrag comes last: if the capture was lost meanwhile, it undoes what this move has
// just applied.
void CVRXTimeline::OnMouseMove(POINT point)
{
    StopStepTimers();
    m_drag.lastPoint = point;
    if (TimelineRange* range = FindRange(m_nDraggedId)) {
        DragRange(point, *range);
    } else if (m_drag.window) {
        DragWindow(point);
    } else if (m_drag.overviewPos || m_drag.detailPos) {
        SetPosition(XToTime(point.x, m_drag.detailPos, true), false, true);
    } else if (m_drag.newRange) {
        m_drag.newEnd = XToTime(point.x, true, true);
        SetPosition(m_drag.newEnd, false, true);
        Refresh();
    }
    UpdateCursorAndTip(point);
    if (!IsDragging() && !m_drag.newRange) {
        HoverButtons(point);
        HoverWindow(point);
        HoverRange(point);
    }
    CancelDrag();
}

// The shortest length an edge drag may leave: the time covered by 7 pixels, or the snap step if
// that is longer. If 7 pixels cover 0.7 s and the step is 1 s, the result is 1 s.
CVRXTime CVRXTimeline::MinDragLength(const Rect& band) const
{
    // Compares addresses, not values: pass the member m_rcDetail itself, since a copy would be
    // measured on the overview scale.
    bool detail = &band == &m_rcDetail;
    LONGLONG length = SubTime(XToTime(band.X + 7, detail, false), XToTime(band.X, detail, false));
    if (m_snapStep.IsKnown() && m_snapStep > length)
        length = m_snapStep;
    return length;
}

// newStart and newEnd hold the times before snapping, while the range gets the snapped ones.
// Comparing with the former shows whether the pointer has really moved the edge. Nothing is
// redrawn when no change was sent.
void CVRXTimeline::DragRange(POINT point, TimelineRange& range)
{
    DragState& d = m_drag;
    CVRXTime t = XToTime(point.x, true, d.part != 1);
    bool sent = false;
    if (d.part == 0) {
        if (SubTime(d.newEnd, t) < MinDragLength(m_rcDetail))
            return;
        t = std::max<LONGLONG>(t, d.lower);
        if (t == d.newStart || t >= d.newEnd)
            return;
        d.newStart = t;
        SnapTime(t, true);
        // Snapping can push the edge onto or past the other one; the range then keeps its last
        // valid value.
        if (t < range.end) {
            range.start = t;
            sent = Notify(TLN_START_MOVING, range);
        }
    } else if (d.part == 2) {
        if (SubTime(t, d.newStart) < MinDragLength(m_rcDetail))
            return;
        t = std::min<LONGLONG>(t, d.upper);
        if (t == d.newEnd || t <= d.newStart)
            return;
        d.newEnd = t;
        SnapTime(t, false);
        if (t > range.start) {
            range.end = t;
            sent = Notify(TLN_END_MOVING, range);
        }
    } else if (d.part == 1) {
        // The length comes from the start of the drag, so rounding by earlier snaps does not add
        // up. Limits move the range as a whole: with a lower limit of 10 and a length of 5, a
        // start of 8 gives 10 to 15.
        CVRXTime length = SubTime(d.initialEnd, d.initialStart);
        CVRXTime s = AddTime(t, d.grabOffset), e = AddTime(s, length);
        if (s < d.lower) {
            s = d.lower;
            e = AddTime(s, length);
        }
        if (e > d.upper) {
            e = d.upper;
            s = SubTime(e, length);
        }
        d.newStart = s;
        d.newEnd = e;
        SnapTime(s, true);
        e = AddTime(s, length);
        SnapTime(e, false);
        if (e > s) {
            range.start = s;
            range.end = e;
            sent = Notify(TLN_MOVING, range);
        }
    }
    if (sent)
        Refresh(true);
}

// An edge stays where it is when the window would become too short. A body drag keeps the length
// and stops at the ends: in a total of 0 to 100, a window of 30 dragged to 80-110 becomes 70-100,
// before both ends are aligned to the step.
void CVRXTimeline::DragWindow(POINT point)
{
    TimelineStyle& s = m_style;
    DragState& d = m_drag;
    CVRXTime t = XToTime(point.x, false, d.part != 1);
    if (d.part == 0) {
        if (SubTime(s.windowEnd, t) >= MinDragLength(m_rcOverview))
            s.windowStart = std::max<LONGLONG>(t, s.totalStart);
    } else if (d.part == 2) {
        if (SubTime(t, s.windowStart) >= MinDragLength(m_rcOverview))
            s.windowEnd = std::min<LONGLONG>(t, s.totalEnd);
    } else {
        CVRXTime length = SubTime(s.windowEnd, s.windowStart);
        CVRXTime from = AddTime(t, d.grabOffset), to = AddTime(from, length);
        if (from < s.totalStart) {
            from = s.totalStart;
            to = AddTime(from, length);
        } else if (to > s.totalEnd) {
            to = s.totalEnd;
            from = SubTime(to, length);
        }
        AlignToStep(from);
        AlignToStep(to);
        s.windowStart = from;
        s.windowEnd = to;
    }
    Refresh(true);
}

void CVRXTimeline::OnLButtonUp(POINT point)
{
    StopStepTimers();
    if (m_drag.newRange) {
        FinishNewRange(point);
    } else if (FindRange(m_nDraggedId)) {
        EndRangeDrag(point);
    } else if (m_drag.window || m_drag.overviewPos || m_drag.detailPos) {
        m_drag.part = -1;
        // Cleared before the capture is released, so a cancel request raised by the release finds
        // no drag to undo.
        m_drag.window = m_drag.overviewPos = m_drag.detailPos = false;
        EndCapture();
        UpdateCursorAndTip(point);
    }
    // The action already ran on the press, in PressButton; the release only restores the look, to
    // hot under the pointer and to normal elsewhere.
    int index = HitButton(point);
    bool changed = false;
    if (index >= 0 && m_buttons[static_cast<std::size_t>(index)].state != BtnDisabled) {
        changed = m_buttons[static_cast<std::size_t>(index)].state != BtnHot;
        m_buttons[static_cast<std::size_t>(index)].state = BtnHot;
    } else if (index < 0) {
        for (ToolButton& b : m_buttons)
            if (b.state == BtnHot || b.state == BtnPressed) {
                b.state = BtnNormal;
                changed = true;
            }
    }
    if (changed)
        Refresh();
}

// The caller must have checked that the dragged range exists, as it is used here without a test.
// Dropping it above or below the detail area deletes it if editing is allowed; dropping it beside
// the area, or in a corner, keeps it.
void CVRXTimeline::EndRangeDrag(POINT point)
{
    const Rect& band = m_rcDetail;
    bool outsideVertically = point.y < band.Y || point.y >= band.Y + band.Height;
    bool withinColumns = point.x > band.X && point.x < band.X + band.Width - 1;
    TimelineRange* range = FindRange(m_nDraggedId);
    if (outsideVertically && withinColumns && !m_style.noEditing) {
        DeleteRange(range->nId, true);
    } else {
        m_drag.part = -1;
        ApplyHeldValues(*range);
        Notify(TLN_RANGE_CHANGED, *range);
        Refresh();
    }
    HideTip();
    m_nDraggedId = -1;
    EndCapture();
    m_drag.cancelPending = false;
    UpdateCursorAndTip(point);
}

// Turns the drawn stretch or a click into a range, which must pass the owner's query and survive
// snapping before it is added.
void CVRXTimeline::FinishNewRange(POINT point)
{
    m_drag.newRange = false;
    EndCapture();
    m_drag.cancelPending = false;
    TimelineRange range;
    range.nId = m_nNextId;
    // Less than 5 pixels of travel counts as a click.
    if (std::abs(point.x - m_drag.newRangeStart.x) >= 5) {
        CVRXTime t0 = XToTime(m_drag.newRangeStart.x, true, true), t1 = XToTime(point.x, true, true);
        // Both limits are taken around the first point, so the new range cannot run over a
        // neighbour: drawn from 50 to 95 with the next range at 80, it ends at 80.
        CVRXTime lo = PrevRangeEnd(t0), hi = NextRangeStart(t0);
        if (t1 < lo)
            t1 = lo;
        else if (t1 > hi)
            t1 = hi;
        range.start = std::min<LONGLONG>(t0, t1);
        range.end = std::max<LONGLONG>(t0, t1);
    } else {
        CVRXTime t = XToTime(m_drag.newRangeStart.x, true, false);
        // A click gives 300 s after the point, with Shift 300 s before it, cut at the neighbour
        // and the visible window. A Shift click at 400 s with an earlier range ending at 250 s
        // gives 250 to 400 s.
        if (ShiftHeld()) {
            range.end = t;
            range.start = std::max<LONGLONG>({SubTime(t, kClickLength), PrevRangeEnd(t), m_style.windowStart});
        } else {
            range.start = t;
            range.end = std::min<LONGLONG>({AddTime(t, kClickLength), NextRangeStart(t), m_style.windowEnd});
        }
    }
    Refresh();
    if (!QueryAddRange(range))
        return;
    SnapTime(range.start, true);
    SnapTime(range.end, false);
    if (range.start == range.end) {
        AfxMessageBox(IDS_TIMELINE_EMPTY_RANGE, MB_ICONERROR);
        return;
    }
    // The number is used up only now, so a refused or empty range leaves it for the next one.
    ++m_nNextId;
    if (range.end > range.start) {
        m_ranges.push_back(range);
        RebuildOrder();
        Notify(TLN_RANGE_ADDED, m_ranges.back());
        SelectRange(range.nId, true, true);
    }
}

// Runs only when a cancel is pending, and puts back what the drag saved at its start. A cancelled
// range drag is also reported, since the owner has seen the moving values.
void CVRXTimeline::CancelDrag()
{
    if (!m_drag.cancelPending)
        return;
    m_drag.cancelPending = false;
    if (TimelineRange* range = FindRange(m_nDraggedId)) {
        range->start = m_drag.initialStart;
        range->end = m_drag.initialEnd;
        m_drag.part = -1;
        m_nDraggedId = -1;
        Notify(TLN_RANGE_CHANGED, *range);
        Refresh();
        HideTip();
        // A point outside the timeline's parts, which resets the drag cursor.
        UpdateCursorAndTip(POINT{0, 0});
    } else if (m_drag.window) {
        m_style.windowStart = m_drag.initialStart;
        m_style.windowEnd = m_drag.initialEnd;
        m_drag.window = false;
        Refresh();
    } else if (m_drag.overviewPos || m_drag.detailPos) {
        m_drag.overviewPos = m_drag.detailPos = false;
        SetPosition(m_drag.initialStart, false, true);
        Refresh();
    }
}

bool CVRXTimeline::OnKeyDown(WPARAM key)
{
    int arrow = ArrowIndex(key);
    if (key == VK_ESCAPE && IsDragging()) {
        EndCapture();
        // Set by hand because a move by arrow keys holds no capture, so no capture message would
        // ask for the cancel.
        m_drag.cancelPending = true;
        CancelDrag();
        return true;
    }
    // Arrow keys that cannot move a range are returned as not handled and go on to the default
    // processing.
    if (arrow < 0 || !FindRange(m_nSelectedId) || m_bLocked || m_nPlayState != Stopped)
        return false;
    bool repeat = m_keyDown[arrow];
    m_keyDown[arrow] = true;
    // A repeat that arrives while a step still runs (the owner's answer
    // may run the event loop) is dropped.
    if (m_inKeyMove)
        return true;
    KeyMove(key, repeat);
    return true;
}

// Treats a held arrow key as a drag of the selected range: the first press saves the old values
// and the limits, and OnKeyUp ends it. With Shift only the end moves, otherwise the whole range at
// its initial length.
void CVRXTimeline::KeyMove(WPARAM key, bool repeat)
{
    m_inKeyMove = true;
    TimelineRange* range = FindRange(m_nSelectedId);
    DragState& d = m_drag;
    bool backwards = key == VK_LEFT || key == VK_DOWN;
    bool first = m_nDraggedId < 0;
    if (first) {
        d.keyMoveStart = Now();
        m_nDraggedId = m_nSelectedId;
        d.initialStart = range->start;
        d.initialEnd = range->end;
        d.lower = m_style.freeMoving ? m_style.windowStart : PrevRangeEnd(d.initialStart);
        d.upper = m_style.freeMoving ? m_style.windowEnd : NextRangeStart(d.initialEnd);
    } else if (!repeat) {
        // Another arrow was pressed while the move goes on, so the result of the step before is
        // reported first.
        Notify(TLN_RANGE_CHANGED, *range);
    }
    int code;
    if (ShiftHeld()) {
        d.newStart = range->start;
        d.newEnd = range->end;
        StepTime(d.newEnd, backwards, !first);
        code = TLN_END_MOVING;
    } else {
        d.newStart = range->start;
        StepTime(d.newStart, backwards, !first);
        d.newEnd = AddTime(d.newStart, SubTime(d.initialEnd, d.initialStart));
        code = TLN_MOVING;
    }
    // A step that would cross the limit is dropped, not shortened: with an upper limit of 100, an
    // end at 101 leaves the range as it was.
    bool inside = backwards ? d.newStart >= d.lower : d.newEnd <= d.upper;
    if (inside) {
        if (code != TLN_END_MOVING)
            SnapTime(d.newStart, true);
        SnapTime(d.newEnd, false);
        if (d.newEnd > d.newStart) {
            range->start = d.newStart;
            range->end = d.newEnd;
            d.part = 1;
            // There is no pointer to follow, so a point at the range's start, halfway down the
            // detail area, stands in for it. It must lie inside that area for SpotCode to report a
            // range.
            UpdateCursorAndTip(POINT{TimeToX(d.newStart, true), m_rcDetail.Y + m_rcDetail.Height / 2});
            Refresh(true);
            Notify(code, *range);
        }
    }
    // Every path must get here, or OnKeyDown would swallow all further arrow keys.
    m_inKeyMove = false;
}

bool CVRXTimeline::OnKeyUp(WPARAM key)
{
    int arrow = ArrowIndex(key);
    if (arrow < 0)
        return false;
    bool wasDown = m_keyDown[arrow];
    // Cleared before the checks below, so the next press is not taken for a repeat even if nothing
    // was moved.
    m_keyDown[arrow] = false;
    TimelineRange* range = FindRange(m_nSelectedId);
    // After Escape no range is dragged any more, so releasing the key reports no second change.
    if (!range || !wasDown || m_nDraggedId < 0)
        return false;
    m_nDraggedId = -1;
    m_drag.part = -1;
    m_drag.keyMoveStart = 0;
    UpdateCursorAndTip(POINT{0, 0});
    ApplyHeldValues(*range);
    Refresh();
    Notify(TLN_RANGE_CHANGED, *range);
    return true;
}

void CVRXTimeline::OnTimer(UINT_PTR id)
{
    if (id == kHeldTimer) {
        OnHeldTimer();
    } else if (id == kStepBackTimer || id == kStepForwardTimer) {
        StepKeyFrame(id == kStepBackTimer);
        // Armed again after each step, so from the first tick on the steps follow at 200 ms until
        // StopStepTimers runs.
        if (m_hWnd)
            SetTimer(id, kRepeatMs);
    }
}

void CVRXTimeline::StopStepTimers()
{
    if (!m_hWnd)
        return;
    KillTimer(kStepBackTimer);
    KillTimer(kStepForwardTimer);
}

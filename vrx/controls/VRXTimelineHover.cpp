// The timeline's window: what lies under the pointer, the hover marks,
// cursors and tips.
#include "vrx/controls/VRXTimeline.h"

#include "platform/win/StringTable.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/controls/VRXTimelineMath.h"
#include "vrx/controls/VRXTimelineResources.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// Spot codes of the cursor and tip choice.
enum Spot {
    SpotNone = -1,
    SpotWindowLeft = 0, SpotWindowBody = 1, SpotWindowBodyDrag = 2, SpotWindowRight = 3,
    SpotOverviewPos = 4, SpotOverviewPosDrag = 5,
    // SpotRangeStart to SpotRangeEnd must stay consecutive: UpdateCursorAndTip tests them as one
    // interval, 6 to 9.
    SpotRangeStart = 6, SpotRangeBody = 7, SpotRangeBodyDrag = 8, SpotRangeEnd = 9,
    SpotRangeBand = 10, SpotNewRange = 11, SpotOutsideKeep = 12, SpotOutsideDelete = 13,
    SpotDetailPos = 14, SpotDetailPosDrag = 15,
};

} // namespace

// Returns 0 for the start edge, 1 for the body, 2 for the end edge and -1 for a miss. The start is
// asked first and wins where the edges of a very short range overlap: drawn from x 100 to 103,
// they cover 100-101 and 101-102, and pixel 101 gives 0.
int CVRXTimeline::HitRangePart(POINT point, const TimelineRange& range) const
{
    if (RectContains(range.rcStart, point))
        return 0;
    if (RectContains(range.rcBody, point))
        return 1;
    if (RectContains(range.rcEnd, point))
        return 2;
    return -1;
}

// Uses the part numbers of HitRangePart, with zones that reach 2 pixels beyond the marker. At the
// smallest marker width, 7, the body zone is 7 - 24 = -17 wide and cannot match, so so short a
// window is grabbed by its edges alone.
int CVRXTimeline::HitWindowPart(POINT point) const
{
    const Rect& m = m_rcWindowMarker;
    if (RectContains(Rect{m.X - 2, m.Y - 2, 12, m.Height + 4}, point))
        return 0;
    if (RectContains(Rect{m.X + 10, m.Y - 2, m.Width - 24, m.Height + 4}, point))
        return 1;
    if (RectContains(Rect{m.X + m.Width - 10, m.Y - 2, 12, m.Height + 4}, point))
        return 2;
    return -1;
}

// The first hit in the order of m_ranges wins. The part is written only on a hit, so callers
// preset it to -1.
TimelineRange* CVRXTimeline::HitRange(POINT point, int* part)
{
    for (TimelineRange& r : m_ranges) {
        int hit = HitRangePart(point, r);
        if (hit >= 0) {
            if (part)
                *part = hit;
            return &r;
        }
    }
    return nullptr;
}

// Over a disabled button nothing changes, neither the other buttons nor the capture.
void CVRXTimeline::HoverButtons(POINT point)
{
    int index = HitButton(point);
    bool changed = false;
    if (index >= 0 && m_buttons[static_cast<std::size_t>(index)].state != BtnDisabled) {
        for (int i = 0; i < kButtonCount; ++i) {
            ToolButton& b = m_buttons[static_cast<std::size_t>(i)];
            int want = i == index ? BtnHot : BtnNormal;
            if (b.state != BtnDisabled && b.state != want) {
                b.state = want;
                changed = true;
            }
        }
        // The capture is held while something is hot, so that the window still gets the move that
        // takes the pointer outside it and can clear the mark.
        BeginCapture();
    } else if (index < 0) {
        // Buttons, window marker and ranges share one capture. Each hover method releases it only
        // when the other two have nothing under the pointer.
        for (ToolButton& b : m_buttons)
            if (b.state == BtnHot || b.state == BtnPressed) {
                b.state = BtnNormal;
                changed = true;
            }
        // Also after a press on a button that its own action disabled.
        if (m_hotWindowPart < 0 && m_hotRangeId < 0)
            EndCapture();
    }
    if (changed)
        Refresh();
}

// The overview position marker can lie over the window marker and goes first, as in SpotCode and
// OnLButtonDown. An unchanged part returns early, which spares a redraw on each mouse move.
void CVRXTimeline::HoverWindow(POINT point)
{
    int part = RectContains(m_rcOverviewPos, point) ? -1 : HitWindowPart(point);
    if (part == m_hotWindowPart)
        return;
    m_hotWindowPart = part;
    if (part >= 0)
        BeginCapture();
    else if (m_hotRangeId < 0 && HitButton(point) < 0)
        EndCapture();
    Refresh();
}

// Ranges turn hot only while playback is stopped and the timeline is unlocked. The range that is
// already hot is asked before the others, so the mark does not jump between ranges that overlap.
void CVRXTimeline::HoverRange(POINT point)
{
    int id = -1, part = -1;
    if (RectContains(m_rcRangeBand, point) && m_nPlayState == Stopped && !m_bLocked) {
        TimelineRange* hot = FindRange(m_hotRangeId);
        if (hot && HitRangePart(point, *hot) >= 0) {
            id = hot->nId;
            part = HitRangePart(point, *hot);
        } else if (TimelineRange* r = HitRange(point, &part)) {
            id = r->nId;
        }
    }
    if (id == m_hotRangeId && part == m_hotRangePart)
        return;
    m_hotRangeId = id;
    m_hotRangePart = id >= 0 ? part : -1;
    if (id >= 0)
        BeginCapture();
    else if (m_hotWindowPart < 0 && HitButton(point) < 0)
        EndCapture();
    // Releasing the capture can raise WM_CAPTURECHANGED, which sets this flag. It is cleared
    // because the change came from here and is no reason to cancel a drag.
    m_drag.cancelPending = false;
    Refresh();
}

// A running drag decides the code before anything under the pointer does, so the cursor stays the
// same when the pointer crosses other parts.
int CVRXTimeline::SpotCode(POINT point)
{
    const DragState& d = m_drag;
    if (TimelineRange* range = FindRange(m_nDraggedId)) {
        (void)range;
        if (RectContains(m_rcDetail, point))
            return d.part == 0 ? SpotRangeStart : d.part == 2 ? SpotRangeEnd : SpotRangeBodyDrag;
        // These are the column limits of EndRangeDrag. With X 4 and width 300, columns 5 to 302
        // above or below the detail area count as delete, while 4 and 303 count as keep.
        if (point.x <= m_rcDetail.X || point.x >= m_rcDetail.X + m_rcDetail.Width - 1)
            return SpotOutsideKeep;
        return SpotOutsideDelete;
    }
    if (d.window)
        return d.part == 0 ? SpotWindowLeft : d.part == 2 ? SpotWindowRight : SpotWindowBodyDrag;
    if (d.overviewPos)
        return SpotOverviewPosDrag;
    if (d.detailPos)
        return SpotDetailPosDrag;
    if (d.newRange)
        return SpotNewRange;
    if (RectContains(m_rcOverviewPos, point))
        return SpotOverviewPos;
    int windowPart = HitWindowPart(point);
    if (windowPart >= 0)
        return windowPart == 0 ? SpotWindowLeft : windowPart == 1 ? SpotWindowBody : SpotWindowRight;
    if (RectContains(m_rcDetailPos[0], point) || RectContains(m_rcDetailPos[1], point))
        return SpotDetailPos;
    // Existing ranges answer even when locked, so their times can still be read in the tip; only
    // the empty band needs editing to be allowed.
    if (RectContains(m_rcRangeBand, point) && m_nPlayState == Stopped) {
        int part = -1;
        if (HitRange(point, &part))
            return part == 0 ? SpotRangeStart : part == 1 ? SpotRangeBody : SpotRangeEnd;
        if (!m_bLocked && !m_style.noEditing)
            return SpotRangeBand;
    }
    return SpotNone;
}

void CVRXTimeline::SetSpotCursor(int code)
{
    HCURSOR cursor = nullptr;
    switch (code) {
    case SpotWindowLeft: case SpotWindowRight: case SpotRangeStart: case SpotRangeEnd: case SpotNewRange:
        cursor = LoadSystemCursor(IDC_SIZEWE);
        break;
    case SpotWindowBody: case SpotRangeBody: case SpotDetailPos: cursor = m_cursors[2]; break;
    case SpotWindowBodyDrag: case SpotRangeBodyDrag: case SpotDetailPosDrag: cursor = m_cursors[1]; break;
    case SpotOverviewPos: case SpotOverviewPosDrag: cursor = m_cursors[3]; break;
    case SpotRangeBand: cursor = m_cursors[4]; break;
    case SpotOutsideKeep: cursor = LoadSystemCursor(IDC_NO); break;
    case SpotOutsideDelete: cursor = m_cursors[0]; break;
    default: break;
    }
    // A null cursor is passed on once, to take back one set earlier. After that, moves over plain
    // areas leave the window's cursor alone.
    if (!cursor && !m_cursorSet)
        return;
    m_cursorSet = cursor != nullptr;
    if (m_hWnd)
        SetWindowCursor(m_hWnd, cursor);
}

// Writes the text that fits the spot into tool 1 (detail) or tool 2 (overview), then lets ApplyTip
// choose by rectangle. The texts of tools 3 and up stay as PreSubclassWindow loaded them.
void CVRXTimeline::UpdateCursorAndTip(POINT point)
{
    int code = SpotCode(point);
    SetSpotCursor(code);
    std::string lockedOr;
    if (code >= SpotRangeStart && code <= SpotRangeEnd) {
        // During a drag the dragged range supplies the times, even if another range lies under the
        // pointer.
        if (TimelineRange* r = FindRange(m_nDraggedId >= 0 ? m_nDraggedId : -1)) {
            ShowRangeTip(r->start, r->end);
        } else {
            int part = -1;
            if (TimelineRange* hit = HitRange(point, &part))
                ShowRangeTip(hit->start, hit->end);
        }
    } else if (code == SpotNewRange) {
        // A new range may be drawn leftwards, which leaves newEnd before newStart, so the two are
        // sorted for display.
        ShowRangeTip(std::min<LONGLONG>(m_drag.newStart, m_drag.newEnd),
                     std::max<LONGLONG>(m_drag.newStart, m_drag.newEnd));
    } else if (code == SpotOverviewPos) {
        SetTool(2, m_bLocked ? std::string() : LoadStringResource(IDS_TIMELINE_TIP_POSITION));
    } else if (code == SpotWindowLeft || code == SpotWindowBody || code == SpotWindowRight) {
        SetTool(2, m_bLocked ? std::string() : LoadStringResource(IDS_TIMELINE_TIP_WINDOW));
    } else if (code == SpotDetailPos) {
        SetTool(1, m_bLocked ? std::string() : LoadStringResource(IDS_TIMELINE_TIP_POSITION));
    } else if (RectContains(m_rcRangeBand, point) && m_nPlayState == Stopped) {
        std::string text;
        if (!m_bLocked && !m_style.noEditing) {
            std::string when;
            CVRXTime::FormatDurationString(when, XToTime(point.x, true, true), 19);
            text = FormatInsert(LoadStringResource(IDS_TIMELINE_TIP_ADD), {when});
        }
        SetTool(1, text);
    } else {
        // The tip shown goes; a button or label under the pointer shows its own.
        HideTip();
        ApplyTip(point, false);
        return;
    }
    ApplyTip(point, true);
}

void CVRXTimeline::ShowRangeTip(CVRXTime start, CVRXTime end)
{
    std::string a, b, length;
    CVRXTime::FormatDurationString(a, start, 19);
    CVRXTime::FormatDurationString(b, end, 19);
    CVRXTime::FormatDurationString(length, SubTime(end, start), 19);
    SetTool(1, a + " - " + b + " (" + length + ")");
}

void CVRXTimeline::SetTool(int tool, const std::string& text)
{
    m_toolText[static_cast<std::size_t>(tool)] = text;
}

// Clearing m_shownTip matters as much as the empty tip: otherwise ApplyTip would take the same
// text for already shown and not send it again.
void CVRXTimeline::HideTip()
{
    m_shownTip.clear();
    if (WindowPeer* peer = m_hWnd ? GetWindowPeer(m_hWnd) : nullptr)
        peer->SetToolTip(std::string(), -1, 5000);
}

void CVRXTimeline::ApplyTip(POINT point, bool bandTools)
{
    std::string text;
    // The highest tool number wins where rectangles overlap. Without bandTools the search stops at
    // 3, so old texts left in tools 1 and 2 cannot appear.
    for (int tool = kToolCount; tool >= (bandTools ? 1 : 3); --tool)
        if (RectContains(m_toolRect[static_cast<std::size_t>(tool)], point)) {
            text = m_toolText[static_cast<std::size_t>(tool)];
            break;
        }
    if (!CVRXVisualManager::GetInstance().m_tooltipsEnabled)
        text.clear();
    if (text == m_shownTip)
        return;
    m_shownTip = text;
    if (WindowPeer* peer = m_hWnd ? GetWindowPeer(m_hWnd) : nullptr)
        peer->SetToolTip(text, -1, 5000);
}

// Tool numbers start at 1; any number outside 1 to kToolCount gives an empty string.
std::string CVRXTimeline::GetToolText(int tool) const
{
    return tool >= 1 && tool <= kToolCount ? m_toolText[static_cast<std::size_t>(tool)] : std::string();
}

// The timeline's tool buttons, popup menus and commands.
#include "vrx/controls/VRXTimeline.h"

#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/controls/VRXTimelineMath.h"
#include "vrx/controls/VRXTimelineResources.h"

using namespace Gdiplus;

namespace {

// Turns tool button presses and popup menu choices into changes of play state, speed, zoom,
// position, selection and ranges, most of which are also told to the owner. HitButton gives the
// index that DoButton takes, and DoButton ignores a button whose state is BtnDisabled, so
// UpdateButtonStates has to run after the lock or the play state changes. Buttons 9 and 14 only
// open a menu, whose choice is handled in OnCommand. ShowMenu and OnCommand both index kSpeeds by
// command number, so the table and the command ids must keep the same order.
constexpr UINT kFirstRepeatMs = 500;

// The speed menu's commands in its order: factor and slower.
struct SpeedItem {
    int factor;
    bool slower;
};
// The index is the offset from ID_TIMELINE_SPEED_16, so entry 6, factor 4 and slower, belongs to
// ID_TIMELINE_SPEED_16 + 6. An entry added or moved here needs the same change in the ids.
constexpr SpeedItem kSpeeds[] = {{16, false}, {8, false}, {4, false}, {2, false}, {1, false},
                                 {2, true},   {4, true},  {8, true},  {16, true}};

} // namespace

int CVRXTimeline::HitButton(POINT point) const
{
    for (int i = 0; i < kButtonCount; ++i) {
        // Buttons 0 and 1 are the two halves of one audio switch: just the one that would change
        // m_bAudioOff can be hit.
        if ((i == 0 && m_bAudioOff) || (i == 1 && !m_bAudioOff))
            continue;
        if (RectContains(m_buttons[static_cast<std::size_t>(i)].rect, point))
            return i;
    }
    return -1;
}

// Rebuilds every state from the lock and the play state, so a hot or pressed state is lost as
// well. The lock wins over the play state and leaves only 3, 5 and 6 usable, which are zoom and
// the jumps between ranges.
void CVRXTimeline::UpdateButtonStates()
{
    if (m_bLocked) {
        for (int i = 0; i < kButtonCount; ++i)
            m_buttons[static_cast<std::size_t>(i)].state = i == 3 || i == 5 || i == 6 ? BtnNormal : BtnDisabled;
        return;
    }
    for (ToolButton& b : m_buttons)
        b.state = BtnNormal;
    auto disable = [this](std::initializer_list<int> list) {
        for (int i : list)
            m_buttons[static_cast<std::size_t>(i)].state = BtnDisabled;
    };
    switch (m_nPlayState) {
    case Playing: disable({11, 12, 13, 14}); break;
    case PlayingBackwards: disable({7, 12, 13, 14}); break;
    case Paused: disable({10, 14}); break;
    default: disable({10, 8}); break;
    }
}

double CVRXTimeline::CurrentSpeed() const
{
    // Factor 4 gives 4.0, or 0.25 when slower. The factor must not be zero.
    return m_bSlower ? 1.0 / m_nSpeed : static_cast<double>(m_nSpeed);
}

void CVRXTimeline::ShowRefusedReverse()
{
    EndCapture(); // the box takes the mouse
    AfxMessageBox(IDS_TIMELINE_REVERSE_REFUSED, MB_OK);
}

void CVRXTimeline::StepKeyFrame(bool backwards)
{
    if (m_nPlayState == Playing || m_nPlayState == PlayingBackwards || !m_callback)
        return;
    CVRXTime t = m_position;
    // Steps a copy, so that a step that leads nowhere can be told apart and sends no notification.
    StepTime(t, backwards, false);
    if (t == m_position)
        return;
    m_position = t;
    TimelineNotify n;
    n.code = TLN_POSITION;
    n.start = t;
    n.speed = 1.0;
    Send(n);
}

void CVRXTimeline::DoButton(int index)
{
    if (index < 0 || index >= kButtonCount || m_buttons[static_cast<std::size_t>(index)].state == BtnDisabled)
        return;
    // Play, reverse, stop and pause need a selected range and do nothing while a range is being
    // dragged.
    bool transport = m_nDraggedId < 0 && FindRange(m_nSelectedId);
    switch (index) {
    case 0:
        m_bAudioOff = true;
        SendPlain(TLN_AUDIO_OFF);
        break;
    case 1:
        m_bAudioOff = false;
        SendPlain(TLN_AUDIO_ON);
        break;
    case 2:
        ZoomOut();
        break;
    case 3:
        // With Ctrl held this button zooms out, so both directions remain available when the lock
        // has disabled button 2.
        if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
            ZoomOut();
        else if (!ZoomIn())
            return;
        break;
    case 4:
        if (!ZoomIn())
            return;
        break;
    case 5:
    case 6: {
        bool previous = index == 5;
        if (m_bSingleRange) {
            // In single range mode the range has id 0, and the two buttons jump to its start and
            // its end.
            if (TimelineRange* r = FindRange(0))
                SetPosition(previous ? r->start : r->end, false, true);
        } else if (m_position.IsKnown()) {
            TimelineRange* r = previous ? RangeBefore(m_position) : RangeAfter(m_position);
            // If the neighbour is already selected, selecting it again would change nothing, so
            // the position goes to its start instead.
            if (r && r->nId == m_nSelectedId)
                SetPosition(r->start, false, true);
            else if (r)
                SelectRange(r->nId, true, true);
        }
        break;
    }
    case 7:
        if (transport) {
            SetPlayState(PlayingBackwards);
            // Reverse play is told as a negative speed: factor 4 and slower sends -0.25.
            SendPlayCode(TLN_PLAY_REVERSE, -CurrentSpeed(), 0);
        }
        break;
    case 8:
    case 10:
        if (transport) {
            SetPlayState(index == 8 ? Stopped : Paused);
            SendPlayCode(index == 8 ? TLN_STOP : TLN_PAUSE, 0.0, 0);
        }
        break;
    case 9:
        ShowMenu(IDR_TIMELINE_SPEED, 9);
        break;
    case 11:
        if (transport) {
            SetPlayState(Playing);
            SendPlayCode(TLN_PLAY, CurrentSpeed(), 0);
        }
        break;
    case 12:
    case 13:
        if (m_nPlayState != Playing && m_nPlayState != PlayingBackwards && m_callback) {
            CVRXTime before = m_position;
            StepKeyFrame(index == 12);
            // The timer starts only if the first step moved the position; its first tick comes
            // after 500 ms.
            if (m_position != before && m_hWnd)
                SetTimer(index == 12 ? kStepBackTimer : kStepForwardTimer, kFirstRepeatMs);
        }
        break;
    case 14:
        ShowMenu(IDR_TIMELINE_MODE, 14);
        break;
    }
    Refresh();
}

void CVRXTimeline::ShowMenu(UINT menuId, int button)
{
    CPopupMenu menu;
    if (!menu.LoadMenu(menuId) || !m_hWnd)
        return;
    if (menuId == IDR_TIMELINE_SPEED) {
        UINT checked = ID_TIMELINE_SPEED_1;
        // Factor 1 matches with either value of slower, since 1/1 is the same speed. Without a
        // match the check mark stays on normal speed.
        for (UINT i = 0; i < std::size(kSpeeds); ++i)
            if (kSpeeds[i].factor == m_nSpeed && (m_nSpeed == 1 || kSpeeds[i].slower == m_bSlower))
                checked = ID_TIMELINE_SPEED_16 + i;
        menu.CheckMenuItem(checked, MF_CHECKED);
    } else {
        menu.CheckMenuItem(m_style.deleteMode ? ID_TIMELINE_DELETE_MODE : ID_TIMELINE_COPY_MODE, MF_CHECKED);
    }
    EndCapture(); // the menu takes the mouse
    const Rect& r = m_buttons[static_cast<std::size_t>(button)].rect;
    POINT corner{r.X, r.Y + r.Height};
    ::ClientToScreen(m_hWnd, &corner);
    // No flag asks for the choice as a return value, so it reaches the window as a command
    // message.
    menu.TrackPopupMenu(0, corner.x, corner.y, m_hWnd);
}

void CVRXTimeline::OnContextMenu(POINT screen)
{
    SetFocus();
    POINT point = screen;
    ::ScreenToClient(m_hWnd, &point);
    if (!RectContains(m_rcRangeBand, point))
        return;
    for (TimelineRange& r : m_ranges)
        if (HitRangePart(point, r) >= 0 && r.nId != m_nSelectedId)
            SelectRange(r.nId, true, true);
    // A click on an empty part of the band keeps the earlier selection, and the menu then applies
    // to that range.
    if (!FindRange(m_nSelectedId))
        return;
    CPopupMenu menu;
    if (!menu.LoadMenu(IDR_TIMELINE_RANGE))
        return;
    menu.DeleteMenu(ID_TIMELINE_MERGE);
    if (m_bLocked) {
        menu.DeleteMenu(ID_TIMELINE_EDIT);
        menu.DeleteMenu(ID_TIMELINE_PREVIEW);
        menu.DeleteMenu(ID_TIMELINE_DELETE);
    }
    if (m_style.noEditing)
        menu.DeleteMenu(ID_TIMELINE_DELETE);
    EndCapture(); // the menu takes the mouse
    m_hotRangeId = m_hotRangePart = -1;
    menu.TrackPopupMenu(0, screen.x, screen.y, m_hWnd);
}

void CVRXTimeline::MoveRangeEdgeToPosition(bool start)
{
    TimelineRange* range = FindRange(m_nSelectedId);
    if (!range || m_position.IsUnknown())
        return;
    CVRXTime t = m_position;
    SnapTime(t, start);
    // The test follows the snap because snapping can push the time past the other edge. The range
    // must keep a length above zero: for 10 s to 20 s, a new start of 20 s is refused.
    if (start ? t >= range->end : t <= range->start)
        return;
    (start ? range->start : range->end) = t;
    Refresh();
    // Records an edge move as the last code, although none was sent, before the change itself is
    // told.
    m_nLastCode = start ? TLN_START_MOVING : TLN_END_MOVING;
    Notify(TLN_RANGE_CHANGED, *range);
}

void CVRXTimeline::OnCommand(UINT command)
{
    if (command >= ID_TIMELINE_SPEED_16 && command <= ID_TIMELINE_SPEED_1_16) {
        const SpeedItem& s = kSpeeds[command - ID_TIMELINE_SPEED_16];
        SetSpeed(s.factor, s.slower);
        return;
    }
    TimelineRange* selected = FindRange(m_nSelectedId);
    switch (command) {
    case ID_TIMELINE_EDIT:
        if (!m_bLocked && selected)
            Notify(TLN_EDIT_RANGE, *selected);
        break;
    case ID_TIMELINE_DELETE:
        if (selected)
            DeleteRange(selected->nId, true);
        break;
    case ID_TIMELINE_PREVIEW:
        if (selected) {
            SetPlayState(Playing);
            // Differs from the play button in the preview flag of 1, by which the owner can tell
            // the two apart.
            SendPlayCode(TLN_PLAY, CurrentSpeed(), 1);
        }
        break;
    case ID_TIMELINE_SET_START:
    case ID_TIMELINE_SET_END:
        MoveRangeEdgeToPosition(command == ID_TIMELINE_SET_START);
        break;
    case ID_TIMELINE_COPY_MODE:
    case ID_TIMELINE_DELETE_MODE:
        RequestMode(command == ID_TIMELINE_COPY_MODE);
        break;
    default:
        break;
    }
}

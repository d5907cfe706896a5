/*
 * Keeps collapsible groups of clickable tasks in a child window, paints them through the visual
 * manager and sends the parent a WM_COMMAND for a clicked task. Layout turns the groups, their
 * folding state and the scroll offset into rectangles that both painting and hit testing read, so
 * a change to that state has to be followed by Layout before either runs. Mouse messages set the
 * hot group, task or scroll band, and a click repeats that hit test before it scrolls, folds or
 * sends the command. Folding runs on a timer that changes one group's shown height step by step.
 * An index of -1 means none.
 */
#include "vrx/VRXTasksPane.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"
#include "vrx/VRXVisualManager.h"

#include <algorithm>

namespace {

constexpr int kMargin = 6;        // above, below and between the groups
// Beside the groups: the pane is as narrow as its longest task names.
constexpr int kSideMargin = 2;
constexpr int kCaptionHeight = 25;
constexpr int kTaskHeight = 22;
constexpr int kAreaPadding = 6;   // above the first and below the last task
constexpr int kTaskIndent = 1;
// The scroll buttons are bands across the top and bottom of the pane, so
// that scrolling takes none of the width the names need.
constexpr int kScrollButton = 14;
// Equal to kTaskHeight, so one click on a band or one wheel notch moves the list by one task row.
constexpr int kScrollStep = 22;
constexpr int kAnimationSteps = 6;
constexpr UINT kAnimationMs = 15;

// Counts an inverted rectangle as empty too. Layout produces those when the client is narrower
// than the two side margins: a width of 3 gives left 2 and right 1.
bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

// The kit's pane recoloured the kit's global bar colours while it painted;
// this pane takes its colours straight from the visual manager, so there
// is nothing to swap and put back.
CVRXTasksPane::CVRXTasksPane() = default;

CVRXTasksPane::~CVRXTasksPane()
{
    // The window goes while the members its message handler uses still exist, and before the image
    // list that painting draws from is destroyed.
    if (IsWindow())
        DestroyWindow();
    if (m_images)
        ImageList_Destroy(m_images);
}

BOOL CVRXTasksPane::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "VRXTasksPane", "", style | WS_CHILD, rect, parent, id);
}

int CVRXTasksPane::AddGroup(const std::string& caption)
{
    // The final -1 is the resting value of shown_height: the group's height then follows from its
    // collapsed flag and task count. A value of 0 or more overrides both while the group is
    // folding.
    m_groups.push_back(Group{caption, {}, false, {}, {}, -1});
    Layout();
    return GetGroupCount() - 1;
}

// Returns the new task's index within its group, or -1 for a group that does not exist. Indexes
// stay valid until RemoveAllGroups, the one place that takes entries out.
int CVRXTasksPane::AddTask(int group, const std::string& caption, int icon, UINT command)
{
    if (group < 0 || group >= GetGroupCount())
        return -1;
    auto& tasks = m_groups[static_cast<std::size_t>(group)].tasks;
    tasks.push_back(Task{caption, icon, command, {}});
    Layout();
    return static_cast<int>(tasks.size()) - 1;
}

void CVRXTasksPane::RemoveAllGroups()
{
    m_groups.clear();
    m_hotGroup = m_hotTask = -1;
    // OnAnimationStep indexes m_groups with this value, so it must not outlive the groups. A timer
    // still running finds -1 at its next tick and stops itself.
    m_animating = -1;
    m_scroll = 0;
    Layout();
}

int CVRXTasksPane::GetTaskCount(int group) const
{
    return group >= 0 && group < GetGroupCount() ? static_cast<int>(m_groups[static_cast<std::size_t>(group)].tasks.size())
                                                 : 0;
}

std::string CVRXTasksPane::GetGroupCaption(int group) const
{
    return group >= 0 && group < GetGroupCount() ? m_groups[static_cast<std::size_t>(group)].caption : std::string();
}

std::string CVRXTasksPane::GetTaskCaption(int group, int task) const
{
    return ValidTask(group, task)
               ? m_groups[static_cast<std::size_t>(group)].tasks[static_cast<std::size_t>(task)].caption
               : std::string();
}

UINT CVRXTasksPane::GetTaskCommand(int group, int task) const
{
    return ValidTask(group, task)
               ? m_groups[static_cast<std::size_t>(group)].tasks[static_cast<std::size_t>(task)].command
               : 0;
}

// The pane owns the list it builds here: a second call replaces the earlier list, and the
// destructor frees the last one. cx is the width of one icon; the height is that of the strip.
void CVRXTasksPane::SetIcons(const ImagePixels& strip, int cx, COLORREF mask)
{
    if (m_images)
        ImageList_Destroy(m_images);
    m_images = ImageList_Create(cx, strip.height, ILC_COLOR32 | ILC_MASK, 0, 4);
    ImageList_AddMasked(m_images, strip, mask);
    Invalidate();
}

bool CVRXTasksPane::ValidTask(int group, int task) const
{
    return group >= 0 && task >= 0 && group < GetGroupCount() && task < GetTaskCount(group);
}

void CVRXTasksPane::InvalidateTask(int group, int task)
{
    if (!ValidTask(group, task) || !IsWindow())
        return;
    RECT r = GetTaskRect(group, task);
    InflateRect(&r, 1, 1);
    InvalidateRect(&r, TRUE);
}

void CVRXTasksPane::SelectTask(int group, int task, UINT edge)
{
    // The old selection is invalidated before its indexes are overwritten, otherwise its frame
    // would stay on screen. An invalid pair clears the selection.
    InvalidateTask(m_selGroup, m_selTask);
    m_selGroup = group;
    m_selTask = task;
    m_edge = edge;
    if (ValidTask(group, task))
        InvalidateTask(group, task);
    else
        m_selGroup = m_selTask = -1;
}

// The open height whatever the folding state: three tasks give 2 * 6 + 3 * 22 = 78, and a group
// without tasks still gives 12.
int CVRXTasksPane::FullAreaHeight(const Group& g) const
{
    return 2 * kAreaPadding + static_cast<int>(g.tasks.size()) * kTaskHeight;
}

// Works without a window too, with a client of zero size, so groups can be added before Create;
// the rectangles get their real width on WM_SIZE.
void CVRXTasksPane::Layout()
{
    RECT client{0, 0, 0, 0};
    if (IsWindow())
        GetClientRect(&client);
    // Content first without scroll buttons, to learn whether they are needed.
    for (int pass = 0; pass < 2; ++pass) {
        const int right = client.right - kSideMargin;
        const int top = m_scrollButtons ? kScrollButton : 0;
        // Content starts below the upper band and is shifted up by the scroll offset, so
        // rectangles are in client coordinates and may be negative or lie under a band.
        int y = top + kMargin - m_scroll;
        for (Group& g : m_groups) {
            g.caption_rect = RECT{kSideMargin, y, right, y + kCaptionHeight};
            y += kCaptionHeight;
            int height = g.shown_height >= 0 ? g.shown_height : (g.collapsed ? 0 : FullAreaHeight(g));
            g.area = RECT{kSideMargin, y, right, y + height};
            // Tasks are placed at their full-height positions even when the group is folded or
            // folding; the area's bottom edge decides how much of them shows.
            int ty = y + kAreaPadding;
            for (Task& t : g.tasks) {
                t.rect = RECT{kSideMargin + kTaskIndent, ty, right - kTaskIndent, ty + kTaskHeight};
                ty += kTaskHeight;
            }
            y += height + kMargin;
        }
        // Adding the scroll offset and taking off the band makes this independent of both. One
        // open group with two tasks gives 6 + 25 + 56 + 6 = 93 at any scroll position, so the
        // second pass reaches the same decision about the bands and the two cannot alternate.
        m_contentHeight = y + m_scroll - top;
        const bool need = m_contentHeight > RectHeight(client) && RectHeight(client) > 0;
        if (need == m_scrollButtons)
            break;
        m_scrollButtons = need;
    }
    // Folding a group or enlarging the window can leave the offset past the new end. MaxScroll
    // does not depend on the offset, so the nested call finds it in range and goes no deeper.
    if (m_scroll > MaxScroll()) {
        m_scroll = MaxScroll();
        Layout();
    }
}

int CVRXTasksPane::MaxScroll() const
{
    RECT client{0, 0, 0, 0};
    if (IsWindow())
        GetClientRect(&client);
    // Both bands take away from the visible height. Content of 93 in a client of 80 leaves 80 - 28
    // = 52 visible, so the offset can reach 41.
    const int shown = RectHeight(client) - (m_scrollButtons ? 2 * kScrollButton : 0);
    return std::max(0, m_contentHeight - shown);
}

void CVRXTasksPane::ScrollBy(int pixels)
{
    // Positive pixels move towards the end of the list. MaxScroll is never negative, which keeps
    // the bounds of clamp in order.
    m_scroll = std::clamp(m_scroll + pixels, 0, MaxScroll());
    Layout();
    Invalidate();
}

// An empty rectangle stands for a task that cannot be hit, so hit testing needs no check of its
// own for folded groups. While a group folds, a task drops out as soon as its bottom edge is cut:
// with 47 pixels shown, the second task, ending at 50, is gone and the first, ending at 28,
// remains.
RECT CVRXTasksPane::GetTaskRect(int group, int task) const
{
    if (!ValidTask(group, task))
        return RECT{0, 0, 0, 0};
    const Group& g = m_groups[static_cast<std::size_t>(group)];
    const RECT& r = g.tasks[static_cast<std::size_t>(task)].rect;
    // A task outside its group's shown area (collapsed) is not shown.
    if (r.bottom > g.area.bottom)
        return RECT{0, 0, 0, 0};
    return r;
}

RECT CVRXTasksPane::GetCaptionRect(int group) const
{
    return group >= 0 && group < GetGroupCount() ? m_groups[static_cast<std::size_t>(group)].caption_rect
                                                 : RECT{0, 0, 0, 0};
}

bool CVRXTasksPane::IsGroupCollapsed(int group) const
{
    return group >= 0 && group < GetGroupCount() && m_groups[static_cast<std::size_t>(group)].collapsed;
}

void CVRXTasksPane::CollapseGroup(int group, bool collapse, bool animate)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    Group& g = m_groups[static_cast<std::size_t>(group)];
    if (g.collapsed == collapse)
        return;
    // Another group's animation ends where it was going.
    if (m_animating >= 0 && m_animating != group)
        m_groups[static_cast<std::size_t>(m_animating)].shown_height = -1;
    // Taken before the flag changes, because the resting height depends on it. A group reversed
    // halfway starts from the height it has now instead of jumping.
    const int from = g.shown_height >= 0 ? g.shown_height : (g.collapsed ? 0 : FullAreaHeight(g));
    g.collapsed = collapse;
    if (animate && IsWindow()) {
        g.shown_height = from;
        m_animating = group;
        SetTimer(kAnimationTimer, kAnimationMs);
    } else {
        g.shown_height = -1;
        m_animating = -1;
    }
    Layout();
    Invalidate();
}

void CVRXTasksPane::OnAnimationStep()
{
    // Reached when the animation was ended elsewhere, by RemoveAllGroups or by a fold without
    // animation, neither of which stops the timer.
    if (m_animating < 0) {
        KillTimer(kAnimationTimer);
        return;
    }
    Group& g = m_groups[static_cast<std::size_t>(m_animating)];
    const int target = g.collapsed ? 0 : FullAreaHeight(g);
    // Integer division can add a step: two tasks give a full height of 56 and a step of 9, so
    // closing runs 47, 38, 29, 20, 11, 2, 0. The min and max below make the last step land exactly
    // on the target, which the equality test relies on.
    const int step = std::max(FullAreaHeight(g) / kAnimationSteps, 1);
    g.shown_height = g.shown_height < target ? std::min(g.shown_height + step, target)
                                             : std::max(g.shown_height - step, target);
    if (g.shown_height == target) {
        g.shown_height = -1;
        m_animating = -1;
        KillTimer(kAnimationTimer);
    }
    Layout();
    Invalidate();
}

RECT CVRXTasksPane::ScrollButtonRect(bool up) const
{
    RECT client;
    GetClientRect(&client);
    return up ? RECT{0, 0, client.right, kScrollButton}
              : RECT{0, client.bottom - kScrollButton, client.right, client.bottom};
}

void CVRXTasksPane::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    CVRXVisualManager& look = CVRXVisualManager::GetInstance();
    RECT client;
    GetClientRect(&client);
    look.OnFillTasksPaneBackground(hdc, client);
    for (int gi = 0; gi < GetGroupCount(); ++gi) {
        const Group& g = m_groups[static_cast<std::size_t>(gi)];
        // A caption is hot only when no task is, since a hot task sets m_hotGroup as well.
        const bool hot = gi == m_hotGroup && m_hotTask < 0;
        if (!IsEmpty(g.caption_rect))
            look.OnDrawTasksGroupCaption(hdc, g.caption_rect, g.caption, hot, g.collapsed, true);
        if (IsEmpty(g.area))
            continue;
        look.OnFillTasksGroupInterior(hdc, g.area, false);
        look.OnDrawTasksGroupAreaBorder(hdc, g.area, false, g.caption.empty());
        // Tasks keep their full positions while a group folds, so without this clip they would be
        // drawn over the groups below. It has to be lifted before the next caption, which lies
        // outside this area.
        IntersectClipRect(hdc, g.area);
        for (int ti = 0; ti < static_cast<int>(g.tasks.size()); ++ti) {
            const Task& t = g.tasks[static_cast<std::size_t>(ti)];
            const bool selected = gi == m_selGroup && ti == m_selTask;
            // Shadow at the top left and highlight at the bottom right make the selected task look
            // pressed in. It keeps that look under the mouse, as the hot state is withheld from
            // it.
            if (selected)
                Draw3dRect(hdc, t.rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
            look.OnDrawTask(hdc, t.rect, t.caption, m_images, t.icon,
                            gi == m_hotGroup && ti == m_hotTask && !selected);
        }
        ResetClip(hdc);
    }
    if (m_scrollButtons) {
        // The bands cover what is scrolled under them; a way that goes no
        // further shows the pane's background.
        const bool way[2] = {m_scroll > 0, m_scroll < MaxScroll()};
        for (int down = 0; down < 2; ++down) {
            const RECT band = ScrollButtonRect(down == 0);
            look.OnFillTasksPaneBackground(hdc, band);
            if (way[down])
                look.OnDrawScrollButtons(hdc, band, down == 0, m_hotScroll == (down ? 1 : -1));
        }
    }
    EndPaint(m_hWnd, &ps);
}

// The bands are tested first and end the search, because tasks scrolled beneath them still have
// rectangles there. Only a change of the hot item repaints, so moving within one task costs no
// drawing.
void CVRXTasksPane::OnMouseMove(POINT at)
{
    int hotGroup = -1, hotTask = -1, hotScroll = 0;
    RECT up = ScrollButtonRect(true), down = ScrollButtonRect(false);
    if (m_scrollButtons && PtInRect(&up, at))
        hotScroll = -1;
    else if (m_scrollButtons && PtInRect(&down, at))
        hotScroll = 1;
    for (int gi = 0; gi < GetGroupCount() && hotGroup < 0 && !hotScroll; ++gi) {
        const Group& g = m_groups[static_cast<std::size_t>(gi)];
        if (PtInRect(&g.caption_rect, at))
            hotGroup = gi;
        for (int ti = 0; ti < static_cast<int>(g.tasks.size()) && hotGroup < 0; ++ti) {
            RECT r = GetTaskRect(gi, ti);
            if (PtInRect(&r, at))
                hotGroup = gi, hotTask = ti;
        }
    }
    if (hotGroup == m_hotGroup && hotTask == m_hotTask && hotScroll == m_hotScroll)
        return;
    m_hotGroup = hotGroup;
    m_hotTask = hotTask;
    m_hotScroll = hotScroll;
    Invalidate(FALSE);
}

void CVRXTasksPane::OnClick(POINT at)
{
    // Brings the hot state up to the click position, so the click acts on what lies under it even
    // if no move message came first.
    OnMouseMove(at);
    if (m_hotScroll) {
        ScrollBy(m_hotScroll * kScrollStep);
        return;
    }
    if (m_hotGroup < 0)
        return;
    if (m_hotTask < 0) {
        CollapseGroup(m_hotGroup, !IsGroupCollapsed(m_hotGroup));
        return;
    }
    const UINT command = GetTaskCommand(m_hotGroup, m_hotTask);
    // The command travels in the low word, so only its lower 16 bits arrive. The high word is 0
    // and lParam carries the pane's handle, as in a notification from a control.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CVRXTasksPane::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Only the move and button cases use this point; for the other messages lParam holds something
    // else, and for the wheel it holds screen coordinates.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_SIZE:
        Layout();
        Invalidate();
        return FALSE;
    case WM_PAINT:
        Paint();
        *result = 0;
        return TRUE;
    // Claims the background as erased, since Paint fills the whole client itself and a separate
    // erase would flicker.
    case WM_ERASEBKGND:
        *result = 1;
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(at);
        return FALSE;
    case WM_MOUSELEAVE:
        m_hotGroup = m_hotTask = -1;
        m_hotScroll = 0;
        Invalidate(FALSE);
        return FALSE;
    case WM_LBUTTONUP:
        OnClick(at);
        *result = 0;
        return TRUE;
    case WM_MOUSEWHEEL:
        // The high word is a signed delta, so the cast to short must come before the arithmetic.
        // Turning the wheel away from the user gives 120, which becomes -22 and moves the list
        // back towards its start.
        ScrollBy(-static_cast<short>(HIWORD(static_cast<DWORD>(wParam))) / 120 * kScrollStep);
        *result = 0;
        return TRUE;
    case WM_TIMER:
        // Timers with another id go on to the base class.
        if (wParam == kAnimationTimer) {
            OnAnimationStep();
            *result = 0;
            return TRUE;
        }
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

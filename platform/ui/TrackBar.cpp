/*
 * Runs a slider control from one window procedure, with its state held in a static map keyed by
 * window handle. Geometry is worked out as if the bar were horizontal and swapped for a vertical
 * one, so drawing, hit testing and dragging share one set of formulas. Mouse messages go through
 * press, drag and release, which change the position first and then send scroll messages. Those
 * and the custom-draw notices are sent to the bar's own window as reflected messages, and come
 * back into the procedure to be passed to the parent if nothing took them before.
 */
#include "platform/ui/TrackBar.h"

#include "platform/ui/Brush.h"
#include "platform/ui/ControlColors.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"

#include <algorithm>
#include <map>
#include <utility>

namespace ui {
namespace {

constexpr int kThumbSize = 14; // across and along the channel
constexpr int kChannelThickness = 4;
constexpr int kTicLength = 3;
constexpr int kTicCount = 10; // intervals of TBS_AUTOTICKS

// State of one bar. While max is not below min, pos stays within min to max, because setPos and
// setRange clamp it.
struct TrackBar {
    int min = 0;
    int max = 100;
    int pos = 0;
    int line = 1;
    int page = -1; // -1: a fifth of the range
    bool dragging = false;
    // The default follows the range as it changes: 0 to 100 gives 20, while 0 to 3 gives 3 / 5 =
    // 0, raised to 1 so that a page press still moves the thumb.
    int Page() const { return page >= 0 ? page : std::max(1, (max - min) / 5); }
};

// Map nodes do not move, so a reference to one bar stays valid while messages sent from its
// handlers add entries for other bars.
std::map<HWND, TrackBar>& bars()
{
    static std::map<HWND, TrackBar> map;
    return map;
}

bool vertical(HWND hwnd)
{
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & TBS_VERT) != 0;
}

// Geometry along the bar's axis: a horizontal bar as it stands, a vertical
// one with x and y swapped.
RECT swapped(const RECT& r)
{
    // Swapping twice gives the rectangle back, so the same call converts to axis coordinates and
    // from them.
    return RECT{r.top, r.left, r.bottom, r.right};
}

RECT axisClient(HWND hwnd)
{
    RECT client;
    GetClientRect(hwnd, &client);
    return vertical(hwnd) ? swapped(client) : client;
}

// The channel stops half a thumb short of both ends, so the thumb stays inside the client area at
// min and max. A horizontal client of 200 by 30 gives left 7, right 193, top 13 and bottom 17. The
// result is in client coordinates, so callers that calculate along the axis swap it again for a
// vertical bar.
RECT channelRect(HWND hwnd)
{
    RECT c = axisClient(hwnd);
    int top = (RectHeight(c) - kChannelThickness) / 2;
    // In a bar shorter than the thumb the right edge is held at the left one, giving width 0
    // instead of a negative width.
    RECT channel{kThumbSize / 2, top, std::max<LONG>(c.right - kThumbSize / 2, kThumbSize / 2), top + kChannelThickness};
    return vertical(hwnd) ? swapped(channel) : channel;
}

int positionToAxis(HWND hwnd, const TrackBar& bar)
{
    RECT channel = channelRect(hwnd);
    RECT along = vertical(hwnd) ? swapped(channel) : channel;
    int span = bar.max - bar.min;
    // An empty or inverted range has no scale; this also keeps the division below from dividing by
    // zero.
    if (span <= 0)
        return along.left;
    // The product is taken in 64 bits because a wide range times the width can exceed an int. With
    // the channel from 7 to 193 and a range of 0 to 100, position 50 gives 7 + 50 * 186 / 100 =
    // 100.
    return along.left + static_cast<int>(static_cast<long long>(bar.pos - bar.min) * RectWidth(along) / span);
}

RECT thumbRect(HWND hwnd, const TrackBar& bar)
{
    RECT c = axisClient(hwnd);
    int centre = positionToAxis(hwnd, bar);
    int top = (RectHeight(c) - kThumbSize) / 2;
    // The right edge is built from the left one plus the full size, so the thumb keeps its width
    // even if kThumbSize becomes odd. Centre 100 gives 93 to 107.
    RECT thumb{centre - kThumbSize / 2, top, centre - kThumbSize / 2 + kThumbSize, top + kThumbSize};
    return vertical(hwnd) ? swapped(thumb) : thumb;
}

// Inverse of positionToAxis, for dragging. Points beyond the channel count as its ends.
int axisToPosition(HWND hwnd, const TrackBar& bar, int x)
{
    RECT channel = channelRect(hwnd);
    RECT along = vertical(hwnd) ? swapped(channel) : channel;
    if (RectWidth(along) <= 0)
        return bar.min;
    long long offset = std::clamp<long long>(x - along.left, 0, RectWidth(along));
    // Adding half the width rounds to the nearest position. On a channel from 7 to 193 with range
    // 0 to 100, x = 101 gives (94 * 100 + 93) / 186 = 51.
    return bar.min + static_cast<int>((offset * (bar.max - bar.min) + RectWidth(along) / 2) / RectWidth(along));
}

// Offered to the bar's own window first; its procedure hands it to the parent.
LRESULT reflect(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(hwnd, OCM__BASE + message, wParam, lParam);
}

LRESULT toParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = GetParent(hwnd);
    return parent ? SendMessage(parent, message, wParam, lParam) : 0;
}

void notifyScroll(HWND hwnd, WORD code, int pos)
{
    UINT message = vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
    // The message carries only the low 16 bits of the position; TBM_GETPOS returns all of it.
    reflect(hwnd, message, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}

bool setPos(HWND hwnd, TrackBar& bar, int pos, bool redraw)
{
    // std::clamp needs its upper bound not to be below the lower one, so an inverted range
    // collapses to min.
    pos = std::clamp(pos, bar.min, std::max(bar.min, bar.max));
    // The result tells callers whether the thumb really moved, so a drag within one position
    // neither repaints nor notifies.
    if (pos == bar.pos)
        return false;
    bar.pos = pos;
    if (redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

void setRange(HWND hwnd, TrackBar& bar, int min, int max, bool redraw)
{
    // Setting the two ends one at a time can invert the range for a moment: with 0 to 100, a new
    // minimum of 200 puts pos at 200 until the maximum follows.
    bar.min = min;
    bar.max = max;
    bar.pos = std::clamp(bar.pos, bar.min, std::max(bar.min, bar.max));
    if (redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

void drawChannel(HDC hdc, const RECT& channel)
{
    FillSolidRect(hdc, channel, GetSysColor(COLOR_BTNSHADOW));
    RECT inner{channel.left + 1, channel.top + 1, channel.right - 1, channel.bottom - 1};
    FillSolidRect(hdc, inner, GetSysColor(COLOR_WINDOW));
}

void drawTics(HWND hwnd, HDC hdc)
{
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    if (!(style & TBS_AUTOTICKS) || (style & TBS_NOTICKS))
        return;
    RECT along = axisClient(hwnd);
    RECT channel = channelRect(hwnd);
    channel = vertical(hwnd) ? swapped(channel) : channel;
    // Tics start one pixel past the thumb's edge. For a height of 30 that is (30 + 14) / 2 + 1 =
    // 23, so they cover 23 to 26.
    int below = (RectHeight(along) + kThumbSize) / 2 + 1;
    // Ten intervals need eleven tics, the last on the channel's far end.
    for (int i = 0; i <= kTicCount; ++i) {
        int x = channel.left + RectWidth(channel) * i / kTicCount;
        RECT tic{x, below, x + 1, below + kTicLength};
        FillSolidRect(hdc, vertical(hwnd) ? swapped(tic) : tic, GetSysColor(COLOR_BTNTEXT));
    }
}

void drawThumb(HDC hdc, const RECT& thumb, bool pressed)
{
    Ellipse(hdc, thumb, GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
}

// One custom-draw stage; true when the owner left the default drawing.
LRESULT customDraw(HWND hwnd, HDC hdc, DWORD stage, DWORD_PTR item, const RECT& rect, bool selected)
{
    // The structure lives on the stack, so a handler may use its address only during the send.
    NMCUSTOMDRAW draw{{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), NM_CUSTOMDRAW},
                      stage,
                      hdc,
                      rect,
                      item,
                      selected ? CDIS_SELECTED : 0u,
                      0};
    return reflect(hwnd, WM_NOTIFY, draw.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
}

void paint(HWND hwnd, TrackBar& bar)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT client;
    GetClientRect(hwnd, &client);
    // Item notices are sent only if the answer to this first stage asks for them; otherwise the
    // default drawing runs for the three parts.
    bool items = (customDraw(hwnd, hdc, CDDS_PREPAINT, 0, client, false) & CDRF_NOTIFYITEMDRAW) != 0;
    auto item = [&](DWORD_PTR which, const RECT& rect, bool selected, auto drawDefault) {
        if (!items || customDraw(hwnd, hdc, CDDS_ITEMPREPAINT, which, rect, selected) != CDRF_SKIPDEFAULT)
            drawDefault();
    };
    RECT channel = channelRect(hwnd);
    RECT thumb = thumbRect(hwnd, bar);
    // The thumb comes last because it lies over the channel.
    item(TBCD_CHANNEL, channel, false, [&] { drawChannel(hdc, channel); });
    item(TBCD_TICS, client, false, [&] { drawTics(hwnd, hdc); });
    item(TBCD_THUMB, thumb, bar.dragging, [&] { drawThumb(hdc, thumb, bar.dragging); });
    EndPaint(hwnd, &ps);
}

int axisOf(HWND hwnd, LPARAM lParam)
{
    // The casts keep the sign: during a drag the mouse can be left of or above the client area,
    // where coordinates are negative.
    int x = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
    int y = static_cast<short>(HIWORD(static_cast<DWORD>(lParam)));
    return vertical(hwnd) ? y : x;
}

void press(HWND hwnd, TrackBar& bar, LPARAM lParam)
{
    POINT point{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
    SetFocus(hwnd);
    RECT thumb = thumbRect(hwnd, bar);
    if (PtInRect(&thumb, point)) {
        bar.dragging = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    // A press beside the thumb moves it by a page towards the press.
    bool before = axisOf(hwnd, lParam) < positionToAxis(hwnd, bar);
    // At 95 with a page of 20, a press after the thumb clamps to 100 and reports TB_PAGEDOWN. A
    // further press changes nothing and sends just TB_ENDTRACK.
    if (setPos(hwnd, bar, bar.pos + (before ? -bar.Page() : bar.Page()), true))
        notifyScroll(hwnd, before ? TB_PAGEUP : TB_PAGEDOWN, bar.pos);
    notifyScroll(hwnd, TB_ENDTRACK, bar.pos);
}

void drag(HWND hwnd, TrackBar& bar, LPARAM lParam)
{
    if (bar.dragging && setPos(hwnd, bar, axisToPosition(hwnd, bar, axisOf(hwnd, lParam)), true))
        notifyScroll(hwnd, TB_THUMBTRACK, bar.pos);
}

void release(HWND hwnd, TrackBar& bar)
{
    if (!bar.dragging)
        return;
    // Cleared before the messages go out, so a handler that causes a repaint gets the thumb
    // unpressed.
    bar.dragging = false;
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyScroll(hwnd, TB_THUMBPOSITION, bar.pos);
    notifyScroll(hwnd, TB_ENDTRACK, bar.pos);
}

} // namespace

LRESULT TrackBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before the lookup below, which would otherwise create the entry again for a dying
    // window.
    if (message == WM_NCDESTROY) {
        bars().erase(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // The first message for a window creates its entry with the default range and position.
    TrackBar& bar = bars()[hwnd];
    switch (message) {
    case TBM_GETPOS:
        return bar.pos;
    case TBM_SETPOS:
        setPos(hwnd, bar, static_cast<int>(lParam), wParam != 0);
        return 0;
    case TBM_GETRANGEMIN:
        return bar.min;
    case TBM_GETRANGEMAX:
        return bar.max;
    case TBM_SETRANGE:
        // Both ends are signed 16-bit halves of lParam, so a range such as -50 to 50 works; wider
        // ranges need the two separate messages.
        setRange(hwnd, bar, static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                 static_cast<short>(HIWORD(static_cast<DWORD>(lParam))), wParam != 0);
        return 0;
    case TBM_SETRANGEMIN:
        setRange(hwnd, bar, static_cast<int>(lParam), bar.max, wParam != 0);
        return 0;
    case TBM_SETRANGEMAX:
        setRange(hwnd, bar, bar.min, static_cast<int>(lParam), wParam != 0);
        return 0;
    case TBM_SETLINESIZE:
        return std::exchange(bar.line, static_cast<int>(lParam));
    case TBM_GETLINESIZE:
        return bar.line;
    case TBM_SETPAGESIZE: {
        int old = bar.Page();
        // A negative size brings back the default of a fifth of the range.
        bar.page = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETPAGESIZE:
        return bar.Page();
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
        if (auto* out = reinterpret_cast<RECT*>(lParam))
            *out = message == TBM_GETTHUMBRECT ? thumbRect(hwnd, bar) : channelRect(hwnd);
        return 0;
    case WM_PAINT:
        paint(hwnd, bar);
        return 0;
    case WM_ERASEBKGND:
        FillParentBackground(hwnd, reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_LBUTTONDOWN:
        press(hwnd, bar, lParam);
        return 0;
    case WM_MOUSEMOVE:
        drag(hwnd, bar, lParam);
        return 0;
    case WM_LBUTTONUP:
        release(hwnd, bar);
        return 0;
    // A reflected message that reaches this point was not taken by the window, and the parent's
    // answer becomes the result that reflect returns.
    case OCM__BASE + WM_NOTIFY:
    case OCM__BASE + WM_HSCROLL:
    case OCM__BASE + WM_VSCROLL:
        return toParent(hwnd, message - OCM__BASE, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace ui

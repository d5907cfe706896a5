/*
 * Works out and draws a scroll bar that has no window of its own. Places along the bar are
 * computed afresh from the rectangle, range and position, so HitTest, DragPos and Paint agree on
 * where the thumb lies. The owner sets the rectangle and range first, then passes a press to
 * HitTest and, for the thumb, to BeginDrag. DragPos only returns a position; the bar moves when
 * the owner applies it through SetPos.
 */
#include "vrx/controls/XListScrollBar.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/SysColors.h"
#include "vrx/controls/XListText.h"

#include <algorithm>

namespace {

// In pixels. A track shorter than this gets no thumb at all.
constexpr int kShortestThumb = 8;

void Edge(Gdiplus::Graphics& g, const RECT& r, bool pressed)
{
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    if (pressed) {
        FillSolid(g, RECT{r.left, r.top, r.right, r.top + 1}, shadow);
        FillSolid(g, RECT{r.left, r.top, r.left + 1, r.bottom}, shadow);
        FillSolid(g, RECT{r.left, r.bottom - 1, r.right, r.bottom}, shadow);
        FillSolid(g, RECT{r.right - 1, r.top, r.right, r.bottom}, shadow);
        return;
    }
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    FillSolid(g, RECT{r.left, r.top, r.right, r.top + 1}, light);
    FillSolid(g, RECT{r.left, r.top, r.left + 1, r.bottom}, light);
    FillSolid(g, RECT{r.left, r.bottom - 1, r.right, r.bottom}, shadow);
    FillSolid(g, RECT{r.right - 1, r.top, r.right, r.bottom}, shadow);
}

// A small triangle in the button, pointing back (up or left) or forward.
void Arrow(Gdiplus::Graphics& g, const RECT& button, bool vertical, bool back, int shift, COLORREF c)
{
    const int cx = (button.left + button.right) / 2 + shift, cy = (button.top + button.bottom) / 2 + shift;
    for (int i = 0; i < 4; ++i) {
        // For back the half widths run 0, 1, 2, 3, giving rows of 1, 3, 5 and 7 pixels with the
        // tip first; forward runs the other way.
        const int across = back ? i : 3 - i; // half the width of this row of the triangle
        const int along = i - 2;
        const RECT row = vertical ? RECT{cx - across, cy + along, cx + across + 1, cy + along + 1}
                                  : RECT{cx + along, cy - across, cx + along + 1, cy + across + 1};
        FillSolid(g, row, c);
    }
}

} // namespace

void CXListScrollBar::SetRange(int total, int page)
{
    m_total = std::max(total, 0);
    m_page = std::max(page, 0);
    // A shrinking range pulls the position back: at 90 of 100 with a page of 10, a new total of 50
    // leaves 40.
    m_pos = std::clamp(m_pos, 0, GetMaxPos());
}

int CXListScrollBar::GetMaxPos() const
{
    return std::max(m_total - m_page, 0);
}

bool CXListScrollBar::SetPos(int pos)
{
    pos = std::clamp(pos, 0, GetMaxPos());
    if (pos == m_pos)
        return false;
    m_pos = pos;
    return true;
}

int CXListScrollBar::Length() const
{
    return m_vertical ? RectHeight(m_rect) : RectWidth(m_rect);
}

int CXListScrollBar::ButtonLength() const
{
    // Square buttons, unless the bar is too short for two: 16 thick and 20 long gives 10 each and
    // no track.
    return std::min(m_vertical ? RectWidth(m_rect) : RectHeight(m_rect), Length() / 2);
}

int CXListScrollBar::TrackLength() const
{
    return std::max(Length() - 2 * ButtonLength(), 0);
}

int CXListScrollBar::ThumbLength() const
{
    // Being enabled means m_total is above m_page and so above 0, which makes the division safe
    // from zero. The track check keeps the clamp's lower bound from passing its upper one.
    if (!IsEnabled() || TrackLength() < kShortestThumb)
        return 0;
    // The thumb is to the track as the page is to the total: 168 * 10 / 50 gives 33 pixels. The
    // wider type keeps the product from overflowing with long lists.
    const long long length = static_cast<long long>(TrackLength()) * m_page / m_total;
    return std::clamp(static_cast<int>(length), kShortestThumb, TrackLength());
}

int CXListScrollBar::ThumbOffset() const
{
    const int span = TrackLength() - ThumbLength();
    const int max = GetMaxPos();
    // Position 0 puts the thumb against the first button and the last position against the second.
    // With a span of 135 and position 20 of 40, the offset is 67 past the button.
    return ButtonLength() + (max > 0 ? static_cast<int>(static_cast<long long>(span) * m_pos / max) : 0);
}

int CXListScrollBar::Along(POINT p) const
{
    return m_vertical ? p.y - m_rect.top : p.x - m_rect.left;
}

RECT CXListScrollBar::Segment(int from, int to) const
{
    return m_vertical ? RECT{m_rect.left, m_rect.top + from, m_rect.right, m_rect.top + to}
                      : RECT{m_rect.left + from, m_rect.top, m_rect.left + to, m_rect.bottom};
}

RECT CXListScrollBar::GetThumbRect() const
{
    if (!ThumbLength())
        return RECT{0, 0, 0, 0};
    return Segment(ThumbOffset(), ThumbOffset() + ThumbLength());
}

CXListScrollBar::Part CXListScrollBar::HitTest(POINT p) const
{
    if (!IsShown() || !PtInRect(&m_rect, p))
        return None;
    const int at = Along(p);
    if (at < ButtonLength())
        return LineBack;
    if (at >= Length() - ButtonLength())
        return LineForward;
    if (!ThumbLength())
        return None;
    if (at < ThumbOffset())
        return PageBack;
    return at < ThumbOffset() + ThumbLength() ? Thumb : PageForward;
}

void CXListScrollBar::BeginDrag(POINT p)
{
    // Keeps the spot where the thumb was gripped, so it does not jump to the pointer on the first
    // move.
    m_dragGrip = Along(p) - ThumbOffset();
}

int CXListScrollBar::DragPos(POINT p) const
{
    const int span = TrackLength() - ThumbLength();
    // The thumb has no room to move, and the division below would be by zero.
    if (span <= 0)
        return m_pos;
    const int offset = Along(p) - m_dragGrip - ButtonLength();
    // Adding half the span rounds to the nearest position. For an offset of 67, a span of 135 and
    // a maximum of 40 this gives 20, the position that ThumbOffset drew there; plain division
    // would give 19.
    const long long pos = (static_cast<long long>(offset) * GetMaxPos() + span / 2) / span;
    return std::clamp(static_cast<int>(pos), 0, GetMaxPos());
}

void CXListScrollBar::Paint(Gdiplus::Graphics& g, Part pressed) const
{
    if (!IsShown())
        return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    FillSolid(g, m_rect, face);
    const int button = ButtonLength();
    const COLORREF arrows = GetSysColor(IsEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const RECT back = Segment(0, button), forward = Segment(Length() - button, Length());
    for (const auto& [rect, isBack] : {std::pair{back, true}, std::pair{forward, false}}) {
        const bool down = pressed == (isBack ? LineBack : LineForward);
        FillSolid(g, rect, face);
        Edge(g, rect, down);
        Arrow(g, rect, m_vertical, isBack, down ? 1 : 0, arrows);
    }
    // The held stretch of track, from the button to the thumb, is darkened. It shrinks as the
    // thumb pages towards the pointer.
    if (pressed == PageBack || pressed == PageForward) {
        const RECT held = pressed == PageBack ? Segment(button, ThumbOffset())
                                              : Segment(ThumbOffset() + ThumbLength(), Length() - button);
        FillSolid(g, held, GetSysColor(COLOR_BTNSHADOW));
    }
    if (ThumbLength()) {
        const RECT thumb = GetThumbRect();
        FillSolid(g, thumb, GetSysColor(COLOR_SCROLLBAR));
        Edge(g, thumb, false);
    }
}

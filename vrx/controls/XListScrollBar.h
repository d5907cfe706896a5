// A scroll bar that a list window draws itself: an arrow button at each
// end, the track between them and a thumb as long as the page is to the
// range. Positions count in the owner's units (rows down, pixels across);
// the owner places the bar, feeds it the range and asks where a point lies.
#pragma once

#include "platform/ui/Wnd.h"

namespace Gdiplus {
class Graphics;
}

class CXListScrollBar {
public:
    enum Part { None, LineBack, LineForward, PageBack, PageForward, Thumb };

    // The system's width of a vertical bar (and height of a horizontal one).
    static constexpr int kThickness = 16;

    explicit CXListScrollBar(bool vertical) : m_vertical(vertical) {}

    // An empty rectangle hides the bar.
    void SetRect(const RECT& rect) { m_rect = rect; }
    const RECT& GetRect() const { return m_rect; }
    bool IsShown() const { return m_rect.right > m_rect.left && m_rect.bottom > m_rect.top; }
    // total units, of which page are in view; the position stays in range.
    void SetRange(int total, int page);
    int GetPage() const { return m_page; }
    int GetPos() const { return m_pos; }
    int GetMaxPos() const;
    // Whether the position changed.
    bool SetPos(int pos);
    // Scrolling makes sense: more units than fit the page.
    bool IsEnabled() const { return m_total > m_page; }

    Part HitTest(POINT p) const;
    RECT GetThumbRect() const;
    // A thumb drag: the press, then the position for each point it moves to.
    void BeginDrag(POINT p);
    int DragPos(POINT p) const;

    // Draws the bar; the part held down is drawn pressed.
    void Paint(Gdiplus::Graphics& g, Part pressed) const;

private:
    int Length() const;
    int ButtonLength() const;
    int TrackLength() const;
    int ThumbLength() const;
    int ThumbOffset() const;
    int Along(POINT p) const;
    RECT Segment(int from, int to) const;

    bool m_vertical;
    RECT m_rect{0, 0, 0, 0};
    int m_total = 0;
    int m_page = 0;
    int m_pos = 0;
    int m_dragGrip = 0;
};

// The nine-part stretch of a skin state: the state image is cut into three
// columns and three rows; corners keep their size, edges stretch one way and
// the centre both ways to fill the client rectangle. Rectangles and points
// given in state coordinates (text, focus, icon centre) follow the layout.
#pragma once

#include "platform/gdiplus/Bitmap.h"
#include "platform/ui/Region.h"
#include "vrx/GdiPlusTools.h"

#include <array>
#include <memory>

class CVRXNinePartLayout {
public:
    // Cells in row order: 0 top-left, 1 top, 2 top-right, 3 left, 4 centre,
    // 5 right, 6 bottom-left, 7 bottom, 8 bottom-right.
    static constexpr int kCells = 9;
    static constexpr Gdiplus::ARGB kColorKey = 0xFFFF00FF;

    // Cuts a state of this size: the outer columns are width / 3 wide, the
    // middle one takes the rest; rows likewise. A size of 0 or less in
    // either direction leaves no cells.
    void SetStateSize(int width, int height);
    // Lays the cells out over a client rectangle of this size (negative
    // sizes count as 0).
    void SetClientSize(int width, int height);

    bool IsEmpty() const { return m_stateWidth <= 0 || m_stateHeight <= 0; }
    Gdiplus::Rect SourceCell(int index) const;
    Gdiplus::Rect DestinationCell(int index) const;

    // A rectangle of the state on the layout: edges in the right column or
    // bottom row move with it; a width or height that spans cells grows
    // with the middle column or row.
    Gdiplus::Rect MapRect(const Gdiplus::Rect& rect) const;
    // A point of the state (an icon centre) on the layout: in a stretched
    // column or row scaled from the cell's start, in a corner only moved.
    Gdiplus::Point MapPoint(const Gdiplus::Point& point) const;

    // Composes the client-size image from the state image (of the state
    // size) and builds its region of pixels other than the colour key.
    // False, with no image and an empty region, when the image does not
    // have the state size or the layout or client is empty.
    bool Compose(const Gdiplus::Bitmap& stateImage);
    const Gdiplus::Bitmap* Composed() const { return m_composed.get(); }
    const PixelRegion& Region() const { return m_region; }
    // The composed region as a window region attached to the CRgn (which
    // must be empty); false without a composed image.
    bool CreateWindowRegion(CRgn& region) const;

private:
    // One direction of the layout.
    struct Span {
        int start = 0;
        int length = 0;
    };
    struct Axis {
        std::array<Span, 3> source;      // the cut of the state
        std::array<Span, 3> drawn;       // the part of each source span drawn
        std::array<Span, 3> destination; // where it is drawn
        void Cut(int size);
        void Lay(int clientSize);
        int CellOf(int v) const;
        int Shift() const { return destination[2].start - drawn[2].start; }
        int MapEdge(int v) const;
        int MapLength(int v, int length) const;
        int MapPoint(int v) const;
    };

    void Lay();
    void Discard();

    int m_stateWidth = 0;
    int m_stateHeight = 0;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    Axis m_x, m_y;
    std::unique_ptr<Gdiplus::Bitmap> m_composed;
    PixelRegion m_region;
};

/*
 * Stretches a small state image to a client size in nine parts, keeping the corners unscaled while
 * the edges and centre stretch. The two axes are handled separately: Cut splits the image length
 * into three spans, Lay places them in the client area, and Compose combines both axes pixel by
 * pixel. The mapping functions carry points and rectangles from image to client coordinates. Any
 * change of size discards the composed bitmap and its region, so Compose must succeed again before
 * CreateWindowRegion can.
 */
#include "vrx/VRXNinePartLayout.h"

#include "platform/gdiplus/Graphics.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// Nearest-neighbour sample of a destination pixel: the source pixel under
// the destination pixel's centre.
int sampleOf(int offset, int sourceLength, int destinationLength)
{
    // Doubling keeps the half-pixel centre in integers. Stretching 7 pixels to 36, offset 0 gives
    // 7 / 72 = 0 and offset 35 gives 497 / 72 = 6, so the result stays inside the source. The
    // destination length must not be 0.
    return static_cast<int>((2LL * offset + 1) * sourceLength / (2LL * destinationLength));
}

} // namespace

void CVRXNinePartLayout::Axis::Cut(int size)
{
    size = std::max(size, 0);
    int outer = size / 3;
    // The remainder goes to the middle: a size of 20 is cut into 6, 8 and 6.
    source = {Span{0, outer}, Span{outer, size - 2 * outer}, Span{size - outer, outer}};
}

void CVRXNinePartLayout::Axis::Lay(int clientSize)
{
    int client = std::max(clientSize, 0);
    int outer = source[0].length;
    if (client >= 2 * outer) {
        drawn = source;
        // An image of 21 on a client of 50 keeps outer parts of 7 and stretches the middle to 36.
        destination = {Span{0, outer}, Span{outer, client - 2 * outer}, Span{client - outer, outer}};
        return;
    }
    // Too small for both corners: each keeps its outer part, nothing of
    // the middle is drawn.
    int nearPart = client / 2, farPart = client - nearPart;
    // With outer parts of 7 and a client of 9, the near part is 4 and the far part 5, taken from
    // 16 to the image's end at 21.
    int size = source[2].start + source[2].length;
    drawn = {Span{0, nearPart}, source[1], Span{size - farPart, farPart}};
    destination = {Span{0, nearPart}, Span{nearPart, 0}, Span{nearPart, farPart}};
}

int CVRXNinePartLayout::Axis::CellOf(int v) const
{
    // Values outside the image fall into the nearest outer cell.
    if (v < source[1].start)
        return 0;
    return v >= source[2].start ? 2 : 1;
}

int CVRXNinePartLayout::Axis::MapEdge(int v) const
{
    return CellOf(v) == 2 ? v + Shift() : v;
}

int CVRXNinePartLayout::Axis::MapLength(int v, int length) const
{
    // The last covered pixel decides: a span inside one cell keeps its length, and one that
    // crosses a border changes by Shift() but never drops below 0.
    if (length <= 0 || CellOf(v) == CellOf(v + length - 1))
        return length;
    return std::max(0, length + Shift());
}

int CVRXNinePartLayout::Axis::MapPoint(int v) const
{
    int cell = CellOf(v);
    const Span& to = destination[cell];
    if (cell != 1)
        return v + to.start - drawn[cell].start;
    if (to.length == 0)
        return to.start;
    // With 21 stretched to 50, v = 10 is offset 3 in the middle: 7 * 36 / 14 = 18, which gives 25.
    return to.start + sampleOf(v - source[1].start, to.length, source[1].length);
}

void CVRXNinePartLayout::SetStateSize(int width, int height)
{
    m_stateWidth = std::max(width, 0);
    m_stateHeight = std::max(height, 0);
    if (IsEmpty())
        m_stateWidth = m_stateHeight = 0;
    // Cutting must come before Lay, which reads the source spans.
    m_x.Cut(m_stateWidth);
    m_y.Cut(m_stateHeight);
    Lay();
}

void CVRXNinePartLayout::SetClientSize(int width, int height)
{
    m_clientWidth = std::max(width, 0);
    m_clientHeight = std::max(height, 0);
    Lay();
}

void CVRXNinePartLayout::Lay()
{
    m_x.Lay(m_clientWidth);
    m_y.Lay(m_clientHeight);
    Discard();
}

void CVRXNinePartLayout::Discard()
{
    m_composed.reset();
    m_region.rects.clear();
}

Rect CVRXNinePartLayout::SourceCell(int index) const
{
    // Cells are numbered row by row, so index 5 is the right column of the middle row.
    const Span& x = m_x.source[index % 3];
    const Span& y = m_y.source[index / 3];
    return Rect{x.start, y.start, x.length, y.length};
}

Rect CVRXNinePartLayout::DestinationCell(int index) const
{
    const Span& x = m_x.destination[index % 3];
    const Span& y = m_y.destination[index / 3];
    return Rect{x.start, y.start, x.length, y.length};
}

Rect CVRXNinePartLayout::MapRect(const Rect& r) const
{
    if (IsEmpty())
        return r;
    return Rect{m_x.MapEdge(r.X), m_y.MapEdge(r.Y), m_x.MapLength(r.X, r.Width), m_y.MapLength(r.Y, r.Height)};
}

Point CVRXNinePartLayout::MapPoint(const Point& p) const
{
    if (IsEmpty())
        return p;
    return Point{m_x.MapPoint(p.X), m_y.MapPoint(p.Y)};
}

bool CVRXNinePartLayout::Compose(const Bitmap& stateImage)
{
    Discard();
    if (IsEmpty() || m_clientWidth == 0 || m_clientHeight == 0 ||
        static_cast<int>(stateImage.GetWidth()) != m_stateWidth ||
        static_cast<int>(stateImage.GetHeight()) != m_stateHeight)
        return false;
    // Keyed pixels are never copied, so they keep the key colour the image
    // starts with and stay out of the region.
    auto composed = std::make_unique<Bitmap>(m_clientWidth, m_clientHeight, kColorKey);
    ImageAttributes key;
    key.SetColorKey(Color(kColorKey), Color(kColorKey));
    for (int row = 0; row < 3; ++row) {
        const Span &fromY = m_y.drawn[row], &toY = m_y.destination[row];
        for (int column = 0; column < 3; ++column) {
            const Span &fromX = m_x.drawn[column], &toX = m_x.destination[column];
            // A span of length 0 runs no iteration, so sampleOf never divides by zero here.
            for (int dy = 0; dy < toY.length; ++dy) {
                int sy = fromY.start + sampleOf(dy, fromY.length, toY.length);
                for (int dx = 0; dx < toX.length; ++dx) {
                    ARGB pixel = stateImage.GetPixel(fromX.start + sampleOf(dx, fromX.length, toX.length), sy);
                    if (!key.IsKeyed(pixel))
                        composed->SetPixel(toX.start + dx, toY.start + dy, pixel);
                }
            }
        }
    }
    m_composed = std::move(composed);
    // The region comes from the composed bitmap, so it is in client coordinates.
    BuildColorKeyRegion(m_region, *m_composed, kColorKey, false);
    return true;
}

bool CVRXNinePartLayout::CreateWindowRegion(CRgn& region) const
{
    return m_composed && AttachPixelRegion(m_region, region);
}

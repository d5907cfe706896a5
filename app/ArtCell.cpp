/*
 * Paints simple shapes pixel by pixel into one cell of a horizontal image strip. The shapes go
 * through Dot, which drops pixels outside the cell and adds the cell's left edge, so they cannot
 * spill into a neighbour.
 */
#include "app/ArtCell.h"

#include <cmath>
#include <cstdlib>

using namespace Gdiplus;

void ArtCell::Dot(int x, int y, ARGB c)
{
    if (x >= 0 && x < 16 && y >= 0 && y < 16)
        m_b.SetPixel(m_x0 + x, y, c);
}

void ArtCell::Disc(double cx, double cy, double r, ARGB c, double inner)
{
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Measured from the pixel's centre: for cx = 8, columns 7 and 8 are both 0.5 away,
            // which keeps the disc symmetric.
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= r && d >= inner)
                Dot(x, y, c);
        }
}

void ArtCell::Box(int x, int y, int w, int h, ARGB c)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            Dot(i, j, c);
}

// Bresenham's line; both end points are painted.
void ArtCell::Line(int x1, int y1, int x2, int y2, ARGB c)
{
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Dot(x1, y1, c);
        if (x1 == x2 && y1 == y2)
            break;
        int e2 = 2 * err;
        if (e2 >= dy)
            err += dy, x1 += sx;
        if (e2 <= dx)
            err += dx, y1 += sy;
    }
}

// Painted from large to small, the last disc cutting the hole in the transparent colour.
void ArtCell::OpticalDisc(double cx, double cy, double r, ARGB c)
{
    Disc(cx, cy, r, 0xFF5A6470);
    Disc(cx, cy, r - 1, c);
    Disc(cx, cy, r * 0.45, 0xFFE8EEF4);
    Disc(cx, cy, 1.6, kArtKey);
}

ImagePixels PixelsOf(const Bitmap& b)
{
    ImagePixels out{static_cast<int>(b.GetWidth()), static_cast<int>(b.GetHeight()), {}};
    out.pixels.assign(b.Pixels(), b.Pixels() + static_cast<std::size_t>(out.width) * out.height);
    return out;
}

#include "vrx/GdiPlusText.h"

#include <algorithm>

using namespace Gdiplus;

bool FindInkBounds(const Bitmap& bitmap, int& minX, int& minY, int& maxX, int& maxY)
{
    bool found = false;
    int w = static_cast<int>(bitmap.GetWidth());
    int h = static_cast<int>(bitmap.GetHeight());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bitmap.GetPixel(x, y) == 0xFFFFFFFF)
                continue;
            if (!found) {
                minX = maxX = x;
                minY = maxY = y;
                found = true;
            }
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    return found;
}

void PlaceInkAxis(StringAlignment alignment, REAL& origin, REAL& boxStart, int inkMin, int inkMax, int bitmapExtent)
{
    REAL extent = static_cast<REAL>(inkMax - inkMin);
    switch (alignment) {
    case StringAlignmentNear:
        boxStart = origin;
        origin -= static_cast<REAL>(inkMin);
        break;
    case StringAlignmentCenter:
        boxStart = origin - extent / 2;
        origin = boxStart - static_cast<REAL>(inkMin);
        break;
    case StringAlignmentFar:
        boxStart = origin - extent;
        origin += static_cast<REAL>(bitmapExtent - inkMax);
        break;
    }
}

Status MeasureStringInk(PointF& origin, RectF& ink, Graphics& graphics, const std::string& text, const Font* font,
                        const StringFormat* format)
{
    StringFormat fallback;
    const StringFormat* f = format ? format : &fallback;
    RectF box;
    Status status = graphics.MeasureString(text, font, origin, f, &box);
    if (status != Ok)
        return status;
    Bitmap canvas(static_cast<INT>(box.Width + 1), static_cast<INT>(box.Height + 1), 0xFFFFFFFF);
    {
        Graphics g(&canvas);
        SolidBrush black{Color(0xFF000000)};
        g.DrawString(text, font, RectF{origin.X - box.X, origin.Y - box.Y, 0, 0}, nullptr, &black);
    }
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (!FindInkBounds(canvas, minX, minY, maxX, maxY)) {
        ink = box;
        return Ok;
    }
    RectF out{0, 0, static_cast<REAL>(maxX - minX), static_cast<REAL>(maxY - minY)};
    PlaceInkAxis(f->GetAlignment(), origin.X, out.X, minX, maxX, static_cast<int>(canvas.GetWidth()));
    PlaceInkAxis(f->GetLineAlignment(), origin.Y, out.Y, minY, maxY, static_cast<int>(canvas.GetHeight()));
    ink = out;
    return Ok;
}

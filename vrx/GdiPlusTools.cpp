/*
 * Converts between RECT, which stores edges, and Rect, which stores a corner and a size, and
 * transforms and fits rectangles on top of that. A colour key turns a bitmap into one-pixel-high
 * runs in a PixelRegion, and these become a window region by way of a RECT list. The grey copy is
 * made pixel by pixel into a new bitmap.
 */
#include "vrx/GdiPlusTools.h"

#include "platform/gdiplus/Graphics.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Gdiplus;

RECT GdiPlusRectToRect(const Rect& r)
{
    return RECT{r.X, r.Y, r.X + r.Width, r.Y + r.Height};
}

Rect RectToGdiPlusRect(const RECT& r)
{
    return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

namespace {

INT convertEdge(REAL v, bool round)
{
    // Rounding takes 2.5 to 3 and -2.5 to -3. Without it 2.3 and 2.0 both become 3. Zero takes the
    // negative branch: 0 with rounding, -1 without.
    if (round)
        return static_cast<INT>(v > 0 ? v + 0.5f : v - 0.5f);
    return static_cast<INT>(v > 0 ? v + 1 : v - 1);
}

LONG roundHalfUp(double v)
{
    return static_cast<LONG>(v + 0.5);
}

} // namespace

void RectFToRect(const RectF& in, Rect& out, bool round)
{
    // Edges are converted, not the size, so rectangles that share an edge still share it
    // afterwards. With rounding, X 0.6 and width 1.8 give edges 1 and 2, hence width 1.
    INT l = convertEdge(in.X, round);
    INT t = convertEdge(in.Y, round);
    INT r = convertEdge(in.X + in.Width, round);
    INT b = convertEdge(in.Y + in.Height, round);
    out = Rect{l, t, r - l, b - t};
}

void TransformRect(Rect& rect, const Matrix* matrix)
{
    Point corners[2] = {{rect.X, rect.Y}, {rect.GetRight(), rect.GetBottom()}};
    if (!matrix || matrix->TransformPoints(corners, 2) != Ok)
        return;
    // A quarter turn takes the corners (0,0) and (4,2) to (0,0) and (-2,4); sorting them gives
    // left -2, top 0, width 2 and height 4.
    INT left = std::min(corners[0].X, corners[1].X), right = std::max(corners[0].X, corners[1].X);
    INT top = std::min(corners[0].Y, corners[1].Y), bottom = std::max(corners[0].Y, corners[1].Y);
    rect = Rect{left, top, right - left, bottom - top};
}

void AspectFitRect(const RECT& containerIn, RECT& image, int alignment, int margin)
{
    // A side of zero length gives no ratio to keep, so image is left as it was.
    if (containerIn.right == containerIn.left || containerIn.bottom == containerIn.top ||
        image.right == image.left || image.bottom == image.top)
        return;
    // Edges may come in reversed; they are sorted first so that the margin shrinks the container.
    RECT c{std::min(containerIn.left, containerIn.right), std::min(containerIn.top, containerIn.bottom),
           std::max(containerIn.left, containerIn.right), std::max(containerIn.top, containerIn.bottom)};
    RECT i{std::min(image.left, image.right), std::min(image.top, image.bottom), std::max(image.left, image.right),
           std::max(image.top, image.bottom)};
    c.left += margin, c.top += margin, c.right -= margin, c.bottom -= margin;
    double cw = c.right - c.left, ch = c.bottom - c.top;
    double ratio = double(i.bottom - i.top) / double(i.right - i.left);
    auto share = [alignment](LONG space) { return alignment == 1 ? space / 2 : alignment == 2 ? space : 0; };
    RECT out;
    // A container taller in proportion than the image is filled across. For 200 by 100 without
    // margin, an image of 400 by 100 becomes 200 by 50, centred at top 25; one of 100 by 200 takes
    // the other branch and becomes 50 by 100 at left 75.
    if (ch / cw > ratio) {
        LONG h = roundHalfUp(ratio * cw);
        LONG top = c.top + share(static_cast<LONG>(ch) - h);
        out = RECT{c.left, top, c.right, top + h};
    } else {
        LONG w = roundHalfUp(ch / ratio);
        LONG left = c.left + share(static_cast<LONG>(cw) - w);
        out = RECT{left, c.top, left + w, c.bottom};
    }
    image = out;
}

void AspectFitGdiPlusRect(const Rect& container, Rect& image, int alignment, int margin)
{
    RECT img = GdiPlusRectToRect(image);
    AspectFitRect(GdiPlusRectToRect(container), img, alignment, margin);
    image = RectToGdiPlusRect(img);
}

bool PixelRegion::Contains(int x, int y) const
{
    return std::any_of(rects.begin(), rects.end(), [x, y](const Rect& r) {
        // The right and bottom edges are outside: a run at 3 of width 2 holds 3 and 4.
        return x >= r.X && x < r.GetRight() && y >= r.Y && y < r.GetBottom();
    });
}

Status BuildColorKeyRegion(PixelRegion& region, const Bitmap& bitmap, ARGB key, bool keyInside)
{
    region.rects.clear();
    if (bitmap.IsEmpty())
        return InvalidParameter;
    INT w = static_cast<INT>(bitmap.GetWidth());
    INT h = static_cast<INT>(bitmap.GetHeight());
    for (INT y = 0; y < h; ++y) {
        INT x = 0;
        while (x < w) {
            // The whole ARGB value is compared, alpha included. With keyInside false, a row of
            // key, key, other, other, key yields one run at 2 of width 2.
            auto inRun = [&](INT px) { return (bitmap.GetPixel(px, y) == key) == keyInside; };
            // The bounds test comes first in both loops, so GetPixel is not asked for column w.
            while (x < w && !inRun(x))
                ++x;
            INT start = x;
            while (x < w && inRun(x))
                ++x;
            if (x > start)
                region.rects.push_back(Rect{start, y, x - start, 1});
        }
    }
    if (region.rects.empty())
        region.rects.push_back(Rect{0, 0, w, h});
    return Ok;
}

bool CreateRegionFromBitmap(const CBitmap& bitmap, CRgn& region, COLORREF key, bool keyInside)
{
    std::unique_ptr<Bitmap> image(Bitmap::FromHBITMAP(bitmap, nullptr));
    PixelRegion pixels;
    // Each step runs only if the one before succeeded, so region is not touched when the bitmap
    // cannot be read.
    return image->GetLastStatus() == Ok &&
           BuildColorKeyRegion(pixels, *image, ArgbFromColorref(key), keyInside) == Ok &&
           AttachPixelRegion(pixels, region);
}

bool AttachPixelRegion(const PixelRegion& pixels, CRgn& region)
{
    std::vector<RECT> rects;
    std::transform(pixels.rects.begin(), pixels.rects.end(), std::back_inserter(rects), GdiPlusRectToRect);
    HRGN handle = ExtCreateRegion(rects);
    // Once attached, the handle belongs to the CRgn; a refused one still belongs to this function
    // and must be deleted here.
    if (region.Attach(handle))
        return true;
    DeleteObject(handle);
    return false;
}

// The caller owns the returned bitmap, also when the source is empty.
Bitmap* CreateGrayedBitmap(const Bitmap& source, ARGB keyLow, ARGB keyHigh)
{
    auto* grey = new Bitmap(static_cast<INT>(source.GetWidth()), static_cast<INT>(source.GetHeight()));
    if (source.IsEmpty())
        return grey;
    ImageAttributes key;
    key.SetColorKey(Color(keyLow), Color(keyHigh));
    std::size_t n = static_cast<std::size_t>(source.GetWidth()) * source.GetHeight();
    for (std::size_t i = 0; i < n; ++i) {
        Color c(source.Pixels()[i]);
        bool keyed = key.IsKeyed(c.GetValue());
        double v = 0.3 * c.GetR() + 0.59 * c.GetG() + 0.11 * c.GetB();
        BYTE g = static_cast<BYTE>(std::min(255.0, v));
        // The key is tested on the source colour, before greying. Pure red gives 76.5, cut to 76;
        // a keyed pixel loses colour and alpha alike.
        grey->Pixels()[i] = keyed ? 0 : MakeARGB(c.GetA(), g, g, g);
    }
    return grey;
}

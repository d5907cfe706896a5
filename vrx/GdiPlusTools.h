// Rectangle, region and image helpers of the program's GDI+ drawing.
#pragma once

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Matrix.h"
#include "platform/ui/GdiBitmap.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Region.h"

#include <vector>

RECT GdiPlusRectToRect(const Gdiplus::Rect& r);
Gdiplus::Rect RectToGdiPlusRect(const RECT& r);
// With round: edges rounded half away from zero; without: each edge moved
// one unit away from zero, then truncated.
void RectFToRect(const Gdiplus::RectF& in, Gdiplus::Rect& out, bool round);
// Transforms the top-left and bottom-right corners and rebuilds the
// rectangle from them (normalised, so a quarter turn keeps a positive
// size); unchanged when there is no matrix or the transformation fails.
void TransformRect(Gdiplus::Rect& rect, const Gdiplus::Matrix* matrix);
// Fits the image rectangle into the container keeping its aspect ratio;
// alignment 0 start, 1 centre, 2 end.
void AspectFitRect(const RECT& container, RECT& image, int alignment, int margin);
void AspectFitGdiPlusRect(const Gdiplus::Rect& container, Gdiplus::Rect& image, int alignment, int margin);

// A region as a union of one-pixel-high runs.
struct PixelRegion {
    std::vector<Gdiplus::Rect> rects;
    bool Contains(int x, int y) const;
};
// Runs of pixels that differ from the key (or, with keyInside, equal it);
// the whole bitmap when no run is found.
Gdiplus::Status BuildColorKeyRegion(PixelRegion& region, const Gdiplus::Bitmap& bitmap, Gdiplus::ARGB key,
                                    bool keyInside);
// The colour-key region of a GDI bitmap as a window region attached to the
// CRgn (which must be empty); false when it cannot be built or attached.
bool CreateRegionFromBitmap(const CBitmap& bitmap, CRgn& region, COLORREF key, bool keyInside);
// The pixel region as a window region attached to the CRgn (which must be
// empty); false when it cannot be attached.
bool AttachPixelRegion(const PixelRegion& pixels, CRgn& region);
// A grey copy of the bitmap: every channel 0.3 R + 0.59 G + 0.11 B, alpha
// kept, pixels in the colour-key range [low, high] made transparent.
Gdiplus::Bitmap* CreateGrayedBitmap(const Gdiplus::Bitmap& source, Gdiplus::ARGB keyLow, Gdiplus::ARGB keyHigh);

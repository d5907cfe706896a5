// Pixel painting of the program's small pictures: one 16 x 16 cell of an
// image strip whose transparent colour is magenta.
#pragma once

#include "platform/gdiplus/Bitmap.h"
#include "platform/ui/Resources.h"

constexpr Gdiplus::ARGB kArtKey = 0xFFFF00FF;

class ArtCell {
public:
    ArtCell(Gdiplus::Bitmap& b, int index) : m_b(b), m_x0(index * 16) {}
    void Dot(int x, int y, Gdiplus::ARGB c);
    void Disc(double cx, double cy, double r, Gdiplus::ARGB c, double inner = 0);
    void Box(int x, int y, int w, int h, Gdiplus::ARGB c);
    void Line(int x1, int y1, int x2, int y2, Gdiplus::ARGB c);
    // An optical disc with its hole.
    void OpticalDisc(double cx, double cy, double r, Gdiplus::ARGB c);

private:
    Gdiplus::Bitmap& m_b;
    int m_x0;
};

// The bitmap's pixels as an image resource.
ImagePixels PixelsOf(const Gdiplus::Bitmap& b);

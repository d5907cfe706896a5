#include "vrx/controls/VrxAboutLogos.h"

#include "platform/gdiplus/Graphics.h"
#include "vrx/VRXImages.h"

using namespace Gdiplus;

namespace {

constexpr int kWidth = 170, kHeight = 50;

// A white panel with a light frame; its corners are cut by one pixel and
// stay magenta.
void drawPanel(Graphics& g, int w, int h)
{
    SolidBrush white{Color(0xFFFFFFFF)};
    g.FillRectangle(&white, 1, 0, w - 2, h);
    g.FillRectangle(&white, 0, 1, w, h - 2);
    Pen frame(Color(0xFFC8D2DE));
    g.DrawLine(&frame, 2, 0, w - 2, 0);
    g.DrawLine(&frame, 2, h - 1, w - 2, h - 1);
    g.DrawLine(&frame, 0, 2, 0, h - 2);
    g.DrawLine(&frame, w - 1, 2, w - 1, h - 2);
}

// The product: a level meter of eight bars in a blue-to-teal gradient, the
// name and the line of business.
void drawProduct(void* graphics, int w, int h)
{
    auto& g = *static_cast<Graphics*>(graphics);
    drawPanel(g, w, h);
    const int bars[] = {14, 24, 34, 22, 30, 18, 26, 12};
    for (int i = 0; i < 8; ++i) {
        int top = 25 - bars[i] / 2;
        LinearGradientBrush bar(Rect{8 + i * 5, top, 3, bars[i]}, Color(0xFF1F5FA8), Color(0xFF2BB3A3),
                                LinearGradientModeVertical);
        g.FillRectangle(&bar, 8 + i * 5, top, 3, bars[i]);
    }
    Font name("Sans", 19, FontStyleBold);
    Font line("Sans", 10);
    SolidBrush navy{Color(0xFF1B3557)};
    SolidBrush grey{Color(0xFF5E6B7A)};
    g.DrawString("Melodara", &name, RectF{52, 5, 0, 0}, nullptr, &navy);
    g.DrawString("AUDIO STUDIO", &line, RectF{54, 30, 0, 0}, nullptr, &grey);
}

// The maker: a square mark of two overlapping blocks and the name.
void drawDeveloper(void* graphics, int w, int h)
{
    auto& g = *static_cast<Graphics*>(graphics);
    drawPanel(g, w, h);
    SolidBrush orange{Color(0xFFE07A1F)};
    SolidBrush plum{Color(0xFF5A2A6E)};
    g.FillRectangle(&plum, 10, 12, 18, 18);
    g.FillRectangle(&orange, 18, 20, 18, 18);
    Font name("Sans", 16, FontStyleBold);
    Font line("Sans", 10);
    SolidBrush ink{Color(0xFF2A2A33)};
    SolidBrush grey{Color(0xFF6E6E78)};
    g.DrawString("Varnholt", &name, RectF{46, 6, 0, 0}, nullptr, &ink);
    g.DrawString("M E D I A", &line, RectF{47, 29, 0, 0}, nullptr, &grey);
    Pen accent(Color(0xFFE07A1F), 2.0f);
    g.DrawLine(&accent, 112, 36, w - 10, 36);
}

} // namespace

ImagePixels DrawProductLogo()
{
    return DrawImagePixels(kWidth, kHeight, &drawProduct);
}

ImagePixels DrawDeveloperLogo()
{
    return DrawImagePixels(kWidth, kHeight, &drawDeveloper);
}

#include "vrx/VRXImages.h"

#include "platform/gdiplus/Graphics.h"

using namespace Gdiplus;

ImagePixels DrawImagePixels(int width, int height, void (*draw)(void* graphics, int width, int height))
{
    Bitmap bitmap(width, height, 0xFFFF00FF);
    {
        Graphics g(&bitmap);
        draw(&g, width, height);
    }
    ImagePixels out;
    out.width = width;
    out.height = height;
    out.pixels.assign(bitmap.Pixels(), bitmap.Pixels() + static_cast<std::size_t>(width) * height);
    return out;
}

namespace {

// A square button with a chevron pointing down (collapsed) or up (expanded).
void drawGroupButtons(void* graphics, int, int)
{
    auto& g = *static_cast<Graphics*>(graphics);
    for (int i = 0; i < 4; ++i) {
        bool hot = i % 2 == 1;
        bool expanded = i >= 2;
        int x = i * 16;
        SolidBrush face{Color(hot ? 0xFFFFFFFF : 0xFFE8E8E8)};
        g.FillRectangle(&face, x + 2, 2, 12, 12);
        Pen frame(Color(hot ? 0xFF3A6EA5 : 0xFF808080));
        g.DrawRectangle(&frame, Rect{x + 2, 2, 11, 11});
        Pen arrow(Color(0xFF202020), 1.0f);
        for (int row = 0; row < 2; ++row) {
            int y = expanded ? 9 - row * 3 : 5 + row * 3;
            int dir = expanded ? -1 : 1;
            g.DrawLine(&arrow, x + 5, y, x + 8, y + 2 * dir);
            g.DrawLine(&arrow, x + 8, y + 2 * dir, x + 11, y);
        }
    }
}

ImagePixels groupButtons()
{
    return DrawImagePixels(64, 16, &drawGroupButtons);
}

} // namespace

void RegisterFrameworkImages()
{
    RegisterGeneratedImage(IDB_VRX_TASKGROUP_BUTTONS, RT_BITMAP_NAME, &groupButtons);
}

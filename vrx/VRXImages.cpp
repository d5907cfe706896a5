/*
 * Draws the framework's button images, button skin and hand cursor in memory and returns their
 * pixels. Each generator passes a drawing function to DrawImagePixels, which starts from a magenta
 * bitmap, so whatever is left undrawn keeps that colour; the cursor generator turns it into zero
 * pixels afterwards. The drawing callback has no parameter for extra data, so the skin colours
 * reach it through a file-level pointer. RegisterFrameworkImages ties the generators to their
 * resource ids.
 */
#include "vrx/VRXImages.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Cursor.h"
#include "platform/win/StringTable.h"

using namespace Gdiplus;

ImagePixels DrawImagePixels(int width, int height, void (*draw)(void* graphics, int width, int height))
{
    Bitmap bitmap(width, height, 0xFFFF00FF);
    {
        // The inner block destroys the Graphics before the pixels are read, so drawing has ended
        // by then.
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
        // For i = 2 this gives expanded and not hot, drawn from x = 32.
        bool hot = i % 2 == 1;
        bool expanded = i >= 2;
        int x = i * 16;
        SolidBrush face{Color(hot ? 0xFFFFFFFF : 0xFFE8E8E8)};
        g.FillRectangle(&face, x + 2, 2, 12, 12);
        Pen frame(Color(hot ? 0xFF3A6EA5 : 0xFF808080));
        g.DrawRectangle(&frame, Rect{x + 2, 2, 11, 11});
        Pen arrow(Color(0xFF202020), 1.0f);
        for (int row = 0; row < 2; ++row) {
            // Collapsed lines start at y 5 and 8 with their tips at 7 and 10; expanded ones start
            // at 9 and 6 with tips at 7 and 4.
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

// Set only while DrawButtonSkin runs. Calls must not overlap, or one would draw with the other's
// colours.
const ButtonSkinLook* g_skinLooks = nullptr;

// One rounded state: a one-pixel frame whose corners are cut, the face a
// vertical gradient with a light line under the top edge.
void drawSkinStates(void* graphics, int, int h)
{
    auto& g = *static_cast<Graphics*>(graphics);
    for (int i = 0; i < 3; ++i) {
        const ButtonSkinLook& look = g_skinLooks[i];
        // The height doubles as the width of a state, so states have to be square: with h = 21 the
        // second one starts at x = 21.
        int x = i * h;
        LinearGradientBrush face(Rect{x + 1, 1, h - 2, h - 2}, Color(look.top), Color(look.bottom),
                                 LinearGradientModeVertical);
        g.FillRectangle(&face, x + 1, 1, h - 2, h - 2);
        SolidBrush frame{Color(look.frame)};
        g.FillRectangle(&frame, x + 2, 0, h - 4, 1);
        g.FillRectangle(&frame, x + 2, h - 1, h - 4, 1);
        g.FillRectangle(&frame, x, 2, 1, h - 4);
        g.FillRectangle(&frame, x + h - 1, 2, 1, h - 4);
        // These four pixels lie on the face and so must be drawn after it. Together with the
        // shortened edges they leave three magenta pixels at each outer corner.
        for (auto [cx, cy] : {std::pair{1, 1}, std::pair{h - 2, 1}, std::pair{1, h - 2}, std::pair{h - 2, h - 2}})
            g.FillRectangle(&frame, x + cx, cy, 1, 1);
        SolidBrush shine{Color(0x80FFFFFF)};
        g.FillRectangle(&shine, x + 2, 1, h - 4, 1);
    }
}

ImagePixels defaultSkin()
{
    static const ButtonSkinLook looks[3] = {{0xFFFDFDFD, 0xFFDCDCDC, 0xFF8A8A8A},
                                            {0xFFFFFFFF, 0xFFD6E6F7, 0xFF3C7FB1},
                                            {0xFFC4D8EC, 0xFFE4EEF8, 0xFF2C628B}};
    return DrawButtonSkin(looks);
}

// A pointing hand, 32 x 32, the fingertip at the top (the hot spot).
void drawHand(void* graphics, int, int)
{
    auto& g = *static_cast<Graphics*>(graphics);
    SolidBrush black{Color(0xFF000000)};
    SolidBrush white{Color(0xFFFFFFFF)};
    g.FillRectangle(&black, 5, 0, 4, 1);
    g.FillRectangle(&black, 4, 1, 6, 11);
    g.FillRectangle(&white, 5, 1, 4, 11);
    g.FillRectangle(&black, 4, 9, 13, 12);
    g.FillRectangle(&white, 5, 10, 11, 10);
    for (int finger = 0; finger < 3; ++finger)
        g.FillRectangle(&black, 8 + finger * 3, 10, 1, 4);
    g.FillRectangle(&black, 1, 12, 4, 5);
    g.FillRectangle(&white, 2, 13, 3, 3);
}

ImagePixels handCursor()
{
    ImagePixels px = DrawImagePixels(32, 32, &drawHand);
    // Only exact matches of the background colour are cleared, so a drawing function for this
    // cursor must not use magenta itself.
    for (auto& p : px.pixels)
        if (p == 0xFFFF00FF)
            p = 0;
    return px;
}

} // namespace

ImagePixels DrawButtonSkin(const ButtonSkinLook (&looks)[3])
{
    g_skinLooks = looks;
    ImagePixels px = DrawImagePixels(63, 21, &drawSkinStates);
    g_skinLooks = nullptr;
    return px;
}

void RegisterFrameworkImages()
{
    RegisterGeneratedImage(IDB_VRX_TASKGROUP_BUTTONS, RT_BITMAP_NAME, &groupButtons);
    RegisterGeneratedImage(IDB_VRX_BUTTON_SKIN, RT_PNG_NAME, &defaultSkin);
    // The layout string is registered under the same id as the skin it describes.
    RegisterStringTable({{IDB_VRX_BUTTON_SKIN, kButtonSkinLayout}});
    RegisterGeneratedImage(IDC_VRX_HAND_CURSOR, RT_CURSOR_NAME, &handCursor);
}

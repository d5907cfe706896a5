/*
 * Draws the program's pictures in code: a strip with one cell per task, the splash, and two round
 * icons. The strip is painted through ArtCell on the magenta key colour, the splash with GDI+
 * drawing calls, and the round icons pixel by pixel on a transparent ground. Every public function
 * here paints into a local bitmap and returns a copy of its pixels.
 */
#include "app/AurivoArt.h"

#include "app/ArtCell.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"

#include <cmath>
#include <cstdlib>

using namespace Gdiplus;

namespace {

// Order matters within a case: later shapes cover earlier ones, and shapes in kArtKey rub out what
// lies beneath, back to transparent. Numbers without a case, 5, 7, 17 and 18 in the strip, leave
// their cell empty.
void DrawIcon(ArtCell& c, int task)
{
    const ARGB blue = 0xFF2F6FC0, dark = 0xFF2B2B2B, red = 0xFFD23C32, green = 0xFF3E8E5A, amber = 0xFFE0A020;
    switch (task) {
    case 0: // internet radio: a mast sending waves
        c.Line(7, 6, 4, 15, dark), c.Line(8, 6, 11, 15, dark), c.Line(5, 12, 10, 12, dark);
        c.Disc(7.5, 5.5, 1.8, red);
        // The key-coloured box clears rows 6 to 11, leaving just the upper arc of the ring. It
        // also cuts through the mast and the red dot, which are therefore painted again; the
        // crossbar in row 12 is untouched.
        c.Disc(7.5, 5.5, 5.2, blue, 4.3), c.Box(2, 6, 12, 6, kArtKey), c.Disc(7.5, 5.5, 1.8, red);
        c.Line(7, 6, 4, 15, dark), c.Line(8, 6, 11, 15, dark);
        break;
    case 1: // capture: a microphone
        c.Box(6, 1, 4, 8, dark), c.Box(7, 2, 2, 6, 0xFF7A7A7A);
        // Here the box clears rows 2 to 7, so the lower arc stays as the holder, and the
        // microphone's body is drawn a second time over the gap.
        c.Disc(8, 7.5, 4.6, dark, 3.8), c.Box(3, 2, 10, 6, kArtKey), c.Box(6, 1, 4, 8, dark), c.Box(7, 2, 2, 6, 0xFF9A9A9A);
        c.Box(7, 12, 2, 2, dark), c.Box(5, 14, 6, 1, dark);
        break;
    case 2: // audio editor: a waveform
        for (int x = 1; x < 15; ++x) {
            // Gives half-heights from 1 to 6 around row 8. At x = 2, sin(1.8) * 6 is about 5.8,
            // cut to 5, plus 1 makes 6: a bar of 12 pixels from row 2.
            int h = static_cast<int>(std::abs(std::sin(x * 0.9)) * 6) + 1;
            c.Box(x, 8 - h, 1, 2 * h, x % 2 ? blue : 0xFF5B8FD6);
        }
        break;
    case 3: // CD copy: two discs
        c.OpticalDisc(6, 6, 5.5, 0xFFB8C8DA), c.OpticalDisc(10, 10, 5.5, 0xFFC9D9EA);
        break;
    case 4: // converter: two arrows
        c.Box(2, 4, 9, 2, green), c.Line(10, 2, 13, 5, green), c.Line(10, 7, 13, 4, green), c.Line(10, 3, 12, 5, green);
        c.Box(5, 10, 9, 2, blue), c.Line(5, 8, 2, 11, blue), c.Line(5, 13, 2, 10, blue), c.Line(5, 9, 3, 11, blue);
        break;
    case 6: // burn: a disc with a flame
        c.OpticalDisc(7, 9, 6.5, 0xFFC9D9EA), c.Disc(12, 4.5, 3.2, red), c.Disc(12, 5.5, 1.6, amber);
        break;
    case 8: // player: a play button
        c.Disc(8, 8, 7.4, green);
        // The row widths make the triangle: 2 pixels at y = 4, growing to 1 + 3 * 3 / 2 + 1 = 6 at
        // y = 7 and 8, and back to 2 at y = 11. The division is a whole-number one.
        for (int y = 4; y < 12; ++y)
            c.Box(6, y, 1 + (y < 8 ? y - 4 : 11 - y) * 3 / 2 + 1, 1, 0xFFFFFFFF);
        break;
    case 9: // online search: a magnifier over a globe
        c.Disc(6.5, 6.5, 5.5, blue, 4.2), c.Disc(6.5, 6.5, 4.2, 0xFFD8E8F8);
        c.Line(10, 10, 14, 14, dark), c.Line(11, 10, 15, 14, dark), c.Line(10, 11, 14, 15, dark);
        break;
    case 10: // erase: a disc with a cross
        c.OpticalDisc(7, 7, 6.5, 0xFFC9D9EA);
        c.Line(9, 9, 14, 14, red), c.Line(10, 9, 15, 14, red), c.Line(14, 9, 9, 14, red), c.Line(15, 9, 10, 14, red);
        break;
    case 11: // label editor: a tag
        c.Box(4, 3, 10, 10, amber), c.Line(4, 3, 1, 8, amber), c.Line(4, 12, 1, 8, amber);
        // Slants the left edge to a point: the strokes start at x = 5 for y = 4 and at x = 2 for y
        // = 8.
        for (int y = 4; y < 12; ++y)
            c.Box(1 + std::abs(y - 8) * 3 / 4 + 1, y, 3, 1, amber);
        c.Disc(5, 8, 1.2, 0xFFFFFFFF);
        break;
    case 12: // ripper: a disc and an arrow to a file
        c.OpticalDisc(6.5, 6.5, 6, 0xFFC9D9EA);
        c.Box(11, 7, 2, 6, green), c.Line(9, 11, 12, 14, green), c.Line(14, 11, 11, 14, green);
        break;
    case 13: // general settings: a gear
        c.Disc(8, 8, 6.2, 0xFF6A6A6A), c.Disc(8, 8, 2.2, kArtKey);
        // Eight teeth, 45 degrees apart, sit on a circle of radius 6.4 around the wheel's centre.
        for (int k = 0; k < 8; ++k) {
            double a = k * 3.14159 / 4;
            c.Disc(8 + std::cos(a) * 6.4, 8 + std::sin(a) * 6.4, 1.5, 0xFF6A6A6A);
        }
        break;
    case 14: // view: a window with a pane
        c.Box(1, 2, 14, 12, 0xFF5A6470), c.Box(2, 5, 12, 8, 0xFFFFFFFF), c.Box(2, 3, 12, 1, blue), c.Box(3, 6, 4, 6, 0xFFC9D9EA);
        break;
    case 15: // help: a question mark
        // The blue box removes the lower left part of the white ring, which leaves the hook of the
        // question mark.
        c.Disc(8, 8, 7.4, blue), c.Disc(8, 6, 3, 0xFFFFFFFF, 1.6), c.Box(4, 6, 4, 3, blue), c.Box(7, 9, 2, 2, 0xFFFFFFFF);
        c.Box(7, 12, 2, 2, 0xFFFFFFFF);
        break;
    case 16: // update: a circling arrow
        c.Disc(8, 8, 6.5, green, 4.8), c.Box(8, 0, 8, 7, kArtKey);
        c.Box(9, 1, 5, 2, green), c.Box(12, 1, 2, 5, green);
        break;
    case 19: // information
        c.Disc(8, 8, 7.4, blue), c.Box(7, 3, 2, 2, 0xFFFFFFFF), c.Box(7, 6, 2, 7, 0xFFFFFFFF), c.Box(6, 12, 4, 1, 0xFFFFFFFF);
        break;
    default:
        break;
    }
}

} // namespace

ImagePixels DrawTaskIcons()
{
    // The task number is the cell's index, so task 6 starts at x = 96. A task numbered 20 or
    // higher needs a wider strip and a longer loop.
    Bitmap strip(20 * 16, 16, kArtKey);
    for (int task = 0; task < 20; ++task) {
        ArtCell cell(strip, task);
        DrawIcon(cell, task);
    }
    return PixelsOf(strip);
}

ImagePixels DrawSplash()
{
    constexpr int w = 480, h = 280;
    Bitmap b(w, h, 0xFF000000);
    {
        // The enclosing block ends the Graphics object before PixelsOf reads the bitmap.
        Graphics g(&b);
        LinearGradientBrush back(Rect{0, 0, w, h}, Color(0xFF1F3B5C), Color(0xFF0E1A29), LinearGradientModeVertical);
        g.FillRectangle(&back, Rect{0, 0, w, h});
        // A band of waveform bars across the lower half.
        for (int x = 24; x < w - 24; x += 6) {
            // The first factor runs from 0 to 1 and the second from 0.3 to 1, so bar lies between
            // 4 and 64. At x = 24 it is 46: the bar starts at y = 154 and is 46 * 2 / 3 = 30
            // pixels high, ending above the line at y = 200.
            int bar = static_cast<int>((std::sin(x * 0.045) * 0.5 + 0.5) * (std::sin(x * 0.013) * 0.35 + 0.65) * 60) + 4;
            SolidBrush brush{Color(0xFF3F7FC8)};
            g.FillRectangle(&brush, Rect{x, 200 - bar, 4, bar * 2 / 3});
        }
        Pen line(Color(0xFFE0A020), 2.0f);
        g.DrawLine(&line, 24, 200, w - 24, 200);
        Font title("Sans", 30, FontStyleBold);
        Font sub("Sans", 14);
        SolidBrush white{Color(0xFFFFFFFF)};
        SolidBrush grey{Color(0xFFB8C8DA)};
        StringFormat left;
        g.DrawString("Melodara Audio Studio", &title, RectF{28, 48, w - 56.0f, 44}, &left, &white);
        g.DrawString("Rip, convert, record, burn and play radio", &sub, RectF{30, 96, w - 60.0f, 24}, &left, &grey);
        g.DrawString("Varnholt Media", &sub, RectF{30, h - 44.0f, w - 60.0f, 22}, &left, &grey);
    }
    return PixelsOf(b);
}

namespace {

ImagePixels DrawRoundIcon(ARGB face, bool note)
{
    Bitmap b(32, 32, 0x00000000);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
            // Pixels between 14 and 15 from the centre form the dark rim, nearer ones the face.
            // Those farther out keep alpha 0, so no key colour is needed here.
            if (d <= 15)
                b.SetPixel(x, y, d >= 14 ? 0xFF10263F : face);
        }
    if (note) {
        for (int y = 7; y < 22; ++y)
            for (int x = 18; x < 20; ++x)
                b.SetPixel(x, y, 0xFFFFFFFF);
        for (int y = 7; y < 10; ++y)
            for (int x = 20; x < 24; ++x)
                b.SetPixel(x, y, 0xFFFFFFFF);
        // The note's head is an ellipse: stretching the vertical distance by 1.3 leaves a
        // half-height of about 3 against a half-width of 4. It reaches under the stem, so the two
        // join.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (std::hypot(x + 0.5 - 15.5, (y + 0.5 - 22) * 1.3) <= 4)
                    b.SetPixel(x, y, 0xFFFFFFFF);
    }
    return PixelsOf(b);
}

} // namespace

ImagePixels DrawAppIcon()
{
    return DrawRoundIcon(0xFF2F6FC0, true);
}

ImagePixels DrawRecordingIcon()
{
    return DrawRoundIcon(0xFFD23C32, false);
}

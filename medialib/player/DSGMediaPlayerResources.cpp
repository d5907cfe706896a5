/*
 * Draws the control's default images pixel by pixel and registers them, together with its texts,
 * under the ids by which the painting code and the default style ask for them. Each image starts
 * as a PixelLayer, is filled by small shape helpers and ends in ToPixels as opaque ARGB. Button
 * and thumb strips hold three frames side by side on magenta, which stays wherever nothing is
 * drawn; bar and row pieces fill their whole area. A host can have the button strips drawn on its
 * own faces through MediaPlayerButtonStrip, which shares the drawing code with the registered
 * ones. The registration has to run before the default images and texts are looked up.
 */
#include "medialib/player/DSGMediaPlayerResources.h"

#include "medialib/player/DSGMediaPlayerStyle.h"

#include "platform/ui/PixelLayer.h"
#include "platform/ui/Resources.h"
#include "platform/win/StringTable.h"

#include <cmath>
#include <mutex>

namespace {

// A COLORREF keeps red in its low byte and ARGB keeps blue there, but magenta has both at full, so
// this equals the painter's colour key in either order.
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kGlyph = RGB(0xEC, 0xEF, 0xF3);
constexpr COLORREF kMuteMark = RGB(0xE0, 0x40, 0x3C);
// The glyph coordinates below are written for a face of 26 by 22 pixels; another size needs them
// redrawn.
constexpr int kButtonWidth = 26;
constexpr int kButtonHeight = 22;
constexpr int kSmallSize = 16;
constexpr int kRowHeight = 30;
// Shared by the bar's pieces and the thumb, so the knob's centre lies on the middle of the groove.
constexpr int kSeekHeight = 16;

// The first seven values must keep the order of button ids 0 to 6, because MediaPlayerButtonStrip
// casts an id straight to a Glyph. The snapshot is 7 here but has button id 8.
enum Glyph { GlyphSoundOn, GlyphMuted, GlyphPlay, GlyphStop, GlyphPause, GlyphPrevious, GlyphNext, GlyphSnapshot };

// Normal, hover, pressed.
constexpr MediaPlayerFaces kFaces = {{
    {RGB(0x4A, 0x50, 0x5A), RGB(0x2B, 0x2F, 0x36), RGB(0x14, 0x16, 0x1A)},
    {RGB(0x4C, 0x84, 0xC4), RGB(0x2A, 0x56, 0x8C), RGB(0x12, 0x2A, 0x48)},
    {RGB(0x1F, 0x42, 0x70), RGB(0x32, 0x62, 0x9C), RGB(0x0C, 0x1C, 0x30)},
}};

// Blends from a at t 0 to b at t 1, channel by channel: 74 and 43 at 0.5 give 58.5, rounded to 59.
// Outside 0 to 1 a channel could leave the range of a byte.
COLORREF Mix(COLORREF a, COLORREF b, double t)
{
    auto ch = [t](int x, int y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

// Rows from the top, each from left to right. Red moves from the low byte to bits 16 to 23, so
// RGB(0xEC, 0xEF, 0xF3) becomes 0xFFECEFF3. Magenta also comes out opaque; it turns transparent
// only by colour key.
ImagePixels ToPixels(const PixelLayer& l)
{
    ImagePixels out{l.Width(), l.Height(), {}};
    for (int y = 0; y < l.Height(); ++y)
        for (int x = 0; x < l.Width(); ++x) {
            COLORREF c = l.GetPixel(x, y);
            out.pixels.push_back(0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) |
                                 (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c));
        }
    return out;
}

// A vertical gradient over the rectangle.
void Gradient(PixelLayer& l, const RECT& r, COLORREF top, COLORREF bottom)
{
    int height = r.bottom - r.top;
    // Dividing by the height less one lets the last row reach the bottom colour: row 29 of 30 has
    // t 1. A single row takes the top colour instead of dividing by zero.
    for (int y = r.top; y < r.bottom; ++y)
        l.FillRect(RECT{r.left, y, r.right, y + 1}, Mix(top, bottom, height > 1 ? double(y - r.top) / (height - 1) : 0));
}

// A face with corners rounded by two pixels, a gradient, a frame and a
// light line under its top edge.
void DrawFace(PixelLayer& l, int left, int width, int height, const MediaPlayerFace& look)
{
    for (int y = 0; y < height; ++y) {
        // The outermost rows lose 2 pixels at each side and the next ones 1. The skipped corner
        // pixels keep the layer's magenta, which makes the corners look round.
        int inset = y == 0 || y == height - 1 ? 2 : y == 1 || y == height - 2 ? 1 : 0;
        COLORREF row = y == 0 || y == height - 1 ? look.frame : Mix(look.top, look.bottom, double(y) / (height - 1));
        l.FillRect(RECT{left + inset, y, left + width - inset, y + 1}, row);
        if (inset == 0) {
            l.SetPixel(left, y, look.frame);
            l.SetPixel(left + width - 1, y, look.frame);
        }
    }
    // In the second and the last but one row the frame runs one pixel further in, closing the
    // rounded corners.
    l.SetPixel(left + 1, 1, look.frame);
    l.SetPixel(left + width - 2, 1, look.frame);
    l.SetPixel(left + 1, height - 2, look.frame);
    l.SetPixel(left + width - 2, height - 2, look.frame);
    // Drawn after the rows, as it covers the gradient of row 1; it stops short of the two corner
    // pixels just set.
    l.FillRect(RECT{left + 2, 1, left + width - 2, 2}, Mix(look.top, RGB(0xFF, 0xFF, 0xFF), 0.35));
}

// Right and bottom are exclusive, as in FillRect: 6 to 9 is three pixels wide. The glyph helpers
// take dx and dy to move a shape to its frame in the strip.
void Box(PixelLayer& l, int dx, int dy, int left, int top, int right, int bottom, COLORREF colour)
{
    l.FillRect(RECT{left + dx, top + dy, right + dx, bottom + dy}, colour);
}

void Triangle(PixelLayer& l, int dx, int dy, POINT a, POINT b, POINT c)
{
    POINT p[] = {{a.x + dx, a.y + dy}, {b.x + dx, b.y + dy}, {c.x + dx, c.y + dy}};
    l.Polygon(p, 3, kGlyph, kGlyph);
}

void Speaker(PixelLayer& l, int dx, int dy)
{
    Box(l, dx, dy, 6, 9, 9, 14, kGlyph);
    POINT cone[] = {{8 + dx, 9 + dy}, {13 + dx, 5 + dy}, {13 + dx, 17 + dy}, {8 + dx, 13 + dy}};
    l.Polygon(cone, 4, kGlyph, kGlyph);
}

// An arc of the ring around (cx, cy) between the radii, right of the centre.
void Wave(PixelLayer& l, int dx, int dy, double cx, double cy, double inner, double outer)
{
    for (int y = 0; y < kButtonHeight; ++y)
        for (int x = int(cx) + 1; x < kButtonWidth; ++x) {
            // Distances are taken from pixel centres, hence the 0.5.
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // The last test keeps a wedge opening to the right. For centre (12, 11) and radii 3.2
            // to 4.4, pixel (15, 10) is 3.5 right and 0.5 up, at distance 3.54, and is set.
            if (d >= inner && d <= outer && std::abs(y + 0.5 - cy) < (x + 0.5 - cx) * 1.3)
                l.SetPixel(x + dx, y + dy, kGlyph);
        }
}

// The snapshot lens is ringed in the face colour under it.
void DrawGlyph(PixelLayer& l, Glyph glyph, int dx, int dy, COLORREF face)
{
    switch (glyph) {
    case GlyphSoundOn:
        Speaker(l, dx, dy);
        Wave(l, dx, dy, 12.0, 11.0, 3.2, 4.4);
        Wave(l, dx, dy, 12.0, 11.0, 6.0, 7.2);
        break;
    case GlyphMuted:
        Speaker(l, dx, dy);
        // Two bars, two pixels wide, move towards and past each other by one pixel a row, from
        // columns 15 and 20 to 20 and 15, which makes a cross.
        for (int i = 0; i < 6; ++i) {
            Box(l, dx, dy, 15 + i, 8 + i, 17 + i, 9 + i, kMuteMark);
            Box(l, dx, dy, 20 - i, 8 + i, 22 - i, 9 + i, kMuteMark);
        }
        break;
    case GlyphPlay: Triangle(l, dx, dy, {10, 5}, {18, 11}, {10, 17}); break;
    case GlyphStop: Box(l, dx, dy, 8, 6, 18, 16, kGlyph); break;
    case GlyphPause:
        Box(l, dx, dy, 8, 6, 11, 16, kGlyph);
        Box(l, dx, dy, 15, 6, 18, 16, kGlyph);
        break;
    case GlyphPrevious:
        Box(l, dx, dy, 7, 6, 9, 16, kGlyph);
        Triangle(l, dx, dy, {18, 6}, {10, 11}, {18, 16});
        break;
    case GlyphNext:
        Box(l, dx, dy, 17, 6, 19, 16, kGlyph);
        Triangle(l, dx, dy, {8, 6}, {16, 11}, {8, 16});
        break;
    case GlyphSnapshot:
        Box(l, dx, dy, 6, 8, 20, 17, kGlyph);
        Box(l, dx, dy, 10, 6, 15, 8, kGlyph);
        for (int y = 0; y < kButtonHeight; ++y)
            for (int x = 0; x < kButtonWidth; ++x) {
                // The lens is centred on the camera body, which spans 6 to 20 by 8 to 17: a dot up
                // to 1.8, then the ring up to 3.4.
                double d = std::hypot(x + 0.5 - 13.0, y + 0.5 - 12.5);
                if (d <= 3.4)
                    l.SetPixel(x + dx, y + dy, d <= 1.8 ? kGlyph : face);
            }
        break;
    }
}

ImagePixels ButtonStrip(Glyph glyph, const MediaPlayerFaces& faces)
{
    PixelLayer l(kButtonWidth * 3, kButtonHeight, kMagenta);
    for (std::size_t state = 0; state < 3; ++state) {
        const int left = int(state) * kButtonWidth;
        DrawFace(l, left, kButtonWidth, kButtonHeight, faces[state]);
        // The pressed frame moves its glyph one pixel right and down, so the button seems to sink.
        DrawGlyph(l, glyph, left + (state == 2 ? 1 : 0), state == 2 ? 1 : 0, faces[0].bottom);
    }
    return ToPixels(l);
}

// Fixes the glyph and the default faces at compile time, since registration takes a plain function
// without arguments.
template <Glyph G>
ImagePixels ButtonStrip()
{
    return ButtonStrip(G, kFaces);
}

// A screen with four corner arrows, small enough for the status line.
ImagePixels FullScreenStrip()
{
    PixelLayer l(kSmallSize * 3, kSmallSize, kMagenta);
    for (int state = 0; state < 3; ++state) {
        int dx = state * kSmallSize;
        DrawFace(l, dx, kSmallSize, kSmallSize, kFaces[state]);
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 chooses the right side and bit 1 the bottom. Each corner gets an L of two
            // strokes 4 pixels long: corner 3 fills row 12 from column 9 to 12 and column 12 from
            // row 9 to 12.
            bool right = corner & 1, bottom = corner & 2;
            int x = right ? 9 : 3, y = bottom ? 9 : 3;
            Box(l, dx, 0, x, bottom ? y + 3 : y, x + 4, bottom ? y + 4 : y + 1, kGlyph);
            Box(l, dx, 0, right ? x + 3 : x, y, right ? x + 4 : x + 1, y + 4, kGlyph);
        }
    }
    return ToPixels(l);
}

// A round knob: silver, lit blue under the pointer, darker blue held.
ImagePixels ThumbStrip()
{
    // An odd width gives the knob a middle column; the painter cuts the strip of 33 back into
    // frames of 11.
    constexpr int width = 11;
    constexpr COLORREF rims[3] = {RGB(0x9A, 0xA0, 0xA8), RGB(0x8C, 0xC4, 0xFF), RGB(0x3C, 0x78, 0xC0)};
    constexpr COLORREF cores[3] = {RGB(0xF2, 0xF4, 0xF6), RGB(0xD8, 0xEC, 0xFF), RGB(0x9C, 0xC8, 0xF4)};
    PixelLayer l(width * 3, kSeekHeight, kMagenta);
    for (int state = 0; state < 3; ++state)
        for (int y = 0; y < kSeekHeight; ++y)
            for (int x = 0; x < width; ++x) {
                double d = std::hypot(x + 0.5 - width / 2.0, y + 0.5 - kSeekHeight / 2.0);
                // Beyond 4.0 lies the plain rim; inside, the core blends towards the rim colour,
                // reaching at most 0.8 of the way.
                if (d <= 5.3)
                    l.SetPixel(state * width + x, y, d > 4.0 ? rims[state] : Mix(cores[state], rims[state], d / 5.0));
            }
    return ToPixels(l);
}

// A dark groove across the bar; the caps round its ends.
template <int Part>
ImagePixels SeekPiece()
{
    constexpr int width = 8;
    PixelLayer l(width, kSeekHeight, 0);
    for (int y = 5; y < 11; ++y)
        for (int x = 0; x < width; ++x) {
            // For a cap, the distance from the side that joins the middle; the middle piece is
            // never cut, so its tiles meet without a gap.
            int edge = Part == 0 ? width - 1 - x : Part == 2 ? x : width;
            int inset = y == 5 || y == 10 ? 2 : y == 6 || y == 9 ? 1 : 0;
            // In the left cap the groove starts at x 2 in rows 7 and 8, at 3 in rows 6 and 9 and
            // at 4 in rows 5 and 10. The right cap mirrors this.
            if (Part != 1 && edge >= width - 2 - inset)
                continue;
            // A dark upper and a light lower edge make the groove look sunken.
            COLORREF c = y == 5 ? RGB(0x0A, 0x0B, 0x0D) : y == 10 ? RGB(0x5A, 0x60, 0x68) : RGB(0x26, 0x29, 0x2E);
            l.SetPixel(x, y, c);
        }
    return ToPixels(l);
}

// The button row's panel: a gradient with a light top line; the caps are
// a little darker at the outer edge.
template <int Part>
ImagePixels RowPiece()
{
    constexpr int width = 6;
    PixelLayer l(width, kRowHeight, 0);
    // The colour changes only from top to bottom, so the middle piece can be repeated and cut at
    // any width.
    Gradient(l, RECT{0, 0, width, kRowHeight}, RGB(0x3C, 0x41, 0x49), RGB(0x16, 0x18, 0x1C));
    l.FillRect(RECT{0, 0, width, 1}, RGB(0x5C, 0x62, 0x6C));
    if (Part == 0)
        l.FillRect(RECT{0, 0, 1, kRowHeight}, RGB(0x0E, 0x10, 0x12));
    if (Part == 2)
        l.FillRect(RECT{width - 1, 0, width, kRowHeight}, RGB(0x0E, 0x10, 0x12));
    return ToPixels(l);
}

void RegisterTexts()
{
    // Texts with %d are formats: the title and chapter text takes two integers, the title first.
    RegisterStringTable({
        {IDS_MEDIAPLAYER_PLAYING, "Reproduciendo"},
        {IDS_MEDIAPLAYER_PAUSED, "Pausado"},
        {IDS_MEDIAPLAYER_STOPPED, "Parado"},
        {IDS_MEDIAPLAYER_NO_FILE, "No fichero"},
        {IDS_MEDIAPLAYER_PLAYLIST, "Lista de Reproducción: %d"},
        {IDS_MEDIAPLAYER_PROGRAM, "Programa: %d"},
        {IDS_MEDIAPLAYER_TITLE_CHAPTER, "Título: %d Capítulo: %d"},
        {IDS_MEDIAPLAYER_TITLE, "Título: %d"},
        {IDS_MEDIAPLAYER_LOADING, "Cargando..."},
        {IDS_MEDIAPLAYER_TRACK, "Pista: %d"},
        {IDS_MEDIAPLAYER_AUDIO_CD, "Audio CD"},
    });
}

// Hands over drawing functions rather than finished pixels. The ids must equal the default image
// numbers in MediaPlayerStyle, which repeats them as plain figures.
void RegisterImages()
{
    RegisterGeneratedImage(IDB_MEDIAPLAYER_THUMB, RT_PNG_NAME, &ThumbStrip);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_ROW_LEFT, RT_PNG_NAME, &RowPiece<0>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_ROW_MIDDLE, RT_PNG_NAME, &RowPiece<1>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_ROW_RIGHT, RT_PNG_NAME, &RowPiece<2>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_SEEK_LEFT, RT_PNG_NAME, &SeekPiece<0>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_SEEK_MIDDLE, RT_PNG_NAME, &SeekPiece<1>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_SEEK_RIGHT, RT_PNG_NAME, &SeekPiece<2>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_FULLSCREEN, RT_PNG_NAME, &FullScreenStrip);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_SOUND_ON, RT_PNG_NAME, &ButtonStrip<GlyphSoundOn>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_MUTED, RT_PNG_NAME, &ButtonStrip<GlyphMuted>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_PLAY, RT_PNG_NAME, &ButtonStrip<GlyphPlay>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_STOP, RT_PNG_NAME, &ButtonStrip<GlyphStop>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_PAUSE, RT_PNG_NAME, &ButtonStrip<GlyphPause>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_PREVIOUS, RT_PNG_NAME, &ButtonStrip<GlyphPrevious>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_NEXT, RT_PNG_NAME, &ButtonStrip<GlyphNext>);
    RegisterGeneratedImage(IDB_MEDIAPLAYER_SNAPSHOT, RT_PNG_NAME, &ButtonStrip<GlyphSnapshot>);
}

} // namespace

ImagePixels MediaPlayerButtonStrip(int buttonId, const MediaPlayerFaces& faces)
{
    // Ids 0 to 6 are cast directly, so 4 becomes GlyphPause; any other id, the full screen one
    // included, gets the snapshot.
    const Glyph glyph = buttonId >= MPB_SOUND_ON && buttonId <= MPB_NEXT ? Glyph(buttonId) : GlyphSnapshot;
    return ButtonStrip(glyph, faces);
}

void RegisterMediaPlayerResources()
{
    static std::once_flag once;
    // Later calls do nothing, and a thread that calls during the first run waits until the
    // registration is complete.
    std::call_once(once, [] {
        RegisterTexts();
        RegisterImages();
    });
}

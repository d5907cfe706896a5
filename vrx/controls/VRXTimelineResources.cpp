/*
 * Draws the timeline's button strips, film textures and cursors in code and registers them, with
 * the texts and popup menus, under numeric ids. RegisterTimelineResources is the way in and runs
 * the three registering helpers. Images are registered as pointers to functions without
 * parameters, so the glyph, focus or badge is a template argument. Each such function paints a
 * PixelLayer with the small shape helpers and converts it with ToPixels, which clears the magenta
 * background for cursors and leaves it in button strips for the painter to key out.
 */
#include "vrx/controls/VRXTimelineResources.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PixelLayer.h"
#include "platform/ui/Resources.h"
#include "platform/win/StringTable.h"

#include <cmath>
#include <mutex>

namespace {

// A COLORREF has blue in its high byte and red in its low one; magenta reads the same either way.
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kGlyph = RGB(0x33, 0x5C, 0x2D);
constexpr COLORREF kBlack = 0;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kFrameHeight = 20;

enum Glyph {
    GlyphAudioOn, GlyphAudioOff, GlyphZoomOut, GlyphZoom, GlyphZoomIn, GlyphPrevRange, GlyphNextRange,
    GlyphPlayBack, GlyphStop, GlyphSpeed, GlyphPause, GlyphPlay, GlyphPrevKey, GlyphNextKey,
};

struct FaceLook {
    COLORREF top, bottom, frame;
};

// Indexed by state: normal, hot, pressed. The pressed face has its darker colour at the top, the
// reverse of the other two, so it looks pushed in.
constexpr FaceLook kFaces[3] = {
    {RGB(0xF6, 0xFC, 0xEE), RGB(0xD6, 0xEC, 0xBE), RGB(0x6E, 0x8F, 0x5A)},
    {RGB(0xFB, 0xE6, 0xCC), RGB(0xF4, 0xCF, 0xA3), RGB(0xC0, 0x80, 0x40)},
    {RGB(0xEE, 0xBE, 0x88), RGB(0xF8, 0xDD, 0xBB), RGB(0xA0, 0x60, 0x28)},
};

// Blends each channel on its own; t must stay within 0 to 1, or the result may not fit a byte.
// Going from 0xF6 (246) to 0xD6 (214) at t = 0.5 gives 230.
COLORREF Mix(COLORREF a, COLORREF b, double t)
{
    auto ch = [t](int x, int y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

// A face with corners cut by two pixels, a vertical gradient and a frame.
void DrawFace(PixelLayer& l, int left, int width, const FaceLook& look)
{
    for (int y = 0; y < kFrameHeight; ++y) {
        // Divided by the height less one, so that the last row gets exactly the bottom colour.
        COLORREF row = Mix(look.top, look.bottom, static_cast<double>(y) / (kFrameHeight - 1));
        // Rows 0 and 19 start 2 pixels in, rows 1 and 18 one pixel, which cuts the corners and
        // leaves the layer's magenta there.
        int inset = y == 0 || y == kFrameHeight - 1 ? 2 : y == 1 || y == kFrameHeight - 2 ? 1 : 0;
        l.FillRect(RECT{left + inset, y, left + width - inset, y + 1}, row);
    }
    POINT outline[] = {{left + 2, 0}, {left + width - 3, 0}, {left + width - 1, 2}, {left + width - 1, kFrameHeight - 3},
                       {left + width - 3, kFrameHeight - 1}, {left + 2, kFrameHeight - 1}, {left, kFrameHeight - 3},
                       {left, 2}, {left + 2, 0}};
    // The last point repeats the first, so joining neighbours closes the outline.
    for (std::size_t i = 0; i + 1 < std::size(outline); ++i)
        l.Line(outline[i], outline[i + 1], look.frame);
    // Sets the starting corner explicitly, so it has the frame colour whether or not a line
    // includes its end point.
    l.SetPixel(left + 2, 0, look.frame);
}

void Triangle(PixelLayer& l, int dx, int dy, POINT a, POINT b, POINT c, COLORREF colour)
{
    POINT p[] = {{a.x + dx, a.y + dy}, {b.x + dx, b.y + dy}, {c.x + dx, c.y + dy}};
    l.Polygon(p, 3, colour, colour);
}

// Right and bottom are exclusive: 14 to 15 is a bar one pixel wide.
void Box(PixelLayer& l, int dx, int dy, int left, int top, int right, int bottom, COLORREF colour)
{
    l.FillRect(RECT{left + dx, top + dy, right + dx, bottom + dy}, colour);
}

void Magnifier(PixelLayer& l, int dx, int dy, int sign)
{
    // The lens is a ring of the pixels whose centres lie 3.9 to 5.6 from the point 9.5, 9. Pixel
    // 4, 8 has its centre about 5.0 away and is set; pixel 9, 8 is only 0.5 away and stays empty.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double d = std::hypot(x + 0.5 - 9.5, y + 0.5 - 9.0);
            if (d <= 5.6 && d >= 3.9)
                l.SetPixel(x + dx, y + dy, kGlyph);
        }
    // The handle is five 2 x 2 squares, each one step further down and to the right.
    for (int i = 0; i < 5; ++i)
        Box(l, dx, dy, 13 + i, 12 + i, 15 + i, 14 + i, kGlyph);
    // Both signs get the horizontal bar, which alone is a minus; a positive sign adds the upright
    // bar to make a plus. With 0 the lens stays empty.
    if (sign != 0)
        Box(l, dx, dy, 8, 8, 12, 10, kGlyph);
    if (sign > 0)
        Box(l, dx, dy, 9, 7, 11, 11, kGlyph);
}

void Speaker(PixelLayer& l, int dx, int dy)
{
    Box(l, dx, dy, 4, 8, 8, 13, kGlyph);
    POINT cone[] = {{7 + dx, 8 + dy}, {12 + dx, 4 + dy}, {12 + dx, 16 + dy}, {7 + dx, 12 + dy}};
    l.Polygon(cone, 4, kGlyph, kGlyph);
}

// The coordinates are those of a cell 22 wide and 20 high; dx and dy move the drawing to its frame
// in the strip.
void DrawGlyph(PixelLayer& l, Glyph glyph, int dx, int dy)
{
    switch (glyph) {
    case GlyphAudioOn:
        Speaker(l, dx, dy);
        Box(l, dx, dy, 14, 8, 15, 13, kGlyph);
        Box(l, dx, dy, 16, 6, 17, 15, kGlyph);
        break;
    case GlyphAudioOff:
        Speaker(l, dx, dy);
        // Two runs of five steps cross in the middle: one moves right from column 14 while the
        // other moves left from 18, and both cover 16 and 17 at i = 2.
        for (int i = 0; i < 5; ++i) {
            Box(l, dx, dy, 14 + i, 8 + i, 16 + i, 9 + i, RGB(0xC0, 0x20, 0x20));
            Box(l, dx, dy, 18 - i, 8 + i, 20 - i, 9 + i, RGB(0xC0, 0x20, 0x20));
        }
        break;
    case GlyphZoomOut: Magnifier(l, dx, dy, -1); break;
    case GlyphZoom: Magnifier(l, dx, dy, 0); break;
    case GlyphZoomIn: Magnifier(l, dx, dy, 1); break;
    case GlyphPrevRange:
        Box(l, dx, dy, 5, 5, 7, 16, kGlyph);
        Box(l, dx, dy, 5, 5, 9, 7, kGlyph);
        Box(l, dx, dy, 5, 14, 9, 16, kGlyph);
        Triangle(l, dx, dy, {16, 5}, {10, 10}, {16, 15}, kGlyph);
        break;
    case GlyphNextRange:
        Box(l, dx, dy, 15, 5, 17, 16, kGlyph);
        Box(l, dx, dy, 13, 5, 17, 7, kGlyph);
        Box(l, dx, dy, 13, 14, 17, 16, kGlyph);
        Triangle(l, dx, dy, {6, 5}, {12, 10}, {6, 15}, kGlyph);
        break;
    case GlyphPlayBack: Triangle(l, dx, dy, {14, 5}, {7, 10}, {14, 15}, kGlyph); break;
    case GlyphStop: Box(l, dx, dy, 7, 6, 15, 14, kGlyph); break;
    case GlyphSpeed: break; // the speed is drawn over it as text
    case GlyphPause:
        Box(l, dx, dy, 7, 5, 10, 15, kGlyph);
        Box(l, dx, dy, 12, 5, 15, 15, kGlyph);
        break;
    case GlyphPlay: Triangle(l, dx, dy, {8, 5}, {15, 10}, {8, 15}, kGlyph); break;
    case GlyphPrevKey:
        Box(l, dx, dy, 4, 5, 6, 15, kGlyph);
        Triangle(l, dx, dy, {11, 5}, {6, 10}, {11, 15}, kGlyph);
        Triangle(l, dx, dy, {17, 5}, {12, 10}, {17, 15}, kGlyph);
        break;
    case GlyphNextKey:
        Box(l, dx, dy, 16, 5, 18, 15, kGlyph);
        Triangle(l, dx, dy, {5, 5}, {10, 10}, {5, 15}, kGlyph);
        Triangle(l, dx, dy, {11, 5}, {16, 10}, {11, 15}, kGlyph);
        break;
    }
}

ImagePixels ToPixels(const PixelLayer& l, bool keyTransparent)
{
    ImagePixels out{l.Width(), l.Height(), {}};
    for (int y = 0; y < l.Height(); ++y)
        for (int x = 0; x < l.Width(); ++x) {
            COLORREF c = l.GetPixel(x, y);
            // Red and blue change places between the two formats: RGB(0x33, 0x5C, 0x2D) is stored
            // as 0x2D5C33 and becomes 0xFF335C2D.
            std::uint32_t argb = 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) |
                                 (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
            // Only an exact magenta becomes transparent, and only on request, so a drawing that
            // uses the key must not contain that colour itself.
            out.pixels.push_back(keyTransparent && c == kMagenta ? 0u : argb);
        }
    return out;
}

template <Glyph G>
ImagePixels ButtonStrip()
{
    // The speed button is wider to make room for the label painted over it.
    int width = G == GlyphSpeed ? 36 : 22;
    PixelLayer l(width * 3, kFrameHeight, kMagenta);
    for (int state = 0; state < 3; ++state) {
        DrawFace(l, state * width, width, kFaces[state]);
        // Centres the 22-pixel glyph cell: 7 pixels in on the 36-wide button, none on the others.
        // The pressed frame moves it one pixel right and down, so on a 22-wide button its dx is 44
        // + 0 + 1 = 45.
        DrawGlyph(l, G, state * width + (width - 22) / 2 + (state == 2 ? 1 : 0), state == 2 ? 1 : 0);
    }
    // The magenta corners stay opaque here; DrawButtons removes them with its colour key.
    return ToPixels(l, false);
}

// A strip of film perforations, 16 x 8.
template <bool Focused>
ImagePixels Texture()
{
    PixelLayer l(16, 8, Focused ? RGB(0x2A, 0x2A, 0x30) : RGB(0x58, 0x58, 0x5C));
    COLORREF hole = Focused ? RGB(0xF4, 0xCF, 0xA3) : RGB(0xA8, 0xA8, 0xA8);
    // Two overlapping rectangles, 8 x 4 and 6 x 6, give a hole with cut corners. The 4 free
    // columns on each side put 8 between neighbouring holes when the strip is tiled.
    l.FillRect(RECT{4, 2, 12, 6}, hole);
    l.FillRect(RECT{5, 1, 11, 7}, hole);
    return ToPixels(l, false);
}

enum Badge { BadgeMove, BadgeMoving, BadgeAdd, BadgeDelete };

// A pointer with its tip at the top-left pixel (the hot spot) and a badge.
template <Badge B>
ImagePixels PointerCursor()
{
    PixelLayer l(32, 32, kMagenta);
    POINT arrow[] = {{0, 0}, {0, 16}, {4, 12}, {7, 18}, {9, 17}, {6, 11}, {11, 11}};
    l.Polygon(arrow, 7, kBlack, kWhite);
    // The tip is the hot spot, so its pixel is set whatever the polygon covers.
    l.SetPixel(0, 0, kBlack);
    switch (B) {
    case BadgeMove:
    case BadgeMoving: {
        // Both badges share the two-way arrow; white and orange tell them apart.
        COLORREF fill = B == BadgeMove ? kWhite : RGB(0xF4, 0xCF, 0xA3);
        POINT twoWay[] = {{12, 19}, {16, 15}, {16, 17}, {22, 17}, {22, 15}, {26, 19},
                          {22, 23}, {22, 21}, {16, 21}, {16, 23}};
        l.Polygon(twoWay, 10, kBlack, fill);
        break;
    }
    case BadgeAdd:
        // Both black bars come before the white ones. The white bars are one pixel smaller on each
        // side, which leaves a black outline; a black bar drawn later would cut through the white
        // cross.
        l.FillRect(RECT{16, 13, 20, 27}, kBlack);
        l.FillRect(RECT{11, 18, 25, 22}, kBlack);
        l.FillRect(RECT{17, 14, 19, 26}, kWhite);
        l.FillRect(RECT{12, 19, 24, 21}, kWhite);
        break;
    case BadgeDelete:
        // Ten steps draw both diagonals of a cross at once: the first goes right from column 13,
        // the second left from 22.
        for (int i = 0; i < 10; ++i) {
            l.FillRect(RECT{13 + i, 15 + i, 16 + i, 17 + i}, RGB(0xC0, 0x10, 0x10));
            l.FillRect(RECT{22 - i, 15 + i, 25 - i, 17 + i}, RGB(0xC0, 0x10, 0x10));
        }
        break;
    }
    return ToPixels(l, true);
}

void RegisterTexts()
{
    // The ids have to agree with the IDS constants in the header. The %1 in 30269 is a placeholder
    // and must survive a change of wording.
    RegisterStringTable({
        {30253, "El reproductor no puede reproducir hacia atrás."},
        {30254, "Arrastre para desplazar la parte visible; los extremos cambian su longitud"},
        {30255, "Inicio de la parte visible"},
        {30256, "Fin de la parte visible"},
        {30257, "Sonido activado o desactivado"},
        {30258, "Acercar (con Ctrl: alejar)"},
        {30259, "Rango anterior"},
        {30260, "Rango siguiente"},
        {30261, "Reproducir hacia atrás"},
        {30262, "Detener"},
        {30263, "Velocidad de reproducción"},
        {30264, "Pausa"},
        {30265, "Reproducir"},
        {30266, "Fotograma clave anterior"},
        {30267, "Fotograma clave siguiente"},
        {30268, "Arrastre para mover la posición de reproducción"},
        {30269, "%1: haga clic o arrastre para añadir un rango"},
        {30270, "Modo de edición"},
        {30271, "Posición de reproducción"},
        {30277, "El rango nuevo no tiene duración y no se ha añadido."},
    });
}

void RegisterMenus()
{
    // Each id halves the speed of the one before, with 32772 as "x 1" in the middle: two ids
    // earlier is "x 4", two later "x 1/4". The order must therefore stay unbroken.
    RegisterMenuResource(IDR_TIMELINE_SPEED, "_TimelineSpeedContext",
                         {{32768, "x 16"}, {32769, "x 8"}, {32770, "x 4"}, {32771, "x 2"}, {32772, "x 1"},
                          {32773, "x 1/2"}, {32774, "x 1/4"}, {32775, "x 1/8"}, {32776, "x 1/16"}});
    RegisterMenuResource(IDR_TIMELINE_RANGE, "_TimelineRangeContext",
                         {{ID_TIMELINE_EDIT, "Editar el rango seleccionado"},
                          {ID_TIMELINE_DELETE, "Borrar el rango seleccionado"},
                          {ID_TIMELINE_PREVIEW, "Vista previa"},
                          {0, ""},
                          {ID_TIMELINE_SET_START, "Inicio del rango en la posición actual"},
                          {ID_TIMELINE_SET_END, "Fin del rango en la posición actual"},
                          {ID_TIMELINE_MERGE, "Unir rangos contiguos"}});
    // These texts also appear on the mode button and set its width, as MakeModeButton measures
    // each of them.
    RegisterMenuResource(IDR_TIMELINE_MODE, "_TimelineModeContext",
                         {{ID_TIMELINE_COPY_MODE, "Modo copia"}, {ID_TIMELINE_DELETE_MODE, "Modo borrado"}});
}

// Id and type together must match what the painter asks for: PNG for button strips, bitmap for the
// two textures, cursor for the pointers.
void RegisterImages()
{
    RegisterGeneratedImage(28037, RT_PNG_NAME, &ButtonStrip<GlyphAudioOn>);
    RegisterGeneratedImage(28038, RT_PNG_NAME, &ButtonStrip<GlyphAudioOff>);
    RegisterGeneratedImage(28035, RT_PNG_NAME, &ButtonStrip<GlyphZoomOut>);
    RegisterGeneratedImage(28050, RT_PNG_NAME, &ButtonStrip<GlyphZoom>);
    RegisterGeneratedImage(28036, RT_PNG_NAME, &ButtonStrip<GlyphZoomIn>);
    RegisterGeneratedImage(28042, RT_PNG_NAME, &ButtonStrip<GlyphPrevRange>);
    RegisterGeneratedImage(28040, RT_PNG_NAME, &ButtonStrip<GlyphNextRange>);
    RegisterGeneratedImage(28046, RT_PNG_NAME, &ButtonStrip<GlyphPlayBack>);
    RegisterGeneratedImage(28029, RT_PNG_NAME, &ButtonStrip<GlyphStop>);
    RegisterGeneratedImage(28045, RT_PNG_NAME, &ButtonStrip<GlyphSpeed>);
    RegisterGeneratedImage(28043, RT_PNG_NAME, &ButtonStrip<GlyphPause>);
    RegisterGeneratedImage(28034, RT_PNG_NAME, &ButtonStrip<GlyphPlay>);
    RegisterGeneratedImage(28041, RT_PNG_NAME, &ButtonStrip<GlyphPrevKey>);
    RegisterGeneratedImage(28039, RT_PNG_NAME, &ButtonStrip<GlyphNextKey>);
    RegisterGeneratedImage(28022, RT_BITMAP_NAME, &Texture<true>);
    RegisterGeneratedImage(28049, RT_BITMAP_NAME, &Texture<false>);
    RegisterGeneratedImage(IDC_TIMELINE_DELETE_CURSOR, RT_CURSOR_NAME, &PointerCursor<BadgeDelete>);
    RegisterGeneratedImage(28026, RT_CURSOR_NAME, &PointerCursor<BadgeMoving>);
    RegisterGeneratedImage(28025, RT_CURSOR_NAME, &PointerCursor<BadgeMove>);
    RegisterGeneratedImage(28028, RT_CURSOR_NAME, &PointerCursor<BadgeAdd>);
}

} // namespace

void RegisterTimelineResources()
{
    static std::once_flag once;
    // Later calls do nothing, so LoadResources may call this each time. A thread that arrives
    // during the first call waits until it has finished, and if that call throws, the next one
    // tries again.
    std::call_once(once, [] {
        RegisterTexts();
        RegisterMenus();
        RegisterImages();
    });
}

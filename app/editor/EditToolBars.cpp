/*
 * Draws the glyphs of two tool bars and two section icons, and registers them with the buttons and
 * texts of those bars. Each glyph function paints one 16 x 16 cell; Strip runs a table of them
 * side by side, Icon runs a single one, and both return plain pixels. Glyph tables and button
 * lists are tied by position alone: the n-th glyph belongs to the n-th non-zero command, so a
 * button added, removed or moved in one must change in the other too.
 */
#include "app/editor/EditToolBars.h"

#include "app/ArtCell.h"
#include "app/editor/EditCommands.h"
#include "platform/ui/ToolBar.h"
#include "platform/win/StringTable.h"

#include <cmath>

using namespace Gdiplus;

namespace {

// All of these are opaque (alpha FF). A glyph colour must differ from kArtKey, because Icon turns
// pixels of that value transparent.
constexpr ARGB kInk = 0xFF34414E, kPaper = 0xFFFFFFFF, kEdge = 0xFF6A7480, kBlue = 0xFF2F6FC0,
               kGreen = 0xFF2E8B4E, kRed = 0xFFC8362C, kGold = 0xFFE0A82E, kWave = 0xFF3C8DD8;

void Sheet(ArtCell& c)
{
    // Later shapes cover earlier ones: the paper is inset by one pixel so that the edge box stays
    // visible as a border, then the corner is painted back to the key colour and closed by the
    // fold line.
    c.Box(3, 1, 9, 14, kEdge), c.Box(4, 2, 7, 12, kPaper), c.Box(9, 1, 3, 3, kArtKey), c.Line(9, 1, 11, 3, kEdge);
}

void Folder(ArtCell& c)
{
    c.Box(1, 4, 6, 2, kGold), c.Box(1, 6, 14, 8, kGold), c.Box(2, 8, 12, 5, 0xFFF2CC6A);
}

void Disk(ArtCell& c)
{
    c.Box(2, 2, 12, 12, kBlue), c.Box(4, 2, 8, 5, kPaper), c.Box(5, 10, 6, 4, 0xFFB8C8DC), c.Box(9, 3, 2, 3, kInk);
}

void Scissors(ArtCell& c)
{
    c.Line(4, 1, 10, 10, kInk), c.Line(11, 1, 5, 10, kInk);
    c.Disc(4.5, 12.5, 2.4, kRed, 1.2), c.Disc(11.5, 12.5, 2.4, kRed, 1.2);
}

void TwoSheets(ArtCell& c)
{
    c.Box(1, 1, 8, 10, kEdge), c.Box(2, 2, 6, 8, kPaper);
    c.Box(6, 5, 8, 10, kEdge), c.Box(7, 6, 6, 8, kPaper);
}

void Clipboard(ArtCell& c)
{
    c.Box(2, 2, 12, 13, 0xFFA0703C), c.Box(4, 4, 8, 10, kPaper), c.Box(5, 1, 6, 3, kEdge);
}

// A curved arrow turning left (back) or right (forward).
void TurnArrow(ArtCell& c, bool back, ARGB colour)
{
    for (int i = 0; i <= 20; ++i) {
        // The angle runs from 0 to pi in 21 dots, which gives an arch. With back set, i = 0 lands
        // on (13, 9), i = 10 on (8, 5) and i = 20 on (3, 9); the other direction mirrors x around
        // 8.
        const double a = M_PI * i / 20;
        const double x = 8 + (back ? 1 : -1) * 5 * std::cos(a), y = 9 - 4 * std::sin(a);
        c.Box(int(x), int(y), 2, 2, colour);
    }
    // The head sits where the arch ends at i = 20: on the left for back, on the right otherwise.
    const int tip = back ? 2 : 12;
    c.Box(tip, 8, 3, 2, colour), c.Box(back ? 3 : 12, 10, 2, 2, colour), c.Box(back ? 4 : 11, 12, 2, 1, colour);
}

void Magnifier(ArtCell& c, int sign)
{
    c.Disc(6.5, 6.5, 5, kInk, 3.6), c.Disc(6.5, 6.5, 3.6, 0xFFDDEEFF);
    c.Line(10, 10, 14, 14, kInk), c.Line(11, 10, 14, 13, kInk);
    c.Box(4, 6, 5, 1, kInk);
    // The bar drawn above reads as a minus; the upright added here crosses it and makes a plus.
    if (sign > 0)
        c.Box(6, 4, 1, 5, kInk);
}

void WholeView(ArtCell& c)
{
    c.Box(1, 3, 14, 10, kEdge), c.Box(2, 4, 12, 8, kPaper);
    // One bar per column, with both casts cutting toward zero. At x = 6 the sine is about 0.998,
    // so the bar starts at row 8 - 2 = 6 and is 1 + 5 / 2 = 3 rows high.
    for (int x = 3; x < 13; ++x)
        c.Box(x, 8 - int(3 * std::sin(x * 1.3)), 1, 1 + int(6 * std::fabs(std::sin(x * 1.3))) / 2, kWave);
}

void PlayGlyph(ArtCell& c)
{
    // Each column starts one row lower and is two rows shorter than the last (12, 10, ... 2),
    // which forms a triangle pointing right.
    for (int i = 0; i < 6; ++i)
        c.Box(4 + i, 2 + i, 1, 12 - 2 * i, kGreen);
}

void PauseGlyph(ArtCell& c)
{
    c.Box(4, 3, 3, 10, kInk), c.Box(9, 3, 3, 10, kInk);
}

void StopGlyph(ArtCell& c)
{
    c.Box(3, 3, 10, 10, kInk);
}

void RecordGlyph(ArtCell& c)
{
    c.Disc(8, 8, 5, kRed);
}

// A small waveform whose height follows the shape over x (0..1).
template <class Shape>
void ShapedWave(ArtCell& c, Shape shape, ARGB colour = kWave)
{
    for (int x = 1; x < 15; ++x) {
        // The columns 1 to 14 map to 0..1, hence the division by 13.0. The bar reaches h rows to
        // each side of row 8, so a shape value of 0 still leaves a one-row line. At x = 10 the
        // sine is almost -1: shape 1.0 gives h = 6 (rows 2 to 14), shape 0.45 gives h = 3 (rows 5
        // to 11).
        const int h = int(std::lround(6 * shape((x - 1) / 13.0) * std::fabs(std::sin(x * 1.1))));
        c.Box(x, 8 - h, 1, 2 * h + 1, colour);
    }
}

void Amplify(ArtCell& c, bool up)
{
    ShapedWave(c, [up](double) { return up ? 1.0 : 0.45; });
    c.Box(10, 1, 5, 1, kRed);
    if (up)
        c.Box(12, 0, 1, 3, kRed);
}

void Silence(ArtCell& c)
{
    // The flat middle covers the columns 5 to 10, since 4 / 13 is the first value above 0.3 and 9
    // / 13 the last below 0.7. The ink bar below spans just those columns.
    ShapedWave(c, [](double x) { return x < 0.3 || x > 0.7 ? 1.0 : 0.0; });
    c.Box(5, 7, 6, 2, kInk);
}

void Normalise(ArtCell& c)
{
    // At 0.9 the bars reach at most 5 rows from the middle (rows 3 to 13) and so stay clear of the
    // green limit lines in rows 1 and 14.
    ShapedWave(c, [](double) { return 0.9; });
    c.Box(1, 1, 14, 1, kGreen), c.Box(1, 14, 14, 1, kGreen);
}

void Invert(ArtCell& c)
{
    // The two curves mirror each other around row 8. Where they meet, as at x = 8, the axis line
    // drawn last covers both.
    for (int x = 1; x < 15; ++x) {
        c.Dot(x, 5 - int(std::lround(3 * std::sin(x * 0.6))), kWave);
        c.Dot(x, 11 + int(std::lround(3 * std::sin(x * 0.6))), kRed);
    }
    c.Box(1, 8, 14, 1, kEdge);
}

void Revert(ArtCell& c)
{
    ShapedWave(c, [](double x) { return 1.0 - x; });
    c.Box(2, 1, 12, 1, kRed), c.Box(2, 0, 1, 3, kRed), c.Box(3, 0, 1, 1, kRed);
}

using Glyph = void (*)(ArtCell&);

// Count comes from the array itself, so the strip's width follows the table: 15 glyphs make it 240
// pixels wide.
template <std::size_t Count>
ImagePixels Strip(const Glyph (&glyphs)[Count])
{
    Bitmap strip(static_cast<int>(Count) * 16, 16, kArtKey);
    for (std::size_t i = 0; i < Count; ++i) {
        ArtCell cell(strip, int(i));
        glyphs[i](cell);
    }
    return PixelsOf(strip);
}

ImagePixels UpperImages()
{
    // The lambdas supply the extra arguments; as they capture nothing, they convert to the plain
    // function pointer Glyph.
    static const Glyph glyphs[] = {
        &Sheet,
        &Folder,
        &Disk,
        &Scissors,
        &TwoSheets,
        &Clipboard,
        [](ArtCell& c) { TurnArrow(c, true, kBlue); },
        [](ArtCell& c) { TurnArrow(c, false, kBlue); },
        [](ArtCell& c) { Magnifier(c, 1); },
        [](ArtCell& c) { Magnifier(c, -1); },
        &WholeView,
        &PlayGlyph,
        &PauseGlyph,
        &StopGlyph,
        &RecordGlyph,
    };
    return Strip(glyphs);
}

ImagePixels LowerImages()
{
    static const Glyph glyphs[] = {
        [](ArtCell& c) { Amplify(c, true); },
        [](ArtCell& c) { Amplify(c, false); },
        &Silence,
        &Normalise,
        [](ArtCell& c) { ShapedWave(c, [](double x) { return x; }); },
        [](ArtCell& c) { ShapedWave(c, [](double x) { return 1.0 - x; }, kGreen); },
        &Invert,
        &Revert,
    };
    return Strip(glyphs);
}

// The section icons as PNG images (transparent instead of magenta).
ImagePixels Icon(Glyph glyph)
{
    Bitmap cell(16, 16, kArtKey);
    ArtCell art(cell, 0);
    glyph(art);
    ImagePixels icon = PixelsOf(cell);
    // The match is exact: a pixel blended with the key colour would keep its tint.
    for (auto& pixel : icon.pixels)
        if (pixel == kArtKey)
            pixel = 0;
    return icon;
}

} // namespace

void RegisterEditToolBars()
{
    using namespace editcmd;
    // A 0 stands between groups and has no glyph, so kCut, after the first 0, takes the fourth
    // image.
    RegisterToolBarResource(IDR_EDIT_UPPER_TOOLBAR,
                            {16, 16, {kNew, kOpen, kSave, 0, kCut, kCopy, kPaste, 0, kUndo, kUndo2, 0, kZoomIn,
                                      kZoomOut, kDefaultView, 0, kPlay, kPause, kStop, kRecord}});
    RegisterGeneratedImage(IDR_EDIT_UPPER_TOOLBAR, RT_BITMAP_NAME, &UpperImages);
    RegisterToolBarResource(IDR_EDIT_LOWER_TOOLBAR, {16, 16, {kAmplifyUp, kAmplifyDown, kSilence, kNormalise, 0,
                                                              kFadeIn, kFadeOut, kInvert, kRevert, 0}});
    RegisterGeneratedImage(IDR_EDIT_LOWER_TOOLBAR, RT_BITMAP_NAME, &LowerImages);
    RegisterGeneratedImage(IDP_EDIT_STATUS_ICON, RT_PNG_NAME, [] { return Icon(&Sheet); });
    RegisterGeneratedImage(IDP_EDIT_EDITOR_ICON, RT_PNG_NAME, [] { return Icon(&WholeView); });
    // In each text the part before the line break is the long prompt and the part after it the
    // short tip, as MFC lays out command strings. kSaveAs has a text although neither bar has a
    // button for it.
    RegisterStringTable({
        {kNew, "Crear un nuevo documento\nNuevo"},
        {kOpen, "Abrir un fichero de audio\nAbrir"},
        {kSave, "Guardar el documento\nGuardar"},
        {kSaveAs, "Guardar el documento con otro nombre\nGuardar como"},
        {kCut, "Cortar la selección\nCortar"},
        {kCopy, "Copiar la selección\nCopiar"},
        {kPaste, "Pegar\nPegar"},
        {kUndo, "Deshacer la última acción\nDeshacer"},
        {kUndo2, "Rehacer lo deshecho\nSegundo nivel de deshacer"},
        {kZoomIn, "Ampliar la vista\nAcercar"},
        {kZoomOut, "Reducir la vista\nAlejar"},
        {kDefaultView, "Ver todo el documento\nVista completa"},
        {kAmplifyUp, "Amplificar un 20 %\nAmplificar +"},
        {kAmplifyDown, "Atenuar un 20 %\nAmplificar -"},
        {kSilence, "Silenciar la selección\nSilencio"},
        {kFadeIn, "Aparecer gradualmente\nFundido de entrada"},
        {kFadeOut, "Desvanecer gradualmente\nFundido de salida"},
        {kInvert, "Invertir la fase\nInvertir"},
        {kNormalise, "Normalizar al 80 %\nNormalizar"},
        {kRevert, "Invertir en el tiempo\nRevertir"},
        {kPlay, "Reproducir\nReproducir"},
        {kPause, "Pausa\nPausa"},
        {kStop, "Detener\nDetener"},
        {kRecord, "Grabar en el documento\nGrabar"},
    });
}

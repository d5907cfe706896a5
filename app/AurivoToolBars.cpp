/*
 * Draws the pictures of three tool bars from small shapes in 16 x 16 cells and registers them with
 * their command ids. Helpers such as Sheet, Plus and Arrow draw into one cell; an image function
 * lines the cells up in a strip, and the registration puts that strip under the same id as the
 * button list. The order of the cells must follow the order of the buttons, with separators left
 * out. The radio form's bar has a registration function of its own.
 */
#include "app/AurivoToolBars.h"

#include "app/ArtCell.h"
#include "platform/ui/ToolBar.h"
#include "platform/win/StringTable.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kGreen = 0xFF2E8B4E, kRed = 0xFFC8362C, kBlue = 0xFF2F6FC0, kPaper = 0xFFFFFFFF, kEdge = 0xFF6A7480;

void Plus(ArtCell& c, int x, int y)
{
    c.Box(x, y + 2, 6, 2, kGreen), c.Box(x + 2, y, 2, 6, kGreen);
}

void Cross(ArtCell& c, int x, int y)
{
    // Two diagonals with two pixels to a row. They reach from column x - 1 to x + 6, so with x = 9
    // the cross takes columns 8 to 15 and just fits the cell.
    for (int i = 0; i < 6; ++i)
        c.Box(x + i, y + i, 2, 1, kRed), c.Box(x + 4 - i, y + i, 2, 1, kRed);
}

// A sheet with a folded corner.
void Sheet(ArtCell& c)
{
    // The order matters: the key colour cuts the corner out of the edge and paper already drawn,
    // and the fold's line goes over the cut.
    c.Box(2, 1, 9, 14, kEdge), c.Box(3, 2, 7, 12, kPaper), c.Box(8, 1, 3, 3, kArtKey), c.Line(8, 1, 10, 3, kEdge);
    for (int y = 5; y < 12; y += 2)
        c.Box(4, y, 5, 1, 0xFFB0BAC6);
}

void Arrow(ArtCell& c, bool up)
{
    // Row i is 2 * i pixels wide, so i = 0 draws nothing and the head widens to 10. Pointing up,
    // the head ends at y = 7 and the stem starts at 8; pointing down, the wide row is y = 8 and
    // the stem covers 3 to 7.
    for (int i = 0; i < 6; ++i) {
        int y = up ? 2 + i : 13 - i;
        c.Box(8 - i, y, 2 * i, 1, kBlue);
    }
    c.Box(6, up ? 8 : 3, 4, 5, kBlue);
}

ImagePixels fileListImages()
{
    Bitmap strip(4 * 16, 16, kArtKey);
    // Cells 0 to 3 belong to the commands 32813 to 32816, in that order.
    ArtCell add(strip, 0), remove(strip, 1), up(strip, 2), down(strip, 3);
    Sheet(add), Plus(add, 9, 9);
    Sheet(remove), Cross(remove, 9, 9);
    Arrow(up, true), Arrow(down, false);
    return PixelsOf(strip);
}

ImagePixels dialogImages()
{
    Bitmap strip(2 * 16, 16, kArtKey);
    ArtCell add(strip, 0), remove(strip, 1);
    add.Box(2, 7, 12, 3, kGreen), add.Box(7, 2, 3, 12, kGreen);
    for (int i = 0; i < 11; ++i)
        remove.Box(2 + i, 2 + i, 3, 1, kRed), remove.Box(11 - i, 2 + i, 3, 1, kRed);
    return PixelsOf(strip);
}

} // namespace

void RegisterAurivoToolBars()
{
    RegisterToolBarResource(IDR_FILE_LIST_TOOLBAR, {16, 16, {32813, 32814, 32815, 32816}});
    RegisterGeneratedImage(IDR_FILE_LIST_TOOLBAR, RT_BITMAP_NAME, &fileListImages);
    RegisterToolBarResource(IDR_DIALOG_TOOLBAR, {16, 16, {32817, 32818}});
    RegisterGeneratedImage(IDR_DIALOG_TOOLBAR, RT_BITMAP_NAME, &dialogImages);
    RegisterStringTable({{32813, "Añadir ficheros"},
                         {32814, "Borrar ficheros"},
                         {32815, "Mover arriba"},
                         {32816, "Mover abajo"}});
}

// --- the radio form's tool bar 1099 ------------------------------------------

namespace {

constexpr ARGB kRadioDark = 0xFF2B2B2B, kRadioAmber = 0xFFE0A020;

void PlayMark(ArtCell& c, int x)
{
    // Five columns of height 10, 8, 6, 4 and 2, starting at y = 3 to 7, make a triangle that
    // points right.
    for (int i = 0; i < 5; ++i)
        c.Box(x + i, 3 + i, 1, 10 - 2 * i, kGreen);
}

void BackMark(ArtCell& c, int x)
{
    // The same triangle mirrored: x is its tall right-hand column, and the point lies at x - 4.
    for (int i = 0; i < 5; ++i)
        c.Box(x - i, 3 + i, 1, 10 - 2 * i, kBlue);
}

void RecordMark(ArtCell& c)
{
    c.Disc(8, 8, 5.5, kRed);
}

void Globe(ArtCell& c)
{
    c.Disc(8, 8, 6, kBlue, 5), c.Line(2, 8, 14, 8, kBlue), c.Line(8, 2, 8, 14, kBlue);
}

void Star(ArtCell& c, int y)
{
    c.Box(7, y, 2, 9, kRadioAmber), c.Box(3, y + 3, 10, 2, kRadioAmber), c.Line(4, y + 8, 8, y + 4, kRadioAmber),
        c.Line(11, y + 8, 8, y + 4, kRadioAmber);
}

using RadioArt = void (*)(ArtCell&);

ImagePixels radioImages()
{
    // One drawing for each button, in the order of the list in RegisterRadioToolBar without its
    // zeros. Counting from 0, command 32805 is entry 5 of that list but drawing 4, as the
    // separator before it has no cell. A new button needs its drawing at the matching place.
    static const RadioArt drawings[] = {
        [](ArtCell& c) { PlayMark(c, 5); },                                      // 32803 play
        [](ArtCell& c) { c.Box(3, 3, 2, 10, kBlue), BackMark(c, 11); },          // 32824 previous
        [](ArtCell& c) { PlayMark(c, 4), c.Box(11, 3, 2, 10, kBlue); },          // 32825 next
        [](ArtCell& c) { c.Box(4, 4, 8, 8, kRadioDark); },                       // 32804 stop
        [](ArtCell& c) { RecordMark(c); },                                       // 32805 record
        [](ArtCell& c) { c.Disc(8, 8, 5.5, kRed, 4), c.Box(6, 6, 4, 4, kRadioDark); }, // 32806 stop recording
        [](ArtCell& c) { Sheet(c), Arrow(c, false); },                           // 32807 import
        [](ArtCell& c) { Globe(c), Plus(c, 9, 9); },                             // 32808 add by URL
        [](ArtCell& c) { Sheet(c), Cross(c, 9, 9); },                            // 32809 delete
        [](ArtCell& c) { Sheet(c), c.Box(9, 9, 6, 6, kRadioAmber), c.Box(11, 11, 2, 2, kPaper); }, // 32810 properties
        [](ArtCell& c) { c.Disc(6.5, 6.5, 5, kBlue, 3.8), c.Line(10, 10, 14, 14, kRadioDark), c.Line(11, 10, 15, 14, kRadioDark); }, // 32819 search
        [](ArtCell& c) { Globe(c), c.Line(11, 11, 15, 15, kRadioDark); },        // 32834 online search
        [](ArtCell& c) { Globe(c), Arrow(c, false); },                           // 32812 update from the web
        [](ArtCell& c) { Star(c, 2); },                                          // 32823 organise favourites
    };
    constexpr int count = static_cast<int>(sizeof drawings / sizeof drawings[0]);
    // Fourteen drawings make a strip 224 pixels wide.
    Bitmap strip(count * 16, 16, kArtKey);
    for (int i = 0; i < count; ++i) {
        ArtCell cell(strip, i);
        drawings[i](cell);
    }
    return PixelsOf(strip);
}

} // namespace

void RegisterRadioToolBar()
{
    RegisterToolBarResource(1099, {16,
                                   16,
                                   {32803, 32824, 32825, 32804, 0, 32805, 32806, 0, 32807, 32808, 32809, 32810, 32819,
                                    0, 32834, 32812, 0, 32823}});
    RegisterGeneratedImage(1099, RT_BITMAP_NAME, &radioImages);
    RegisterStringTable({{32803, "Reproducir"},
                         {32804, "Parar reproducción"},
                         {32805, "Grabar"},
                         {32806, "Parar grabación"},
                         {32807, "Importar lista de reproducción (.pls)"},
                         {32808, "Añadir emisora por URL"},
                         {32809, "Borrar emisora"},
                         {32810, "Propiedades de la emisora"},
                         {32812, "Actualizar la lista desde Internet"},
                         {32819, "Buscar emisora"},
                         {32823, "Organizar los favoritos"},
                         {32824, "Emisora anterior"},
                         {32825, "Emisora siguiente"},
                         {32826, "Favoritos"},
                         {32834, "Búsqueda Online"}});
}

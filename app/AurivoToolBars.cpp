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
    for (int i = 0; i < 6; ++i)
        c.Box(x + i, y + i, 2, 1, kRed), c.Box(x + 4 - i, y + i, 2, 1, kRed);
}

// A sheet with a folded corner.
void Sheet(ArtCell& c)
{
    c.Box(2, 1, 9, 14, kEdge), c.Box(3, 2, 7, 12, kPaper), c.Box(8, 1, 3, 3, kArtKey), c.Line(8, 1, 10, 3, kEdge);
    for (int y = 5; y < 12; y += 2)
        c.Box(4, y, 5, 1, 0xFFB0BAC6);
}

void Arrow(ArtCell& c, bool up)
{
    for (int i = 0; i < 6; ++i) {
        int y = up ? 2 + i : 13 - i;
        c.Box(8 - i, y, 2 * i, 1, kBlue);
    }
    c.Box(6, up ? 8 : 3, 4, 5, kBlue);
}

ImagePixels fileListImages()
{
    Bitmap strip(4 * 16, 16, kArtKey);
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

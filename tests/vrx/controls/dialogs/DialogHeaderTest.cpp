/*
 * Tests the strip above a dialog's own controls: first the height it reports, then its placement
 * and painting in a real window. CreateAtTop puts the header into the host and ShiftSiblingsDown
 * then moves the existing control, so the assertions after both calls see their combined result.
 * The last part draws into an off-screen layer and looks at single pixels.
 */
#include "vrx/controls/VRXDialogHeader.h"

#include "vrx/controls/VRXControlResources.h"

#include "platform/ui/SysColors.h"

#include "ControlHost.h"

#include <gtest/gtest.h>

TEST(DialogHeader, HeightFitsIconAndFonts)
{
    // Asking for 0 yields the computed height: 1 + 20 + 32 = 53 with a 15 pixel title, 1 + 20 + 30
    // + 13 + 2 = 66 with a 30 pixel one.
    struct Case {
        int asked, titleHeight, expected;
    } cases[] = {{60, 15, 60}, {0, 15, 1 + 20 + 32}, {80, 15, 80}, {0, 30, 1 + 20 + 30 + 13 + 2}};
    for (const Case& c : cases) {
        CVRXDialogHeader header;
        header.m_nTitleFontHeight = c.titleHeight;
        header.SetHeight(c.asked);
        EXPECT_EQ(header.GetHeight(), c.expected) << c.asked << " " << c.titleHeight;
    }
}

TEST(DialogHeader, CreatedAtTheTopOfAGrownParentWithTheSiblingsBelow)
{
    RegisterControlResources();
    ControlHost host(300, 120);
    CWnd sibling;
    ASSERT_TRUE(sibling.Create("Static", "Progreso total", WS_CHILD | WS_VISIBLE, RECT{5, 8, 200, 22}, host.Wnd(), 7));
    CVRXDialogHeader header;
    header.SetTitle("Progreso de grabación");
    header.SetDescription("Grabando la compilación en el disco");
    ASSERT_TRUE(header.CreateAtTop(host.Wnd(), 0xE900));
    header.ShiftSiblingsDown(host.Wnd());
    RECT client, r;
    host.Wnd()->GetClientRect(&client);
    EXPECT_EQ(RectHeight(client), 120 + 60);
    sibling.GetWindowRect(&r);
    host.Wnd()->ScreenToClient(&r);
    EXPECT_EQ(r.top, 8 + 60);
    header.GetWindowRect(&r);
    host.Wnd()->ScreenToClient(&r);
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(header.GetDlgCtrlID(), 0xE900);

    PixelLayer layer(300, 60);
    header.Draw(layer);
    EXPECT_EQ(layer.GetPixel(150, 48), GetSysColor(COLOR_WINDOW)) << "below the description";
    // Glyph shapes depend on the font, so one pixel in the text colour anywhere in the area is
    // enough.
    bool title = false;
    for (int x = 52; x < 200 && !title; ++x)
        for (int y = 10; y < 25 && !title; ++y)
            title = layer.GetPixel(x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_TRUE(title) << "the title right of the icon space";
}

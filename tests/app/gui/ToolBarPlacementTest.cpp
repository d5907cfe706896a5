// Tool bars placed over a form's placeholder: where they land, what a
// missing resource leaves, and what real clicks on their buttons send.
#include "app/AurivoToolBars.h"
#include "app/RivoFormView.h"
#include "platform/ui/Resources.h"
#include "platform/win/StringTable.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Places real tool bars over a placeholder control in a small top-level window and checks their
// position, tips and commands. The suite registers its tool bar, images and texts once; each test
// then makes a Host and a CToolBar and hands both to CreateToolBarAtPlaceholder. Success replaces
// the placeholder, so a host serves for one placement. Clicks are real mouse input, and Host
// records the commands that reach it.
constexpr UINT kPlaceholder = 1148;
constexpr UINT kWideToolBar = 9601; // two 19-pixel images and a separator: 60 x 22

ImagePixels wideImages()
{
    // Two images of 19 x 16 side by side make 38 columns; the separator has no image.
    ImagePixels strip{38, 16, std::vector<std::uint32_t>(38 * 16, 0xFF2F6FC0)};
    return strip;
}

// A top-level window holding a 100 x 30 placeholder; it counts commands.
struct Host : CWnd {
    Host()
    {
        CreateEx(0, "VrxToolBarHost", "Barra", WS_POPUP | WS_CAPTION, RECT{60, 60, 360, 200}, nullptr, 0);
        placeholder.Create("Static", "", WS_CHILD, RECT{40, 50, 140, 80}, this, kPlaceholder);
        ShowWindow(SW_SHOW);
        // Simulated mouse input reaches only what is really on the screen, so the constructor
        // waits for that.
        waitFor([this] { return WxWidgetOf(m_hWnd) && WxWidgetOf(m_hWnd)->IsShownOnScreen(); });
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Noted first and then passed on, so the normal handling still takes place.
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    RECT BarRect(CToolBar& bar) const
    {
        RECT r;
        bar.GetWindowRect(&r);
        ScreenToClient(&r);
        return r;
    }
    CWnd placeholder;
    std::vector<WPARAM> commands;
};

class ToolBarPlacement : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterAurivoToolBars();
        RegisterToolBarResource(kWideToolBar, {19, 16, {7001, 0, 7002}});
        RegisterGeneratedImage(kWideToolBar, RT_BITMAP_NAME, &wideImages);
        RegisterStringTable({{7001, "Abrir un fichero\nAbrir"}, {7002, "Cerrar"}});
    }
    // The client point at the middle of a button.
    static POINT Centre(CToolBar& bar, UINT command)
    {
        RECT r;
        bar.GetItemRect(bar.CommandToIndex(command), &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

} // namespace

TEST_F(ToolBarPlacement, AlignsTheBarInsideThePlaceholder)
{
    // The bar is 60 x 22 and the placeholder 100 x 30 at (40, 50), which leaves 40 x 8 to share
    // out. Centring moves the bar by 20 and 4, to (60, 54); the far edges move it by 40 and 8, to
    // (80, 58).
    struct Case {
        int horizontal, vertical;
        RECT expected;
    } cases[] = {
        {1, 1, {60, 54, 120, 76}}, // left + 20, top + 4
        {0, 0, {40, 50, 100, 72}},
        {2, 2, {80, 58, 140, 80}},
        {5, 0, {0, 50, 60, 72}}, // an unknown alignment starts at 0
    };
    for (const Case& c : cases) {
        // Made anew for each case, because a placement uses up the placeholder.
        Host host;
        CToolBar bar;
        ASSERT_TRUE(CreateToolBarAtPlaceholder(bar, &host, kPlaceholder, kWideToolBar, c.horizontal, c.vertical));
        RECT r = host.BarRect(bar);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.horizontal << "," << c.vertical << ": " << r.left << "," << r.top
                                                << " " << RectWidth(r) << "x" << RectHeight(r);
        EXPECT_EQ(host.GetDlgItem(kPlaceholder), &bar) << "the bar takes the placeholder's id, the placeholder goes";
        EXPECT_EQ(bar.GetBarStyle() & (CBRS_BORDER_ANY | CBRS_GRIPPER), 0u);
        EXPECT_NE(bar.GetBarStyle() & CBRS_TOOLTIPS, 0u);
    }
}

TEST_F(ToolBarPlacement, AMissingResourceOrPlaceholderKeepsTheForm)
{
    Host host;
    CToolBar bar;
    // No tool bar has id 9699. The failure must come before the placeholder is touched, or the
    // form would be left with neither control.
    EXPECT_FALSE(CreateToolBarAtPlaceholder(bar, &host, kPlaceholder, 9699, 0, 0));
    EXPECT_EQ(host.GetDlgItem(kPlaceholder), &host.placeholder);
    EXPECT_FALSE(bar.IsWindow());
    EXPECT_FALSE(CreateToolBarAtPlaceholder(bar, &host, 4444, IDR_DIALOG_TOOLBAR, 0, 0));
    EXPECT_FALSE(bar.IsWindow());
}

TEST_F(ToolBarPlacement, ClicksSendTheirCommandsToTheParent)
{
    Host host;
    CToolBar bar;
    ASSERT_TRUE(CreateToolBarAtPlaceholder(bar, &host, kPlaceholder, IDR_FILE_LIST_TOOLBAR, 2, 2));
    ASSERT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.GetButtonTip(32813), "Añadir ficheros");
    POINT add = Centre(bar, 32813), down = Centre(bar, 32816);
    clickOn(bar.m_hWnd, add.x, add.y);
    ASSERT_TRUE(waitFor([&] { return host.commands.size() == 1; }));
    // The low word is the button's command, the high word the notification.
    EXPECT_EQ(host.commands[0], MAKEWPARAM(32813, BN_CLICKED));

    // Pressed on one button and released on another: no click.
    wxUIActionSimulator sim;
    // Press and release are sent separately here, with the pointer moved in between, which clickOn
    // cannot do. The pumps let the bar handle each step before the next one.
    wxWindow* widget = WxWidgetOf(bar.m_hWnd);
    sim.MouseMove(widget->ClientToScreen(wxPoint(add.x, add.y)));
    pump(60);
    sim.MouseDown();
    pump(60);
    sim.MouseMove(widget->ClientToScreen(wxPoint(down.x, down.y)));
    pump(60);
    sim.MouseUp();
    pump(150);
    EXPECT_EQ(host.commands.size(), 1u);

    bar.EnableButton(32816, FALSE);
    clickOn(bar.m_hWnd, down.x, down.y);
    // Nothing can be waited for when no command is expected, so a fixed time is given for a wrong
    // one to arrive.
    pump(150);
    EXPECT_EQ(host.commands.size(), 1u) << "a disabled button sends nothing";
    bar.EnableWindow(FALSE);
    clickOn(bar.m_hWnd, add.x, add.y);
    pump(150);
    EXPECT_EQ(host.commands.size(), 1u) << "nor does a disabled bar";
}

TEST_F(ToolBarPlacement, TipsAreTheTextAfterTheNewline)
{
    Host host;
    CToolBar bar;
    ASSERT_TRUE(CreateToolBarAtPlaceholder(bar, &host, kPlaceholder, kWideToolBar, 0, 0));
    EXPECT_EQ(bar.GetButtonTip(7001), "Abrir");
    // A text without a newline serves as the tip as a whole.
    EXPECT_EQ(bar.GetButtonTip(7002), "Cerrar");
    EXPECT_EQ(bar.GetItemID(1), 0u) << "the separator";
}

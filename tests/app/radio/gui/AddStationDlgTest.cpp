/*
 * Drives the add-station dialog with real clicks and key presses and checks which URL it reports
 * after it has closed. The fixture opens a modeless dialog before each test; two tests work on
 * that one, while the keyboard and modal tests open dialogs of their own beside it. GetUrl is read
 * from the dialog object, which outlives its window, so the result can still be checked once the
 * window is gone.
 */
#include "app/radio/AddStationDlg.h"
#include "app/radio/RadioTestEnv.h"
#include "vrx/VRXImages.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

namespace {

class AddStationDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameworkImages();
        RegisterAddStationDialog();
        ASSERT_TRUE(m_dialog.Create(IDD_ADD_STATION, nullptr));
        m_dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(m_dialog.m_hWnd)->IsShownOnScreen(); }));
        pump(200);
    }
    void TearDown() override
    {
        // A test that pressed OK or Cancel has already closed the window, so it is destroyed only
        // if it still exists.
        if (m_dialog.IsWindow())
            m_dialog.DestroyWindow();
        pump(50);
    }
    HWND Item(UINT id) const { return ::GetDlgItem(m_dialog.m_hWnd, static_cast<int>(id)); }
    // Types at the end of the URL edit.
    void Type(const std::string& text)
    {
        RECT r{};
        ::GetClientRect(Item(IDC_ADD_STATION_URL), &r);
        clickOn(Item(IDC_ADD_STATION_URL), RectWidth(r) - 6);
        pressKey(WXK_END);
        for (char c : text)
            pressKey(c);
    }

    RadioTestEnv m_env;
    CAddStationDlg m_dialog{nullptr};
};

} // namespace

TEST_F(AddStationDlgTest, OkTakesTheTypedUrl)
{
    EXPECT_EQ(GetWindowTextString(Item(IDC_ADD_STATION_URL)), "http://");
    Type("radio.example/live");
    ASSERT_TRUE(waitFor([&] { return GetWindowTextString(Item(IDC_ADD_STATION_URL)).size() > 7; }));
    RECT client{};
    m_dialog.GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(m_dialog.m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("radio-add-station.png"), [](const wxImage& s) { return s.IsOk(); });
    EXPECT_TRUE(shot.IsOk());
    EXPECT_EQ(m_dialog.GetUrl(), "http://") << "read only at OK";
    clickOn(Item(IDOK));
    ASSERT_TRUE(waitFor([&] { return !m_dialog.IsWindow(); }));
    EXPECT_EQ(m_dialog.GetUrl(), "http://radio.example/live");
}

TEST_F(AddStationDlgTest, CancelKeepsTheUrlUnread)
{
    Type("x");
    clickOn(Item(IDCANCEL));
    ASSERT_TRUE(waitFor([&] { return !m_dialog.IsWindow(); }));
    EXPECT_EQ(m_dialog.GetUrl(), "http://");
}

// Keys alone, with the focus in the address: Enter takes the default
// "Aceptar", Alt+A does too, Esc cancels.
TEST_F(AddStationDlgTest, EnterAndAltAAcceptEscCancels)
{
    struct Case {
        int key, modifiers;
        // A null url marks the case that cancels.
        const char* url;
    } cases[] = {{WXK_RETURN, wxMOD_NONE, "http://radio.example/a"},
                 {'a', wxMOD_ALT, "http://radio.example/b"},
                 {WXK_ESCAPE, wxMOD_NONE, nullptr}};
    for (const Case& c : cases) {
        CAddStationDlg dialog(nullptr);
        ASSERT_TRUE(dialog.Create(IDD_ADD_STATION, nullptr));
        dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(dialog.m_hWnd)->IsShownOnScreen(); }));
        pump(200);
        HWND url = ::GetDlgItem(dialog.m_hWnd, static_cast<int>(IDC_ADD_STATION_URL));
        clickOn(url, 6);
        pressKey(WXK_END);
        for (char ch : std::string(c.url ? c.url + 7 : "x"))
            pressKey(ch);
        pressKey(c.key, c.modifiers);
        ASSERT_TRUE(waitFor([&] { return !dialog.IsWindow(); })) << c.key;
        EXPECT_EQ(dialog.GetUrl(), c.url ? c.url : "http://") << c.key;
    }
}

// Run modally as the radio form runs it (the dialog's record is not marked
// shown then): Esc still finds its "Cancelar".
TEST_F(AddStationDlgTest, EscCancelsTheModalDialog)
{
    CAddStationDlg modal(nullptr);
    // Queued before DoModal, because DoModal does not return until the dialog ends; the callback
    // runs inside its message loop.
    wxTheApp->CallAfter([&] {
        auto shown = [&] { return WxWidgetOf(modal.m_hWnd) && WxWidgetOf(modal.m_hWnd)->IsShownOnScreen(); };
        // Esc goes to the window that holds the focus: the user clicks into
        // the address first, as the fixture's own dialog is open too.
        if (waitFor(shown)) {
            clickOn(::GetDlgItem(modal.m_hWnd, static_cast<int>(IDC_ADD_STATION_URL)), 6);
            if (waitForFocusIn(modal.m_hWnd))
                pressKey(WXK_ESCAPE);
        }
        // If Esc did not close the dialog, it is ended with -5, so the test fails on the
        // comparison below instead of hanging in DoModal.
        if (!waitFor([&] { return !shown(); }, 3000))
            modal.EndDialog(-5);
    });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
}

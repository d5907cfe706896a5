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

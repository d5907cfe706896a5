/*
 * Exercises the station search: finding the next match, marking all matches, storing the choices
 * and placing the dialog on the screen. The list under test creates the search dialog through
 * ShowSearch and hands it out through GetSearchDialog, which gives null once the dialog has been
 * closed. Results show up in three places: the selected row of the list, the favorites bits of the
 * stations, and the message posted to the list's parent window. The fixture fills the list with
 * four stations whose order the tests rely on.
 */
#include "app/FormLook.h"
#include "app/radio/DlgSearchStation.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/StationListCtrl.h"
#include "platform/ui/SysColors.h"
#include "platform/win/Profile.h"
#include "vrx/VRXImages.h"
#include "vrx/gui/GuiActions.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

namespace {

// The list's parent: a plain top-level window that keeps the posts of the
// search dialog.
class Parent : public CWnd {
public:
    Parent() { CreateEx(0, "SearchParent", "", WS_POPUP, RECT{40, 40, 640, 340}, nullptr, 0); }
    // Keeps the wParam of each favorites request, which is the mask of the group to show, and
    // reports the message as handled. Everything else takes the normal way.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_RADIO_SELECT_FAVORITE) {
            shown.push_back(static_cast<DWORD>(wParam));
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    std::vector<DWORD> shown;
};

class DlgSearchStationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameworkImages();
        RegisterSearchStationDialog();
        RegisterStationListResources();
        ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 580, 280}, &parent, IDC_STATION_LIST));
        list.LoadStations(env.File("Station.pls"), 0);
        // These become rows 0 to 3. "Jazz" occurs in rows 0 and 2, and "Talk" only as the genre of
        // row 3.
        const char* names[][2] = {{"Jazz Radio", "Jazz"}, {"Rock One", "Rock"}, {"Smooth Jazz", "Jazz"},
                                  {"News", "Talk"}};
        for (auto [title, genre] : names) {
            StationValues values;
            values.title = title;
            values.genre = genre;
            values.url = std::string("http://s.example/") + title;
            list.GetStationList().AddStation(values, false, false);
        }
        // Run after the stations were added, so that the list has rows for them.
        list.Filter(0);
        parent.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // Null if the test never opened the dialog or has closed it.
        if (CDlgSearchStation* dialog = list.GetSearchDialog())
            dialog->DestroyWindow();
        pump(50);
    }
    // Shows the search and puts in the text, replacing what the dialog brought along. The list
    // lets go of the dialog when it closes, so the reference must not be used after that.
    CDlgSearchStation& Open(const char* text)
    {
        list.ShowSearch();
        CDlgSearchStation* dialog = list.GetSearchDialog();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(waitFor([&] { return WxWidgetOf(dialog->m_hWnd)->IsShownOnScreen(); }));
        dialog->SetDlgItemText(IDC_SEARCH_TEXT, text);
        return *dialog;
    }
    void Click(CDlgSearchStation& dialog, UINT id) { clickOn(::GetDlgItem(dialog.m_hWnd, static_cast<int>(id))); }

    RadioTestEnv env;
    Parent parent;
    CStationListCtrl list;
};

} // namespace

TEST_F(DlgSearchStationTest, FindStartsAfterTheSelectionAndWraps)
{
    CDlgSearchStation& dialog = Open("jazzradio");
    // No row is selected yet, so the search begins at the top and hits "Jazz Radio" in row 0.
    Click(dialog, IDOK);
    ASSERT_TRUE(waitFor([&] { return list.GetSelectedRow() == 0; })) << "blanks and case are ignored";
    EXPECT_EQ(dialog.GetDlgItemText(IDOK), "&Encontrar el siguiente");
    RECT client;
    ::GetClientRect(dialog.m_hWnd, &client);
    ScreenShotOfClient(dialog.m_hWnd, RectWidth(client), RectHeight(client), artifactPath("search-find-next.png"),
                       [](const wxImage&) { return true; });
    dialog.SetDlgItemText(IDC_SEARCH_TEXT, "jazz");
    Click(dialog, IDOK);
    // From row 0 the search passes "Rock One" and stops at "Smooth Jazz" in row 2.
    ASSERT_TRUE(waitFor([&] { return list.GetSelectedRow() == 2; }));
    Click(dialog, IDOK);
    ASSERT_TRUE(waitFor([&] { return list.GetSelectedRow() == 0; })) << "wraps to the rows above";
    // With the name left out, only the genre of row 3 can match "talk".
    SetChecked(&dialog, IDC_SEARCH_NAME, false);
    dialog.SetDlgItemText(IDC_SEARCH_TEXT, "talk");
    Click(dialog, IDOK);
    ASSERT_TRUE(waitFor([&] { return list.GetSelectedRow() == 3; })) << "the genre column";
}

TEST_F(DlgSearchStationTest, ShowAllMarksAllMatchesAndClearsOldMarks)
{
    // Bit 0 stands for an ordinary group and must survive: after the search the value is 1 again,
    // with only the old mark removed. Clearing has to reach this station although no row shows it.
    list.GetStationList().GetStationAt(1)->favorites = kSearchResultsMask | 1; // an old mark
    list.Filter(2); // the marked station is hidden
    CDlgSearchStation& dialog = Open("jazz");
    Click(dialog, IDC_SEARCH_SHOW_ALL);
    // The post to the parent is the sign that the matches have been marked.
    ASSERT_TRUE(waitFor([&] { return !parent.shown.empty(); }));
    EXPECT_EQ(parent.shown.back(), kSearchResultsMask);
    auto marked = [&](int i) { return (list.GetStationList().GetStationAt(i)->favorites & kSearchResultsMask) != 0; };
    EXPECT_TRUE(marked(0));
    EXPECT_FALSE(marked(1));
    EXPECT_EQ(list.GetStationList().GetStationAt(1)->favorites, 1u);
    EXPECT_TRUE(marked(2));
    EXPECT_FALSE(marked(3));
    EXPECT_FALSE(dialog.IsWindowVisible()) << "hidden, still open for F3";
    EXPECT_EQ(list.GetSearchDialog(), &dialog);
}

TEST_F(DlgSearchStationTest, ClosingStoresTheChoicesAndForgetsTheDialog)
{
    CDlgSearchStation& dialog = Open("rock");
    SetChecked(&dialog, IDC_SEARCH_TYPE, false);
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(waitFor([&] { return list.GetSearchDialog() == nullptr; }));
    EXPECT_EQ(GetProfileString("Settings", "StationSearchLastSearch", ""), "rock");
    // Both fallbacks are the opposite of the expected values, so the choices must really have been
    // written when the dialog closed.
    EXPECT_EQ(GetProfileInt("Settings", "StationSearchByType", 1), 0u);
    EXPECT_EQ(GetProfileInt("Settings", "StationSearchByName", 0), 1u);
}

// In the program the list lies on the radio form, a child of the main window.
TEST_F(DlgSearchStationTest, OpensWhollyOnScreenOverTheWindowOfItsList)
{
    // The frame spans 500 to 1100 and 420 to 820, so its centre is (800, 620). The form inside it
    // has its centre at (900, 670), so centring on the wrong window would be noticed.
    CWnd frame, form;
    ASSERT_TRUE(frame.CreateEx(0, "SearchFrame", "", WS_POPUP, RECT{500, 420, 1100, 820}, nullptr, 0));
    ASSERT_TRUE(form.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, RECT{200, 100, 600, 400}, &frame, 1));
    CStationListCtrl inner;
    ASSERT_TRUE(inner.Create(WS_VISIBLE, RECT{0, 0, 380, 280}, &form, IDC_STATION_LIST));
    frame.ShowWindow(SW_SHOW);
    RECT area;
    ASSERT_TRUE(GetWorkArea(&area));
    // First with no placement kept, then with one that reaches past the
    // screen's bottom right (kept on a larger screen).
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept placement past the screen" : "no placement");
        // Written after the first dialog has closed, so that the next ShowSearch opens with this
        // placement: 600 by 400 pixels, with its top left corner at (1100, 900).
        if (kept)
            for (auto [name, value] : {std::pair{"wp.left", 1100}, {"wp.right", 1700}, {"wp.top", 900},
                                       {"wp.bottom", 1300}, {"wp.showCmd", SW_SHOWNORMAL}})
                WriteProfileInt("PosDlgSearchStation", name, value);
        inner.ShowSearch();
        CDlgSearchStation* dialog = inner.GetSearchDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(dialog->m_hWnd)->IsShownOnScreen(); }));
        const wxRect shown = WxWidgetOf(dialog->m_hWnd)->GetScreenRect();
        EXPECT_GE(shown.GetLeft(), area.left);
        EXPECT_GE(shown.GetTop(), area.top);
        EXPECT_LE(shown.GetRight(), area.right);
        EXPECT_LE(shown.GetBottom(), area.bottom);
        if (!kept) {
            // Only a dialog without a kept placement is centred; 2 pixels are allowed for
            // rounding.
            EXPECT_NEAR(shown.GetLeft() + shown.GetWidth() / 2, 800, 2) << "centred on the main window";
            EXPECT_NEAR(shown.GetTop() + shown.GetHeight() / 2, 620, 2);
        }
        Click(*dialog, IDCANCEL);
        // The second round needs a new dialog, so the first must be gone before ShowSearch is
        // called again.
        ASSERT_TRUE(waitFor([&] { return inner.GetSearchDialog() == nullptr; }));
    }
}

/*
 * Edits the favorite groups in their dialog and checks that names and stations still belong
 * together afterwards. A station holds its groups as a bit mask in which group n is bit n - 1, so
 * deleting a group means moving the bits of those behind it. Each test fills the station list
 * through Groups, opens the dialog, changes rows, and closes it with OK or Cancel. The names and
 * masks are then read back from the station list.
 */
#include "app/AurivoToolBars.h"
#include "app/radio/FavoritesDlg.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "vrx/VRXImages.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FavoritesDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameworkImages();
        RegisterFavoritesDialog();
        RegisterAurivoToolBars();
        // The dialog is not opened here, because each test first sets up the groups it is to show.
        m_stations = std::make_unique<CStationList>(m_env.File("Station.pls"));
    }
    void TearDown() override
    {
        if (m_dialog && m_dialog->IsWindow())
            m_dialog->DestroyWindow();
        pump(50);
    }
    // Groups by name; one station per group, in the group of its position.
    void Groups(std::initializer_list<const char*> names)
    {
        // AddFavorite returns the new group's number here, counted from 1. "Jazz", "Pop" and
        // "Rock" become groups 1 to 3, and their stations get the masks 0x1, 0x2 and 0x4.
        int group = 0;
        for (const char* name : names) {
            ASSERT_EQ(m_stations->AddFavorite(name, &group), S_OK);
            StationValues values;
            values.title = std::string("Radio ") + name;
            values.url = std::string("http://radio.example/") + name;
            values.favorites = DWORD{1} << (group - 1);
            m_stations->AddStation(values, false, false);
        }
    }
    void Open(bool newGroup = false)
    {
        // With newGroup set, the dialog opens with an additional row whose name is being edited.
        m_dialog = std::make_unique<CFavoritesDlg>(nullptr, *m_stations, newGroup);
        ASSERT_TRUE(m_dialog->Create(IDD_FAVORITES, nullptr));
        m_dialog->ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(m_dialog->m_hWnd)->IsShownOnScreen(); }));
        m_dialog->MoveWindow(40, 40, 460, 320);
        pump(250);
    }
    CXListCtrl& List() { return m_dialog->GetList(); }
    void Click(UINT id) { clickOn(::GetDlgItem(m_dialog->m_hWnd, static_cast<int>(id))); }
    void ClickTool(UINT command) { ASSERT_TRUE(clickToolButton(m_dialog->GetToolBar(), command)); }
    // The wait matters: the station list is compared only after the window is gone and OK has done
    // its work.
    void Ok()
    {
        Click(IDOK);
        ASSERT_TRUE(waitFor([&] { return !m_dialog->IsWindow(); }));
    }
    // Groups are counted from 1, whereas the position passed to Mask counts from 0.
    std::string Group(int n) const { return m_stations->GetPlsFile().GetFavoriteName(n); }
    DWORD Mask(int position) const { return m_stations->GetStationAt(position)->favorites; }

    RadioTestEnv m_env;
    // Declared before the dialog, which refers to it, so it is destroyed after the dialog.
    std::unique_ptr<CStationList> m_stations;
    std::unique_ptr<CFavoritesDlg> m_dialog;
};

} // namespace

TEST_F(FavoritesDlgTest, NewGroupsGetNamesNoRowHas)
{
    Groups({"Jazz"});
    m_stations->AddStation(StationValues{}, false, false); // a station in no group
    Open();
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 1), "Sí");
    for (int i = 0; i < 3; ++i)
        ClickTool(ID_FAVORITE_NEW);
    ASSERT_TRUE(waitFor([&] { return List().GetItemCount() == 4; }));
    EXPECT_TRUE(List().GetEdit().IsWindow()) << "the last new row's name is edited";
    // The first new name is used plain; the next ones get a number from (1) upwards, so no two
    // rows share a name.
    EXPECT_EQ(List().GetItemText(1, 0), "Siguiente favorito");
    EXPECT_EQ(List().GetItemText(2, 0), "Siguiente favorito (1)");
    EXPECT_EQ(List().GetItemText(3, 0), "Siguiente favorito (2)");
    EXPECT_EQ(List().GetItemText(3, 1), "No");
    EXPECT_EQ(List().GetSelectedRow(), 3);
    RECT client{};
    m_dialog->GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(m_dialog->m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("radio-favorites.png"), [](const wxImage& s) { return s.IsOk(); });
    EXPECT_TRUE(shot.IsOk());
    // Enter ends the name editing, so that the click on OK finds no open edit.
    pressKey(WXK_RETURN);
    ASSERT_TRUE(waitFor([&] { return !List().GetEdit().IsWindow(); }));
    Ok();
    ASSERT_EQ(m_stations->GetPlsFile().GetFavoriteCount(), 4);
    EXPECT_EQ(Group(1), "Jazz");
    EXPECT_EQ(Group(4), "Siguiente favorito (2)");
    // The result is the mask of the last new group: group 4 gives 1 << 3 = 0x8.
    EXPECT_EQ(m_dialog->GetCreatedGroup(), 0x8u);
    EXPECT_EQ(Mask(0), 0x1u);
}

TEST_F(FavoritesDlgTest, DeletingAMiddleGroupKeepsTheOthersStations)
{
    Groups({"Jazz", "Pop", "Rock"});
    Open();
    List().SelectRow(1, TRUE);
    // Removes "Pop", group 2. "Rock" moves up to group 2, so the mask of its station must change
    // from 0x4 to 0x2, while "Jazz" in front keeps 0x1.
    ClickTool(ID_FAVORITE_DELETE);
    ASSERT_TRUE(waitFor([&] { return List().GetItemCount() == 2; }));
    Ok();
    ASSERT_EQ(m_stations->GetPlsFile().GetFavoriteCount(), 2);
    EXPECT_EQ(Group(1), "Jazz");
    EXPECT_EQ(Group(2), "Rock");
    EXPECT_EQ(Mask(0), 0x1u);
    EXPECT_EQ(Mask(1), 0x0u) << "the station of the deleted group";
    EXPECT_EQ(Mask(2), 0x2u) << "Rock's station stays in Rock, now group 2";
    // No group was added, so there is no mask to report.
    EXPECT_EQ(m_dialog->GetCreatedGroup(), 0u);
}

TEST_F(FavoritesDlgTest, RenamingTheOnlyGroupKeepsItsStations)
{
    Groups({"Jazz"});
    Open();
    // A first click chooses the row, a second one edits its name.
    RECT cell = List().GetCellRect(0, 0);
    clickOn(List().m_hWnd, cell.left + 8, (cell.top + cell.bottom) / 2);
    // The pause separates the two clicks, so that the second one starts the editing.
    pump(700);
    clickOn(List().m_hWnd, cell.left + 8, (cell.top + cell.bottom) / 2);
    ASSERT_TRUE(waitFor([&] { return List().GetEdit().IsWindow(); }));
    // Ctrl+A selects the old name, so that the typed one replaces it instead of being added to it.
    pressKey('a', wxMOD_CONTROL);
    for (char c : std::string("blues"))
        pressKey(c);
    pressKey(WXK_RETURN);
    ASSERT_TRUE(waitFor([&] { return List().GetItemText(0, 0) == "blues"; }));
    Ok();
    ASSERT_EQ(m_stations->GetPlsFile().GetFavoriteCount(), 1);
    EXPECT_EQ(Group(1), "blues");
    // The group keeps its number under the new name, so its station keeps its bit. Treating the
    // rename as a deletion and a new group would have cleared it.
    EXPECT_EQ(Mask(0), 0x1u);
    EXPECT_TRUE(m_stations->IsModified());
}

TEST_F(FavoritesDlgTest, TheNewGroupModeOpensWithANewRowAndCancelKeepsTheGroups)
{
    Groups({"Jazz"});
    Open(true);
    // The second row is there without a click on the toolbar.
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(1, 0), "Siguiente favorito");
    EXPECT_TRUE(waitFor([&] { return List().GetEdit().IsWindow(); })) << "in name editing";
    Click(IDCANCEL);
    ASSERT_TRUE(waitFor([&] { return !m_dialog->IsWindow(); }));
    // The new row existed only in the dialog, so after Cancel "Jazz" is still the only group.
    EXPECT_EQ(m_stations->GetPlsFile().GetFavoriteCount(), 1);
}

/*
 * Edits a radio filter through its dialog as a user would, with toolbar buttons, drop-down cells
 * and in-place typing, and checks what the filter holds after the dialog has closed. The fixture
 * starts with an enabled filter of one entry, "Bach", and opens the dialog on it. Changes live in
 * the dialog's list until OK writes them to the filter; Cancel leaves the filter as it was. The
 * helpers wait for each control to appear or vanish, so the steps of a test must run in the order
 * given.
 */
#include "app/AurivoToolBars.h"
#include "app/radio/DlgRadioFilter.h"
#include "app/radio/RadioFilterList.h"
#include "app/radio/RadioTestEnv.h"
#include "vrx/controls/XComboList.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

namespace {

class DlgRadioFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterRadioFilterDialog();
        RegisterAurivoToolBars();
        m_filter = std::make_unique<RadioFilterList>(m_env.File("Filter.wrf"));
        // The filter is filled before the dialog is opened on it, so the first row of the list is
        // this entry.
        m_filter->Replace({{0, 0, "Bach"}}, true);
        m_dialog = std::make_unique<CDlgRadioFilter>(nullptr, *m_filter);
        ASSERT_TRUE(m_dialog->Create(IDD_RADIO_FILTER, nullptr));
        m_dialog->ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(m_dialog->m_hWnd) && WxWidgetOf(m_dialog->m_hWnd)->IsShownOnScreen(); }));
        // A fixed size, followed by a pause for the layout, settles the cell positions before the
        // tests click on them.
        m_dialog->MoveWindow(40, 40, 560, 320);
        pump(300);
    }
    void TearDown() override
    {
        if (m_dialog->IsWindow())
            m_dialog->DestroyWindow();
        pump(50);
    }
    CXListCtrl& List() { return m_dialog->GetList(); }
    // Clicks a cell either 8 pixels from its left edge or on its drop button, half a cell height
    // from the right edge: in a cell 100 wide and 20 high that is x = 90.
    void ClickCell(int row, int column, bool dropButton)
    {
        RECT r = List().GetCellRect(row, column);
        int x = dropButton ? RectWidth(r) - RectHeight(r) / 2 : 8;
        clickOn(List().m_hWnd, r.left + x, r.top + RectHeight(r) / 2);
    }
    // Opens the cell's drop-down list, moves down the given number of entries from the current one
    // and accepts with Enter. One step in column 0 goes from "Artista" to "Titulo".
    void Choose(int row, int column, int downs)
    {
        ClickCell(row, column, true);
        ASSERT_TRUE(waitFor([&] { return List().GetComboList() && List().GetComboList()->IsWindowVisible(); }));
        for (int i = 0; i < downs; ++i)
            pressKey(WXK_DOWN);
        pressKey(WXK_RETURN);
        // A closed list may be gone altogether or just hidden, so both count.
        ASSERT_TRUE(waitFor([&] { return !List().GetComboList() || !List().GetComboList()->IsWindowVisible(); }));
    }
    void Type(int row, const std::string& text)
    {
        // A first click chooses the cell, a second one edits it.
        ClickCell(row, 2, false);
        // The pause keeps the two clicks apart, so that the second one meets a cell that is
        // already chosen.
        pump(700);
        ClickCell(row, 2, false);
        ASSERT_TRUE(waitFor([&] { return List().GetEdit().IsWindow(); }));
        // A capital is sent as its small letter with Shift held: "Radio" begins with Shift and
        // 'r'.
        for (char c : text)
            pressKey(std::tolower(c), std::isupper(c) ? wxMOD_SHIFT : wxMOD_NONE);
        pressKey(WXK_RETURN);
        ASSERT_TRUE(waitFor([&] { return List().GetItemText(row, 2) == text; }));
    }
    void Click(UINT id) { clickOn(::GetDlgItem(m_dialog->m_hWnd, static_cast<int>(id))); }
    void ClickTool(UINT command) { ASSERT_TRUE(clickToolButton(m_dialog->GetToolBar(), command)); }

    RadioTestEnv m_env;
    // The dialog refers to the filter, so the filter is declared first and destroyed last.
    std::unique_ptr<RadioFilterList> m_filter;
    std::unique_ptr<CDlgRadioFilter> m_dialog;
};

} // namespace

TEST_F(DlgRadioFilterTest, AddsAndEditsRowsAndOkReplacesTheFilter)
{
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 0), "Artista");
    ClickTool(ID_FILTER_ADD);
    ClickTool(ID_FILTER_ADD);
    ASSERT_TRUE(waitFor([&] { return List().GetItemCount() == 3; }));
    EXPECT_EQ(List().GetItemText(2, 0), "Artista");
    EXPECT_EQ(List().GetItemText(2, 1), "Contenidos");
    // Row 1 moves one entry down in both columns; row 2 keeps the defaults of a new row.
    Choose(1, 0, 1);
    Choose(1, 1, 1);
    Type(1, "live");
    Type(2, "Radio");
    EXPECT_EQ(List().GetItemText(1, 0), "Titulo");
    EXPECT_EQ(List().GetItemText(1, 1), "No contiene");
    RECT client{};
    m_dialog->GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(m_dialog->m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("radio-filter-dialog.png"),
                                      [](const wxImage& s) { return s.IsOk(); });
    EXPECT_TRUE(shot.IsOk());
    Click(IDOK);
    ASSERT_TRUE(waitFor([&] { return !m_dialog->IsWindow(); }));
    // Entries come in row order, and the two numbers are the positions of the choices in their
    // lists: {1, 1, "live"} is "Titulo", "No contiene".
    EXPECT_EQ(m_filter->GetEntries(),
              (std::vector<RadioFilterEntry>{{0, 0, "Bach"}, {1, 1, "live"}, {0, 0, "Radio"}}));
    EXPECT_TRUE(m_filter->IsEnabled());
    EXPECT_EQ(m_filter->GetDescription(), "Artista Contenidos 'Bach' ; Titulo No contiene 'live' ; Artista Contenidos 'Radio'");
}

TEST_F(DlgRadioFilterTest, DeleteAndCancelKeepTheFilter)
{
    ClickTool(ID_FILTER_ADD);
    ASSERT_TRUE(waitFor([&] { return List().GetItemCount() == 2; }));
    // Row 0 is the "Bach" entry itself, so after the deletion only the new row is left in the
    // dialog. Cancel must undo that and the click on the check box alike.
    List().SelectRow(0, TRUE);
    ClickTool(ID_FILTER_DELETE);
    ASSERT_TRUE(waitFor([&] { return List().GetItemCount() == 1; }));
    Click(IDC_FILTER_ENABLED);
    Click(IDCANCEL);
    ASSERT_TRUE(waitFor([&] { return !m_dialog->IsWindow(); }));
    EXPECT_EQ(m_filter->GetEntries(), (std::vector<RadioFilterEntry>{{0, 0, "Bach"}}));
    EXPECT_TRUE(m_filter->IsEnabled());
}

TEST_F(DlgRadioFilterTest, TheCheckBoxSwitchesTheFilterOff)
{
    // The filter was enabled by the fixture, so one click clears the box. Switching it off must
    // not lose the entries.
    Click(IDC_FILTER_ENABLED);
    Click(IDOK);
    ASSERT_TRUE(waitFor([&] { return !m_dialog->IsWindow(); }));
    EXPECT_FALSE(m_filter->IsEnabled());
    EXPECT_EQ(m_filter->GetEntries(), (std::vector<RadioFilterEntry>{{0, 0, "Bach"}}));
}

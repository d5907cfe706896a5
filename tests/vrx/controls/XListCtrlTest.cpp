/*
 * Drives a list control through its setters and through mouse messages, with a parent window that
 * records what the list reports. Setters change cells silently, while a click that toggles a check
 * cell is reported to the parent. Texts, checks, data and selection belong to a row and must stay
 * with it when rows are inserted, deleted or sorted. The column header keeps a check state of its
 * own, which follows the cells below it.
 */
#include "vrx/controls/XListCtrl.h"

#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The list's parent: keeps the list's messages in order.
class Parent : public CWnd {
public:
    Parent()
    {
        ui::SetUiThread(); CreateEx(0, "XListParent", "", WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0); }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_XLISTCTRL_CHECKBOX_CLICKED || message == WM_XLISTCTRL_COMBO_SELECTION ||
            message == WM_XLISTCTRL_END_LABEL_EDIT) {
            sent.push_back({message, {static_cast<int>(wParam), static_cast<int>(lParam)}});
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    std::vector<std::pair<UINT, std::pair<int, int>>> sent;
};

class XListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal check: if the window can't be created, the test body is not run on a list
        // without one.
        ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 380, 280}, &parent, 1001));
        list.InsertColumn(0, "Pista", HDF_LEFT, 150);
        list.InsertColumn(1, "Grabar", HDF_CENTER, 80);
        list.InsertColumn(2, "Tiempo", HDF_RIGHT, 80);
        for (int i = 0; i < 3; ++i)
            list.InsertRow(i, "Pista " + std::to_string(i + 1));
    }
    void Click(int row, int column)
    {
        // The point lies 5 pixels right of and 3 below the cell's corner, taken from the list's
        // own layout, so it stays right when column widths change.
        RECT r = list.GetCellRect(row, column);
        list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(static_cast<WORD>(r.left + 5), static_cast<WORD>(r.top + 3)));
        list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(r.left + 5), static_cast<WORD>(r.top + 3)));
    }
    void ClickHeader(int column)
    {
        RECT r = list.GetHeaderRect(column);
        list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(static_cast<WORD>(r.left + 5), static_cast<WORD>(r.top + 3)));
    }
    // Declared before list, so the parent window exists when the list is created and outlives it.
    Parent parent;
    CXListCtrl list;
};

} // namespace

TEST_F(XListCtrlTest, CellOperationsCheckTheirBounds)
{
    // Rows and columns both run from 0 to 2; each pair breaks one bound by a single step, below or
    // above.
    for (auto [row, column] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 3}}) {
        EXPECT_EQ(list.SetCellText(row, column, "x"), 0);
        EXPECT_EQ(list.SetCellCheck(row, column, 1), 0);
        // -1 means no check cell, which keeps it apart from 0, an unchecked one. Cell data has no
        // such mark: 0 is also what a bad index gives.
        EXPECT_EQ(list.GetCellCheck(row, column), -1);
        EXPECT_EQ(list.SetCellData(row, column, 7), 0);
        EXPECT_EQ(list.GetCellData(row, column), 0u);
        EXPECT_EQ(list.SetCellEditable(row, column, TRUE, FALSE), 0);
        RECT r = list.GetCellRect(row, column);
        EXPECT_EQ(RectWidth(r), 0);
    }
    // A refused insert must leave the count alone; it is not taken as "append".
    EXPECT_EQ(list.InsertRow(-1, "no"), -1);
    EXPECT_EQ(list.GetItemCount(), 3);
    // No tooltip was set, so the cell's text serves as one.
    EXPECT_EQ(list.GetCellToolTip(1, 0), "Pista 2");
    EXPECT_EQ(list.GetCellRect(0, 0).right, list.GetCellRect(0, 1).left);
    // The row count itself, one past the last row, is not a valid index.
    EXPECT_FALSE(list.DeleteRow(3));
    EXPECT_TRUE(list.DeleteRow(0));
    EXPECT_EQ(list.GetItemText(0, 0), "Pista 2");
}

TEST_F(XListCtrlTest, CheckCellsToggleAndKeepTheHeaderCurrent)
{
    // Header and cells use different scales. A cell is 0 unchecked, 1 checked or 2 partly checked;
    // a header is 1 while some check cell is at 0 and 2 once each of them is above 0. The cells
    // here are 1, 0, 2, so the header stays at 1.
    list.SetHeaderCheck(1, 1);
    list.SetCellCheck(0, 1, 1);
    list.SetCellCheck(1, 1, 0);
    list.SetCellCheck(2, 1, 2);
    EXPECT_EQ(list.GetHeaderCheck(1), 1);
    EXPECT_TRUE(parent.sent.empty()) << "setters send nothing";

    Click(2, 1);
    EXPECT_EQ(list.GetCellCheck(2, 1), 2) << "a partly checked cell is not toggled";
    EXPECT_TRUE(parent.sent.empty());

    // The cells become 1, 1, 2. The partly checked one counts as above 0, so the header goes to 2.
    Click(1, 1);
    EXPECT_EQ(list.GetCellCheck(1, 1), 1);
    ASSERT_EQ(parent.sent.size(), 1u);
    EXPECT_EQ(parent.sent[0].first, WM_XLISTCTRL_CHECKBOX_CLICKED);
    EXPECT_EQ(parent.sent[0].second, std::make_pair(1, 1));
    EXPECT_EQ(list.GetHeaderCheck(1), 2) << "every cell above 0";

    Click(0, 1);
    EXPECT_EQ(list.GetCellCheck(0, 1), 0);
    EXPECT_EQ(list.GetHeaderCheck(1), 1);
}

// Row 1 is left without a check cell. The header click must pass it by, so it still reads -1 after
// both clicks instead of turning into an unchecked cell, and no message is sent for the cells
// changed this way.
TEST_F(XListCtrlTest, HeaderClickChecksEveryCheckCellAndAddsNone)
{
    list.SetHeaderCheck(1, 1);
    list.SetCellCheck(0, 1, 0);
    list.SetCellCheck(2, 1, 0);
    ClickHeader(1);
    EXPECT_EQ(list.GetHeaderCheck(1), 2);
    EXPECT_EQ(list.GetCellCheck(0, 1), 1);
    EXPECT_EQ(list.GetCellCheck(1, 1), -1);
    EXPECT_EQ(list.GetCellCheck(2, 1), 1);
    ClickHeader(1);
    EXPECT_EQ(list.GetHeaderCheck(1), 1);
    EXPECT_EQ(list.GetCellCheck(0, 1), 0);
    EXPECT_EQ(list.GetCellCheck(1, 1), -1);
    EXPECT_TRUE(parent.sent.empty());
}

// Points and colons pass beside digits, so times and decimals can be typed; a sign, a slash, a
// letter or an empty text fails.
TEST(XListCtrlRules, DigitsOnlyEdits)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    for (Case c : {Case{"42", true}, {"1.5", true}, {"12:30", true}, {"4a", false}, {"-4", false}, {"", false},
                   {"abc", false}, {"7/8", false}}) {
        EXPECT_EQ(CXListCtrl::IsDigitsText(c.text), c.accepted) << c.text;
    }
}

TEST_F(XListCtrlTest, SortingPutsNumbersOppositeToTexts)
{
    list.SetCellText(0, 2, "abc");
    list.SetCellText(1, 2, "9");
    list.SetCellText(2, 2, "10");
    list.SetCellData(1, 0, 99);
    list.SelectRow(1, FALSE);
    // Sorting with true gives "10", "9", "abc": numbers run from large to small while texts run
    // from A to Z. With false the whole order turns round.
    list.SortItems(2, true);
    EXPECT_EQ(list.GetItemText(0, 2), "10");
    EXPECT_EQ(list.GetItemText(1, 2), "9");
    EXPECT_EQ(list.GetItemText(2, 2), "abc");
    EXPECT_EQ(list.GetCellData(1, 0), 99u) << "a row's records move with it";
    EXPECT_EQ(list.GetSelectedRow(), 1);
    list.SortItems(2, false);
    EXPECT_EQ(list.GetItemText(0, 2), "abc");
    EXPECT_EQ(list.GetItemText(2, 2), "10");

    list.SetCellText(0, 1, "B");
    list.SetCellText(1, 1, "a");
    list.SetCellText(2, 1, "c");
    // Case is ignored: by character code "B" would come before "a".
    list.SortItems(1, true);
    EXPECT_EQ(list.GetItemText(0, 1), "a");
    EXPECT_EQ(list.GetItemText(1, 1), "B");
}

TEST_F(XListCtrlTest, ManyEqualNumbersSortWithoutFault)
{
    list.DeleteAllRows();
    // Every fiftieth row gets "12", which makes six of them (0, 50, up to 250) among 294 rows of
    // "5". Standard sorts need a comparison that calls neither of two equal values smaller, and so
    // many equal rows put that to the test.
    for (int i = 0; i < 300; ++i) {
        list.InsertRow(i, "row");
        list.SetCellText(i, 2, i % 50 ? "5" : "12");
        list.SetRowData(i, static_cast<DWORD>(i));
    }
    list.SortItems(2, true);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list.GetItemText(i, 2), "12");
    EXPECT_EQ(list.GetItemText(299, 2), "5");
    // Row 0 went up with the "12" rows, so the first "5" is the former row 1, now at index 6 right
    // behind the six.
    EXPECT_EQ(list.GetCellData(6, 0), 1u) << "equal rows keep their order";
    // Only the leading number is compared; the unit after it makes no difference.
    EXPECT_EQ(CXListCtrl::CompareCells("5", "5 MB"), 0);
}

TEST_F(XListCtrlTest, SelectionOfSeveralRowsFollowsTheRows)
{
    auto click = [&](int row, WPARAM keys) {
        RECT r = list.GetCellRect(row, 0);
        list.SendMessage(WM_LBUTTONDOWN, keys, MAKELPARAM(static_cast<WORD>(r.left + 5), static_cast<WORD>(r.top + 3)));
    };
    // The values of MK_CONTROL and MK_SHIFT, which a mouse message carries in wParam.
    constexpr WPARAM ctrl = 0x0008, shift = 0x0004;
    click(0, 0);
    click(2, ctrl);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2}) << "one row at a time unless enabled";

    list.EnableMultipleSelection(true);
    // Row 2 was still selected when the mode was switched on, so Ctrl adds row 0 to it.
    click(0, ctrl);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 2}));
    EXPECT_EQ(list.GetSelectedRow(), 0) << "the first selected row";
    // A row inserted at 1 pushes the selected row 2 to 3. Deleting the selected row 0 then drops
    // it from the selection and moves 3 back to 2.
    list.InsertRow(1, "Nueva");
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 3}));
    list.DeleteRow(0);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});
    list.SetCellText(0, 2, "3"), list.SetCellText(1, 2, "2"), list.SetCellText(2, 2, "1");
    list.SortItems(2, false);
    EXPECT_EQ(list.GetItemText(list.GetSelectedRow(), 0), "Pista 3") << "the selection moves with its row";
    // The plain click selects row 0 alone and is the start of the range that the Shift click
    // extends to row 2.
    click(0, 0);
    click(2, shift);
    EXPECT_EQ(list.GetSelectedCount(), 3);
    list.SelectRow(1, FALSE);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1}) << "SelectRow selects its row alone";
    list.SelectAllRows();
    EXPECT_EQ(list.GetSelectedCount(), 3);
    list.SetRowSelected(1, FALSE);
    EXPECT_FALSE(list.IsRowSelected(1));
    list.DeleteAllRows();
    EXPECT_EQ(list.GetSelectedRow(), -1);
}

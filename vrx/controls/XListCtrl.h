// CXListCtrl: the program's report list. Every cell has its own colours,
// image, check box, drop-down list, in-place edit, path ellipsis, tooltip
// and user data; column headers can carry a check box. The list draws its
// header, body and scroll bars itself: a list longer or wider than its
// window shows a scroll bar, and a header divider dragged sizes its column.
// It tells its parent of user changes through three registered messages (wParam = row, lParam = column):
// WM_XLISTCTRL_CHECKBOX_CLICKED, WM_XLISTCTRL_COMBO_SELECTION and
// WM_XLISTCTRL_END_LABEL_EDIT. Setters never send them.
#pragma once

#include "platform/ui/ListViewMessages.h"
#include "platform/ui/Wnd.h"
#include "vrx/controls/XListEdit.h"
#include "vrx/controls/XListScrollBar.h"

#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Brush;
class Graphics;
}
class CXComboList;
class CXListText;

extern const UINT WM_XLISTCTRL_CHECKBOX_CLICKED;
extern const UINT WM_XLISTCTRL_COMBO_SELECTION;
extern const UINT WM_XLISTCTRL_END_LABEL_EDIT;

// List styles the control reads (the list-view values).
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
// Column alignment (header item format).
constexpr int HDF_LEFT = 0;
constexpr int HDF_RIGHT = 1;
constexpr int HDF_CENTER = 2;

struct XLISTCTRLDATA {
    int bEnabled = 1;
    int bBold = 0;
    int nImage = -1;
    std::string strToolTip;
    int bDropList = 0;
    int bDropButtonPressed = 0;
    const std::vector<std::string>* psa = nullptr; // not owned
    int nComboListHeight = 10;
    int nInitialComboSel = 0;
    int nCurrentComboSel = 0;
    COLORREF crText = 0;
    COLORREF crBackground = 0;
    int bShowProgress = 0;
    int nProgressPercent = 0;
    std::string strProgressText;
    int bShowProgressMessage = 1;
    int nCheckedState = -1; // -1 none, 0 unchecked, 1 checked, 2 partly
    std::unique_ptr<Gdiplus::Brush> pFillBrush;
    bool bPathEllipsis = false;
    DWORD dwItemData = 0;
    bool bEditable = false;
    bool bDigitsOnly = false;
    int nReserved = 0;
};

class CXListCtrl : public CWnd {
public:
    CXListCtrl();
    ~CXListCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Takes the place and id of the parent's placeholder control, which is
    // destroyed.
    BOOL CreateOverPlaceholder(DWORD style, CWnd* parent, UINT id);
    void SetExtendedStyle(DWORD exStyle) { m_exStyle = exStyle; }
    DWORD GetExtendedStyle() const { return m_exStyle; }
    // Cell tooltips show only once enabled.
    void EnableToolTips(bool enable) { m_bToolTips = enable; }

    int InsertColumn(int column, const std::string& heading, int format = HDF_LEFT, int width = 100);
    int GetColumns() const;
    int GetColumnWidth(int column) const;
    // Columns narrower than their heading (without a header check box) in
    // the font the list paints with are widened before it paints.
    void KeepHeadingsWhole(bool keep) { m_bHeadingsWhole = keep; }
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    std::string GetItemText(int row, int column) const;

    int InsertRow(int row, const std::string& text);
    BOOL DeleteRow(int row);
    void DeleteAllRows();

    int SetCellText(int row, int column, const std::string& text);
    int SetCellTextAndColors(int row, int column, const char* text, COLORREF textColour, COLORREF backColour);
    int SetCellImage(int row, int column, int image);
    int SetCellCheck(int row, int column, int state);
    int GetCellCheck(int row, int column) const;
    int SetCellDropList(int row, int column, BOOL enable, const std::vector<std::string>* strings, int listHeight,
                        int initialSel, COLORREF textColour = 0, COLORREF backColour = 0xFFFFFF, int reserved = 0);
    int SetCellEditable(int row, int column, BOOL enable, BOOL digitsOnly);
    // Opens the in-place editor on an editable cell (an open one is
    // closed first, its text taken).
    void EditCell(int row, int column);
    int SetCellPathEllipsis(int row, int column, BOOL on);
    int SetCellToolTip(int row, int column, const std::string& text);
    std::string GetCellToolTip(int row, int column) const;
    int SetCellData(int row, int column, DWORD value);
    int SetRowData(int row, DWORD value);
    DWORD GetCellData(int row, int column) const;

    // Selects the row alone and focuses it.
    int SelectRow(int row, BOOL makeVisible);
    // The first selected row, or -1.
    int GetSelectedRow() const;

    // Several rows may be selected (off by default): a click selects its
    // row alone, Ctrl+click adds or takes out the row, Shift+click and
    // Shift with the arrow keys select the rows from the one clicked last
    // without Shift.
    void EnableMultipleSelection(bool enable) { m_bMultiSelect = enable; }
    BOOL IsRowSelected(int row) const;
    // Adds the row to the selection or takes it out, leaving the others.
    int SetRowSelected(int row, BOOL selected);
    void SelectAllRows();
    int GetSelectedCount() const;
    // The selected rows in row order.
    std::vector<int> GetSelectedRows() const;
    // Selected rows' colours in place of the system highlight (-1: the
    // system's).
    void SetSelectedRowColors(COLORREF text, COLORREF back);
    void EnsureVisible(int row);
    // The first row shown and how far the columns are scrolled left.
    int GetTopRow() const { return m_vBar.GetPos(); }
    int GetScrollX() const { return m_hBar.GetPos(); }
    // Whole rows the body shows (at least 1).
    int GetVisibleRows();
    // The scroll bars as laid out for the window's size and content.
    const CXListScrollBar& GetVerticalBar();
    const CXListScrollBar& GetHorizontalBar();
    // The cell's rectangle in client coordinates (empty when invalid).
    RECT GetCellRect(int row, int column) const;
    RECT GetHeaderRect(int column) const;
    void RedrawCell(int row, int column);

    // Header check box: 0 none, 1 unchecked, 2 checked.
    int GetHeaderCheck(int column) const;
    int SetHeaderCheck(int column, int state);

    // Sorts the rows by the column (what a header click does).
    void SortItems(int column, bool ascending);
    // Compares two rows' texts of the sort column: numbers (texts beginning
    // with a digit) order opposite to texts, and equal numbers are equal.
    static int CompareCells(const std::string& a, const std::string& b);
    // Whether a digits-only cell takes the edited text.
    static bool IsDigitsText(const std::string& text);

    // The open drop-down list (null when none) and the in-place edit.
    CXComboList* GetComboList() const { return m_pCombo.get(); }
    const CXListEdit& GetEdit() const { return m_edit; }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    XLISTCTRLDATA* Cell(int row, int column);
    const XLISTCTRLDATA* Cell(int row, int column) const;
    // The row under a point of the client area, -1 when none.
    int RowAt(POINT p) const;

private:
    struct Column {
        std::string heading;
        int format;
        int width;
        int headerImage = 0;
    };
    struct Row {
        std::vector<std::string> texts;
        std::vector<XLISTCTRLDATA> cells;
        bool selected = false;
    };

    void ReadSysColors();
    void Notify(UINT message, int row, int column);
    void UpdateHeaderCheck(int column);
    int RowHeight() const;
    int HeaderHeight() const;
    int ColumnAt(int x) const;
    // The column whose right divider lies under the point of the header.
    int DividerAt(POINT p) const;
    RECT BodyRect() const;
    void UpdateScrollBars();
    void Scroll(int rows);
    void ScrollTo(int topRow, int scrollX);
    void PressScrollBar(CXListScrollBar& bar, POINT p);
    void StepScrollBar();
    void ReleaseScrollBar();
    void BeginColumnSizing(int column, POINT p);
    void PaintScrollBars(Gdiplus::Graphics& g);

    void OnPaint();
    void PaintHeader(Gdiplus::Graphics& g, CXListText& text);
    void WidenToHeadings(CXListText& text);
    void PaintCell(Gdiplus::Graphics& g, CXListText& text, HDC hdc, int row, int column);
    void PaintDropCell(Gdiplus::Graphics& g, CXListText& text, int row, int column, RECT r, COLORREF back);
    void OnLButtonDown(POINT p, WPARAM keys);
    void ExtendSelection(int row);
    void RedrawRow(int row);
    void OnHeaderClick(int column);
    void OnMouseMove(POINT p);
    void OnLButtonUp(POINT p);
    void ShowSizingCursor(bool on);
    void OnTimer(UINT_PTR id);
    bool OnKeyDown(WPARAM key);

    void OpenComboList(int row, int column);
    void ReleaseDropButton();
    void CancelComboList();
    void DestroyComboList();
    void BeginEdit(int row, int column);
    void EndEdit(bool accept);

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    DWORD m_exStyle = 0;
    bool m_bToolTips = false;
    bool m_bHeadingsWhole = false;
    CXListScrollBar m_vBar{true};
    CXListScrollBar m_hBar{false};
    // The scroll bar held down and the part pressed.
    CXListScrollBar* m_pPressedBar = nullptr;
    CXListScrollBar::Part m_pressedPart = CXListScrollBar::None;
    // The column whose divider is dragged, and where on it it was taken.
    int m_nSizingColumn = -1;
    int m_nSizingGrip = 0;
    bool m_bSizingCursor = false;
    // The focused row; with multiple selection also the anchor of Shift.
    int m_nSelected = -1;
    int m_nAnchor = -1;
    bool m_bMultiSelect = false;
    COLORREF m_crSelectedText = static_cast<COLORREF>(-1);
    COLORREF m_crSelectedBack = static_cast<COLORREF>(-1);
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;

    // System colours, read at construction and on WM_SYSCOLORCHANGE.
    COLORREF m_cr3DFace = 0, m_cr3DHighLight = 0, m_cr3DShadow = 0, m_crBtnFace = 0, m_crBtnShadow = 0,
             m_crBtnText = 0, m_crGrayText = 0, m_crHighLight = 0, m_crHighLightText = 0, m_crWindow = 0,
             m_crWindowText = 0;

    // Drop-down list state.
    bool m_bComboIsClicked = false;
    int m_nComboItem = -1;
    int m_nComboSubItem = -1;
    std::unique_ptr<CXComboList> m_pCombo;
    std::string m_strInitialString;
    POINT m_mouse{-1, -1};

    // In-place edit state: the cell a first click chose, then the edit.
    CXListEdit m_edit;
    int m_nEditItem = -1;
    int m_nEditSubItem = -1;
    bool m_bEditDigitsOnly = false;

    std::string m_strToolTip;
};

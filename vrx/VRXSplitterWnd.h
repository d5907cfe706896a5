// The main frame's splitter: two panes side by side (or one above the
// other), each holding several views of which one is shown; one column
// (row) can be hidden, the bar can be locked, and the pane sizes are kept
// in the profile section "SplitterWnd" under "Panes_<n>".
#pragma once

#include "platform/ui/Wnd.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

class CVRXSplitterWnd : public CWnd {
public:
    // Creates a view window as a child of parent with the id and rectangle
    // given; null when it cannot.
    using ViewFactory = std::function<std::unique_ptr<CWnd>(CWnd* parent, UINT id, const RECT& rect)>;

    CVRXSplitterWnd(BOOL customLayout, BOOL persist, int paneSet, BOOL thinBorder, BOOL noGaps);
    ~CVRXSplitterWnd() override;

    static UINT IdFromRowCol(int row, int col) { return AFX_IDW_PANE_FIRST + static_cast<UINT>(row * 16 + col); }

    // The splitter window and the views given (either may be empty); TRUE.
    BOOL CreateSplit(CWnd* parent, const ViewFactory& first, const ViewFactory& second, BOOL sideBySide, UINT id);
    // The new view's index in pane 0 or 1, shown at once; -1 when it
    // cannot be created.
    int AddView(int pane, const ViewFactory& make);
    // Shows view index of the pane (-1: the next one, wrapping).
    void ShowView(int index, int pane);
    int GetCurrentView(int pane) const { return m_current[pane & 1]; }
    CWnd* GetView(int pane, int index) const;
    CWnd* GetFirstPane() const;
    CWnd* GetSecondPane() const;

    // selector: -1 the plain key, 0 and 1 the keys with "_0" and "_1".
    void LoadPaneSizes(int selector);
    void SavePaneSizes(int selector);
    void HideColumn(int col);
    void ShowColumn();
    void HideRow(int row);
    void ShowRow();
    void TogglePane(int index);
    int GetHiddenColumn() const { return m_hiddenCol; }
    int GetHiddenRow() const { return m_hiddenRow; }
    // Current size along the split of visible pane i (-1 before any layout).
    int GetPaneSize(int i) const { return m_info[i & 1].cur; }
    void SetPaneIdeal(int i, int ideal, int minimum);
    RECT GetBarRect() const;
    void RecalcLayout();

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // While set the user cannot drag the bar.
    BOOL m_bLocked = FALSE;

    struct Sizes {
        int bar = 0, gap = 0, border = 0;
    };
    const Sizes& GetSizes() const { return m_sizes; }

private:
    struct PaneInfo {
        int ideal = 0, min = 10, cur = -1;
    };

    UINT CellId(int index) const;
    HWND WindowOfCell(int index) const;
    void StorePaneSizes();
    void HideAlongSplit(int k);
    void ShowAlongSplit();
    std::string KeyOf(int selector) const;
    void Paint();
    void OnMouseMove(POINT at);

    BOOL m_bCustomLayout;
    BOOL m_bPersist;
    int m_hiddenCol = -1, m_hiddenRow = -1;
    int m_paneSize[2] = {100, 100};
    int m_paneMin[2] = {10, 10};
    int m_orientation = 1;
    std::string m_section = "SplitterWnd";
    int m_paneSet;
    Sizes m_sizes;
    int m_count = 2; // visible panes along the split
    PaneInfo m_info[2];
    std::vector<std::unique_ptr<CWnd>> m_views[2];
    int m_current[2] = {-1, -1};
    bool m_tracking = false;
};

// A property list: rows of named values under expandable groups, a name
// column of fixed width beside the value column, no header and no
// description area. A press on a value starts the item's in-place edit (a
// drop-down list for list-only items), a press on a group's box expands or
// collapses it; the wheel scrolls. A changed value reaches the list's
// OnPropertyChanged, whose own handling sends BCGM_PROPERTY_CHANGED
// (wParam the list's id, lParam the item) to the parent.
#pragma once

#include "platform/ui/BCGProp.h"

class CBCGPropList : public CWnd {
public:
    static const UINT BCGM_PROPERTY_CHANGED;
    static constexpr int kNameColumnWidth = 220;

    CBCGPropList();
    ~CBCGPropList() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Takes the item over; its position among the top-level items.
    int AddProperty(CBCGProp* item, BOOL redraw = TRUE);
    void RemoveAll();
    int GetPropertyCount() const { return static_cast<int>(m_items.size()); }
    CBCGProp* GetProperty(int index) const;

    // The item whose row holds the point (client coordinates), or null.
    CBCGProp* HitTest(POINT point) const;
    CBCGProp* GetCurSel() const { return m_selected; }
    void SetCurSel(CBCGProp* item);
    // Ends the in-place edit of the selected item (update: take its text).
    BOOL EndEditItem(BOOL update = TRUE);
    // Places the rows again (after items were added, expanded or removed).
    void AdjustLayout();
    int GetRowHeight() const { return m_rowHeight; }

    // The kit's notification of a new value; its own handling tells the parent.
    virtual void OnPropertyChanged(CBCGProp* item) const;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void Layout(CBCGProp& item, int level, int& y, bool shown);
    void Paint();
    void PaintItem(HDC hdc, CBCGProp& item, int level);
    void OnLButtonDown(POINT point);
    void OnLButtonDblClk(POINT point);
    void OnRButtonDown(POINT point);
    void Scroll(int rows);
    int Level(const CBCGProp& item) const;
    int VisibleRows() const;

    std::vector<std::unique_ptr<CBCGProp>> m_items;
    CBCGProp* m_selected = nullptr;
    int m_rowHeight = 20;
    int m_firstRow = 0;
};

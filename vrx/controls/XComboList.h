// CXComboList: the drop-down list of a list cell. A borderless popup under
// the cell that takes the keyboard, with its own list of entries, its own
// scroll bar and a tooltip for entries wider than the list. It only reports
// to its list control, through four registered messages (wParam 0, lParam 0):
// WM_XCOMBOLIST_VK_RETURN, WM_XCOMBOLIST_VK_ESCAPE, WM_XCOMBOLIST_KEYDOWN and
// WM_XCOMBOLIST_LBUTTONUP; the list decides what they mean. The user
// drags its scroll bar's thumb, and its right and bottom edges (and the
// corner between them) to size it. The list hands it its keys and its
// focus losses (WM_KILLFOCUS): the third loss cancels it, as Escape does;
// so does its window moving or being minimised.
#pragma once

#include "platform/ui/Wnd.h"
#include "vrx/controls/XListScrollBar.h"

#include <string>
#include <vector>

extern const UINT WM_XCOMBOLIST_VK_RETURN;
extern const UINT WM_XCOMBOLIST_VK_ESCAPE;
extern const UINT WM_XCOMBOLIST_KEYDOWN;
extern const UINT WM_XCOMBOLIST_LBUTTONUP;

class CXComboList : public CWnd {
public:
    // The popup under the cell (client coordinates of the list); a scroll
    // bar width of 5 or less takes the system's; rows at least 1.
    BOOL Create(CWnd* list, int scrollBarWidth, int rows, const RECT& cell);
    void AddString(const std::string& text) { m_entries.push_back(text); }
    void SetCurSel(int index);
    int GetCurSel() const { return m_nSel; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    std::string GetText(int index) const;
    int GetTopIndex() const { return m_nTop; }
    // Lays the popup out and shows it, the first time only. Its keys come
    // from the list control, which keeps the keyboard.
    void Show();

    // What the popup shows: the list's rectangle (client coordinates) and
    // whether its scroll bar is shown and usable.
    RECT GetListRect() const { return m_listRect; }
    bool IsScrollBarShown() const { return m_bar.IsShown(); }
    bool IsScrollBarEnabled() const { return m_entries.size() > 1; }
    std::string GetToolTipText() const { return m_strToolTip; }
    int GetItemHeight() const;
    int GetFocusLosses() const { return m_nFocusLosses; }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // What a press on the popup holds until the button comes up.
    enum class Drag { None, Thumb, Right, Bottom, Corner };
    static constexpr int kEdgeGrip = 4;

    void Layout();
    Drag EdgeAt(POINT p) const;
    void OnMouseMove(POINT p);
    void EndDrag();
    void OnSize(int width, int height);
    void OnPaint();
    bool OnKeyDown(WPARAM key);
    void OnMouseDown(POINT p);
    void OnHover();
    int VisibleRows() const;
    int EntryAt(POINT p) const;
    int TextWidth(const std::string& text) const;
    void ScrollTo(int top);
    void Tell(UINT message) const;
    void OnKillFocus();
    bool OwnerLeft() const;

    HWND m_list = nullptr;
    // The list's top-level window and where it stood when the popup opened.
    HWND m_owner = nullptr;
    RECT m_ownerRect{0, 0, 0, 0};
    int m_nFocusLosses = 0;
    std::vector<std::string> m_entries;
    int m_nSel = -1;
    int m_nTop = 0;
    int m_nRows = 5;
    int m_nScrollBarWidth = 0;
    bool m_bFirstShow = true;
    CXListScrollBar m_bar{true};
    int m_nLaidOutHeight = 0;
    RECT m_listRect{0, 0, 0, 0};
    POINT m_mouse{-1, -1};
    Drag m_drag = Drag::None;
    POINT m_dragFrom{0, 0};
    SIZE m_dragSize{0, 0};
    std::string m_strToolTip;
};

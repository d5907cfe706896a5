// The burn form's compilation list: a report list view with an icon column
// (0 a file, 1 anything else) and the path, any number of rows selected.
// The list tells its owner of keys, right clicks and drags by WM_NOTIFY.
#pragma once

#include "platform/ui/Wnd.h"

#include <string>
#include <vector>

class CCompilationList {
public:
    // Sets up the list view of the form's control: its two columns over the
    // client width and the file and folder icons.
    void Attach(CWnd* list);
    CWnd* Wnd() const { return CWnd::FromHandle(m_hWnd); }

    // One row per path, in order; no row selected.
    void Fill(const std::vector<std::string>& paths);
    std::vector<int> SelectedRows() const;
    // The row with the focus (the selection mark), -1 when none.
    int SelectionMark() const;
    // Only this row selected, focused and in view.
    void SelectOnly(int row);
    void SelectAll();
    // Ctrl+A.
    static bool IsSelectAllKey(WORD key);

    // Dragging the selected rows out of the list: the owner takes the
    // mouse; outside the list the pointer is the remove cursor (28020).
    void BeginDrag(CWnd& owner);
    // The owner's messages during a drag: true for those of the drag;
    // droppedOutside when the button was released outside the list.
    bool OnDragMessage(CWnd& owner, UINT message, bool& droppedOutside);

private:
    void SetState(int row, UINT state, UINT mask);

    HWND m_hWnd = nullptr;
    bool m_bDragging = false;
};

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

private:
    void SetState(int row, UINT state, UINT mask);

    HWND m_hWnd = nullptr;
};

// The browse-for-files dialog a form opens, acted on with the pointer from
// within its modal loop.
#pragma once

#include "vrx/controls/VrxBrowseForFilesDlg.h"

#include "DragTesting.h"

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>
#include <string>

// The browse dialog on screen, null when none is.
inline CVrxBrowseForFilesDlg* BrowseDialogOnScreen()
{
    for (wxWindow* top : wxTopLevelWindows) {
        HWND hwnd = top->IsShownOnScreen() ? WindowOfWidget(top) : nullptr;
        if (auto* dialog = hwnd ? dynamic_cast<CVrxBrowseForFilesDlg*>(CWnd::FromHandlePermanent(hwnd)) : nullptr)
            return dialog;
    }
    return nullptr;
}

// Runs act once, as soon as a browse dialog shows (while a click of the
// test opens it and its modal loop runs); a dialog act left open is
// cancelled.
class WhenBrowseDialogShows {
public:
    explicit WhenBrowseDialogShows(std::function<void(CVrxBrowseForFilesDlg&)> act) : m_act(std::move(act))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            CVrxBrowseForFilesDlg* dialog = BrowseDialogOnScreen();
            if (!dialog)
                return;
            m_timer.Stop();
            pump(300); // its lists filled
            m_act(*dialog);
            ran = true;
            if (BrowseDialogOnScreen() == dialog)
                dialog->EndDialog(IDCANCEL);
        });
        m_timer.Start(100);
    }
    bool ran = false;

private:
    std::function<void(CVrxBrowseForFilesDlg&)> m_act;
    wxTimer m_timer;
};

// The shell list's row of the name, -1 when it shows none.
inline int shellRow(CVrxBrowseForFilesDlg& dialog, const std::string& name)
{
    for (int row = 0; row < dialog.ShellList().GetItemCount(); ++row)
        if (dialog.ShellList().GetItemText(row, 0) == name)
            return row;
    return -1;
}

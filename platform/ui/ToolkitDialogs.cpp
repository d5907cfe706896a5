#include "platform/ui/ModalDialogs.h"

#include "platform/ui/WxDc.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <vector>

namespace {

// The program's own dialogs are toolkit dialogs too: they are its windows'
// widgets.
bool IsProgramWindow(wxWindow* widget)
{
    HWND hwnd = WindowOfWidget(widget);
    return hwnd && WxWidgetOf(hwnd) == widget;
}

} // namespace

namespace ui {

bool CancelToolkitDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal() && !IsProgramWindow(dialog)) {
            dialog->EndModal(wxID_CANCEL);
            return true;
        }
    return false;
}

void CloseToolkitWindows()
{
    // A close may change the list of windows.
    std::vector<wxDialog*> open;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window);
            dialog && dialog->IsShown() && !dialog->IsModal() && !IsProgramWindow(dialog))
            open.push_back(dialog);
    for (wxDialog* dialog : open)
        dialog->Close();
}

} // namespace ui

#include "platform/ui/ModalDialogs.h"

#include "platform/ui/WxDc.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>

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

} // namespace ui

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

// The toolkit's dialogs running now, innermost last.
std::vector<wxDialog*>& runningDialogs()
{
    static std::vector<wxDialog*> running;
    return running;
}

bool g_refused = false;

} // namespace

namespace ui {

bool CancelToolkitDialog()
{
    if (runningDialogs().empty())
        return false;
    runningDialogs().back()->EndModal(wxID_CANCEL);
    return true;
}

int RunToolkitDialog(wxDialog& dialog)
{
    if (g_refused)
        return wxID_CANCEL;
    runningDialogs().push_back(&dialog);
    const int result = dialog.ShowModal();
    std::erase(runningDialogs(), &dialog);
    return result;
}

void RefuseModalDialogs(bool refuse)
{
    g_refused = refuse;
}

bool ModalDialogsRefused()
{
    return g_refused;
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

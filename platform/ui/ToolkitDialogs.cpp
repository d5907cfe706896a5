#include "platform/ui/ModalDialogs.h"

#include <vector>
#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace ui {

void CancelToolkitDialogs()
{
    // Ending one lets its caller go on only once this returns: collected first.
    std::vector<wxDialog*> modal;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            modal.push_back(dialog);
    for (wxDialog* dialog : modal)
        dialog->EndModal(wxID_CANCEL);
}

} // namespace ui

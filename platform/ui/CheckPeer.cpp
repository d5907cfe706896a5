/*
 * Connects check boxes and radio buttons to window messages through one template. The state is
 * read and written on the widget itself, with no copy to fall out of step, and a user's click and
 * BM_CLICK both reach the parent as BN_CLICKED.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/DialogManager.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include <type_traits>

namespace ui {

namespace {

// Check boxes and radio buttons answer BM_GETCHECK / BM_SETCHECK.
template <class W>
class CheckPeer : public ControlPeer<W> {
public:
    CheckPeer(HWND hwnd, W* c, const wxEventTypeTag<wxCommandEvent>& type) : ControlPeer<W>(hwnd, c)
    {
        c->Bind(type, [hwnd](wxCommandEvent&) { NotifyParent(hwnd, BN_CLICKED); });
        ForwardButtonInput(hwnd, c);
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) override
    {
        handled = message == BM_GETCHECK || message == BM_SETCHECK || message == BM_CLICK;
        if (message == BM_GETCHECK)
            return this->m_control->GetValue() ? BST_CHECKED : BST_UNCHECKED;
        // Any value but BST_CHECKED unchecks, an indeterminate state included. The parent hears
        // nothing, since wx raises no event for SetValue.
        if (message == BM_SETCHECK)
            this->m_control->SetValue(wParam == BST_CHECKED);
        if (message == BM_CLICK) {
            // A radio button is checked by its click; a check box changes.
            this->m_control->SetValue(std::is_same_v<W, wxRadioButton> || !this->m_control->GetValue());
            // For the same reason the notification of a simulated click has to be sent by hand.
            NotifyParent(this->m_hwnd, BN_CLICKED);
        }
        return 0;
    }
};

} // namespace

std::unique_ptr<WxPeer> MakeCheckPeer(HWND hwnd, wxCheckBox* box)
{
    return std::make_unique<CheckPeer<wxCheckBox>>(hwnd, box, wxEVT_CHECKBOX);
}

std::unique_ptr<WxPeer> MakeCheckPeer(HWND hwnd, wxRadioButton* button)
{
    return std::make_unique<CheckPeer<wxRadioButton>>(hwnd, button, wxEVT_RADIOBUTTON);
}

} // namespace ui

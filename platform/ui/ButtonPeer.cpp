/*
 * Lets a native button stand in for a window handle: a click on the widget and a BM_CLICK message
 * both end in the same BN_CLICKED notification to the parent. Other messages are reported as not
 * handled.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/DialogManager.h"

#include <wx/button.h>

namespace ui {

namespace {

class ButtonPeer : public ControlPeer<wxButton> {
public:
    ButtonPeer(HWND hwnd, wxButton* b) : ControlPeer(hwnd, b)
    {
        b->Bind(wxEVT_BUTTON, [hwnd](wxCommandEvent&) { NotifyParent(hwnd, BN_CLICKED); });
        ForwardButtonInput(hwnd, b);
    }
    LRESULT ControlMessage(UINT message, WPARAM, LPARAM, bool& handled) override
    {
        handled = message == BM_CLICK;
        if (handled)
            NotifyParent(m_hwnd, BN_CLICKED);
        return 0;
    }
};

} // namespace

std::unique_ptr<WxPeer> MakeButtonPeer(HWND hwnd, wxButton* button)
{
    return std::make_unique<ButtonPeer>(hwnd, button);
}

} // namespace ui

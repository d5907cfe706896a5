/*
 * Translates progress bar messages into calls on a wxGauge and reports through handled whether it
 * knew the message.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/ProgressBarMessages.h"

#include <wx/gauge.h>

namespace ui {

namespace {

class ProgressPeer : public ControlPeer<wxGauge> {
public:
    using ControlPeer::ControlPeer;
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        // Set up front and cleared only after the switch, so a case must return to count as
        // handled.
        handled = true;
        switch (message) {
        case PBM_SETRANGE32:
            m_control->SetRange(static_cast<int>(lParam - static_cast<LPARAM>(wParam)));
            return 0;
        case PBM_SETPOS: {
            // Read before the change, because the message answers with the previous position.
            int old = m_control->GetValue();
            m_control->SetValue(static_cast<int>(wParam));
            return old;
        }
        case PBM_GETPOS:
            return m_control->GetValue();
        }
        handled = false;
        return 0;
    }
};

} // namespace

std::unique_ptr<WxPeer> MakeProgressPeer(HWND hwnd, wxGauge* gauge)
{
    return std::make_unique<ProgressPeer>(hwnd, gauge);
}

} // namespace ui

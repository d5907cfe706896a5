#include "platform/ui/WindowDisabler.h"

#include "platform/ui/WxDc.h"

#include <wx/utils.h>
#include <wx/window.h>

namespace ui {

OtherWindowsDisabled::OtherWindowsDisabled(HWND keep)
{
    // Without an on-screen window there is nothing to disable.
    if (wxWindow* widget = WxWidgetOf(keep))
        m_disabler = std::make_unique<wxWindowDisabler>(widget);
}

OtherWindowsDisabled::~OtherWindowsDisabled() = default;

} // namespace ui

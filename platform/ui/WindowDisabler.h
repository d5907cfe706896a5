// Disables every top-level window of the program except one while it
// lives, as a modal loop does; the windows it disabled are enabled again
// at its end.
#pragma once

#include "platform/ui/Messages.h"

#include <memory>

class wxWindowDisabler;

namespace ui {

class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(HWND keep);
    ~OtherWindowsDisabled();
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

private:
    std::unique_ptr<wxWindowDisabler> m_disabler;
};

} // namespace ui

/*
 * Carries a window's show state and position from one run to the next. The data travels through
 * the object's own fields: Read fills them from the window, Load overlays what the profile holds,
 * and Apply hands them back to the window. Load and Save walk the same ten fields through FieldRef
 * and kNames. Restore chains the three steps, and Read has to come first because Load takes the
 * current fields as defaults.
 */
#include "vrx/VRXWindowPlacement.h"

#include "platform/ui/SysColors.h"
#include "platform/ui/Window.h"
#include "platform/win/Profile.h"

#include <algorithm>

namespace {

// Profile values in the order they are written and read.
LONG& FieldRef(CVRXWindowPlacement& wp, int index)
{
    switch (index) {
    case 0: return reinterpret_cast<LONG&>(wp.showCmd);
    case 1: return reinterpret_cast<LONG&>(wp.flags);
    case 2: return wp.ptMinPosition.x;
    case 3: return wp.ptMinPosition.y;
    case 4: return wp.ptMaxPosition.x;
    case 5: return wp.ptMaxPosition.y;
    case 6: return wp.rcNormalPosition.left;
    case 7: return wp.rcNormalPosition.right;
    case 8: return wp.rcNormalPosition.top;
    default: return wp.rcNormalPosition.bottom;
    }
}

// Entry i names the field that FieldRef returns for i, so the two must change together. The order
// left, right, top, bottom is not RECT's own member order.
const char* const kNames[] = {"wp.showCmd", "wp.flags", "wp.ptMinPosition.x", "wp.ptMinPosition.y",
                              "wp.ptMaxPosition.x", "wp.ptMaxPosition.y", "wp.left", "wp.right",
                              "wp.top", "wp.bottom"};

} // namespace

CVRXWindowPlacement::CVRXWindowPlacement()
    : length(44), flags(kNotRead), showCmd(kNotRead), ptMinPosition{0, 0}, ptMaxPosition{0, 0},
      rcNormalPosition{0, 0, 0, 0}
{
}

void CVRXWindowPlacement::Load(const char* section)
{
    for (int i = 0; i < 10; ++i) {
        LONG& field = FieldRef(*this, i);
        field = static_cast<LONG>(GetProfileInt(section, kNames[i], field));
    }
}

void CVRXWindowPlacement::Save(const char* section) const
{
    // FieldRef hands out non-const references, so a const object is written through a copy.
    CVRXWindowPlacement copy = *this;
    for (int i = 0; i < 10; ++i)
        WriteProfileInt(section, kNames[i], FieldRef(copy, i));
}

bool CVRXWindowPlacement::IsOnScreen(const std::vector<RECT>& screens) const
{
    const RECT& r = rcNormalPosition;
    return std::any_of(screens.begin(), screens.end(), [&r](const RECT& s) {
        // With a screen from 0 to 1920, a window from 1900 to 2300 overlaps (1900 < 1920); one
        // starting at 1920 only touches and does not count, nor does an empty rectangle.
        return std::max(r.left, s.left) < std::min(r.right, s.right) &&
               std::max(r.top, s.top) < std::min(r.bottom, s.bottom);
    });
}

void CVRXWindowPlacement::Read(HWND window)
{
    WINDOWPLACEMENT wp;
    if (!GetWindowPlacement(window, &wp))
        return;
    length = 44;
    flags = wp.flags;
    showCmd = wp.showCmd;
    ptMinPosition = wp.ptMinPosition;
    ptMaxPosition = wp.ptMaxPosition;
    rcNormalPosition = wp.rcNormalPosition;
}

bool CVRXWindowPlacement::Apply(HWND window) const
{
    if (!IsWindow(window) || showCmd == kNotRead || !IsOnScreen(GetMonitorRects()))
        return false;
    WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), flags, showCmd, ptMinPosition, ptMaxPosition, rcNormalPosition};
    return SetWindowPlacement(window, &wp) != FALSE;
}

bool CVRXWindowPlacement::Restore(HWND window, const char* section)
{
    Read(window);
    Load(section);
    return Apply(window);
}

// A window's placement (show state, minimised and maximised positions,
// normal rectangle) kept as ten integer values of a profile section, and
// put back only when the normal rectangle is still on a screen.
#pragma once

#include "platform/ui/Messages.h"
#include "platform/win/WinTypes.h"

#include <vector>

class CVRXWindowPlacement {
public:
    // Flags and show command before the placement was read or loaded.
    static constexpr UINT kNotRead = 0xBAADF00D;

    CVRXWindowPlacement();

    // The window's current placement.
    void Read(HWND window);
    // Each field from the section, its current content as the default.
    void Load(const char* section);
    void Save(const char* section) const;
    // Sets the window's placement when the normal rectangle lies on one of
    // the screens; otherwise leaves the window alone and returns false.
    bool Apply(HWND window) const;
    bool Restore(HWND window, const char* section);

    // True when the normal rectangle meets one of the screens.
    bool IsOnScreen(const std::vector<RECT>& screens) const;

    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

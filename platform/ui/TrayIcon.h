// Icons in the desktop's notification area (Shell_NotifyIcon), on
// wxTaskBarIcon. An icon is named by its window and id; its picture is an
// image resource of the program. Without a notification area (IsAvailable
// false, as under a bare X server) no icon can be added, and callers keep
// their windows on screen.
#pragma once

#include "platform/ui/Messages.h"

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATA {
    DWORD cbSize = sizeof(NOTIFYICONDATA);
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    UINT uIconResource = 0; // image resource id ("PNG") of the picture
    char szTip[128] = {};
};

// Adds, changes (picture and tip as uFlags say) or removes the icon; FALSE
// when there is no notification area, when adding an icon that exists, or
// when changing or removing one that does not.
BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);

namespace ui {

// Whether the desktop has a notification area.
bool IsNotificationAreaAvailable();

} // namespace ui

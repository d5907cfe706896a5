// Command updates: before a popup menu opens, and for tool bars at idle,
// each item's command id is offered to the owner window, whose handler
// says whether the command can run now and whether its item is checked.
// An item whose command cannot run is grey and cannot be chosen; an item
// the owner says nothing about stays as it was.
#pragma once

#include "platform/ui/Messages.h"

// Sent to the owner: wParam the command id, lParam the CCmdUI. CWnd hands
// it to its OnUpdateCommand.
constexpr UINT WM_UPDATE_COMMAND_UI = 0x036C;
// Sent to a tool bar at idle: it asks its owner about its buttons.
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;

class CCmdUI {
public:
    CCmdUI(UINT id, bool enabled, bool checked) : m_nID(id), m_enabled(enabled), m_checked(checked) {}

    const UINT m_nID;
    void Enable(BOOL on = TRUE);
    // 0 unchecked, anything else checked.
    void SetCheck(int check = 1);

    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    // Whether the owner said anything about the command.
    bool WasAnswered() const { return m_answered; }

    // Offers the command to the owner; false when no handler answered.
    bool DoUpdate(HWND owner);

private:
    bool m_enabled;
    bool m_checked;
    bool m_answered = false;
};

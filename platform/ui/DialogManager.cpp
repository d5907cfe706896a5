#include "platform/ui/DialogManager.h"

#include "platform/ui/Input.h"
#include "platform/ui/SysColors.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

DWORD styleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

bool isButtonClass(HWND hwnd)
{
    return GetWindowClass(hwnd) == "Button";
}

DWORD buttonType(HWND hwnd)
{
    return styleOf(hwnd) & BS_TYPEMASK;
}

bool isPushButton(HWND hwnd)
{
    const DWORD type = buttonType(hwnd);
    return isButtonClass(hwnd) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW);
}

bool isRadioButton(HWND hwnd)
{
    const DWORD type = buttonType(hwnd);
    return isButtonClass(hwnd) && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// Labels and group boxes hand their mnemonic on to the next control.
bool isLabel(HWND hwnd)
{
    if (isButtonClass(hwnd))
        return buttonType(hwnd) == BS_GROUPBOX;
    return GetWindowClass(hwnd) == "Static" && !(styleOf(hwnd) & SS_NOPREFIX);
}

// A child dialog (a page inside a form) lends its controls to the tab
// order of the dialog around it.
bool holdsControls(HWND hwnd)
{
    return (static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)) & WS_EX_CONTROLPARENT) ||
           GetWindowClass(hwnd) == "#32770";
}

// Enabled, and shown inside its top-level window: the window itself (a
// modal dialog's record may not say it is shown) and its owner do not count.
bool isUsable(HWND hwnd)
{
    if (!IsWindowEnabled(hwnd))
        return false;
    for (HWND at = hwnd; at && (styleOf(at) & WS_CHILD); at = GetParent(at))
        if (!(styleOf(at) & WS_VISIBLE))
            return false;
    return true;
}

// The dialog's controls in creation order, those of child dialogs in
// their place.
void collectControls(HWND parent, std::vector<HWND>& controls)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (holdsControls(child)) {
            if (isUsable(child))
                collectControls(child, controls);
        } else {
            controls.push_back(child);
        }
    }
}

std::vector<HWND> controlsOf(HWND dialog)
{
    std::vector<HWND> controls;
    collectControls(dialog, controls);
    return controls;
}

bool isWithin(HWND ancestor, HWND hwnd)
{
    for (; hwnd; hwnd = GetParent(hwnd))
        if (hwnd == ancestor)
            return true;
    return false;
}

// A box's parent is its owner: only child windows are followed up.
HWND topLevelOf(HWND hwnd)
{
    while (hwnd && (styleOf(hwnd) & WS_CHILD))
        hwnd = GetParent(hwnd);
    return hwnd;
}

// Tab into a radio group lands on its checked button.
HWND checkedInGroup(const std::vector<HWND>& controls, std::size_t at)
{
    for (std::size_t i = at; i < controls.size() && isRadioButton(controls[i]); ++i) {
        if (i > at && (styleOf(controls[i]) & WS_GROUP))
            break;
        if (isUsable(controls[i]) && SendMessage(controls[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
            return controls[i];
    }
    return controls[at];
}

void moveFocus(HWND to)
{
    if (!to)
        return;
    SetFocus(to);
    if (GetWindowClass(to) == "Edit")
        SendMessage(to, EM_SETSEL, 0, -1);
}

bool wantsKey(HWND dialog, HWND control, MSG* msg)
{
    if (!control)
        return false;
    // An editor inside another control (a list's cell editor) keeps its keys.
    const HWND parent = GetParent(control);
    if (control != dialog && parent != dialog && !holdsControls(parent))
        return true;
    const LRESULT code = SendMessage(control, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (code & DLGC_WANTALLKEYS)
        return true;
    if (msg->wParam == VK_TAB)
        return (code & DLGC_WANTTAB) != 0;
    return msg->wParam == VK_RETURN && GetWindowClass(control) == "Edit" &&
           (styleOf(control) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN);
}

// Presses the control of the command, or beeps when it is disabled or
// hidden; false when the dialog has no such control.
bool pressCommand(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (!button)
        return false;
    if (!isUsable(button))
        MessageBeep(0);
    else
        SendMessage(button, BM_CLICK, 0, 0);
    return true;
}

int defaultCommand(HWND dialog)
{
    const LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(static_cast<DWORD>(answer)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(answer)) : IDOK;
}

BOOL pressDefault(HWND dialog, HWND focus)
{
    if (focus && isWithin(dialog, focus) && isPushButton(focus) && isUsable(focus)) {
        SendMessage(focus, BM_CLICK, 0, 0);
        return TRUE;
    }
    return pressCommand(dialog, defaultCommand(dialog)) ? TRUE : FALSE;
}

BOOL cancel(HWND dialog)
{
    HWND button = GetDlgItem(dialog, IDCANCEL);
    if (button && !isUsable(button)) {
        MessageBeep(0);
        return TRUE;
    }
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return TRUE;
}

// What the marked character of a control does.
void useMnemonic(HWND dialog, HWND control)
{
    if (isLabel(control)) {
        moveFocus(GetNextDlgTabItem(dialog, control, FALSE));
        return;
    }
    if (isButtonClass(control) && !isPushButton(control))
        SetFocus(control);
    SendMessage(control, BM_CLICK, 0, 0);
}

bool pressMnemonic(HWND dialog, WPARAM key)
{
    // Letters and digits have their upper-case character as virtual key
    // (the lower-case codes are function and keypad keys).
    const bool letterOrDigit = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
    if (!letterOrDigit)
        return false;
    const char wanted = static_cast<char>(key);
    for (HWND control : controlsOf(dialog)) {
        if (!isUsable(control) || !(isButtonClass(control) || isLabel(control)) ||
            MnemonicOf(GetWindowTextString(control)) != wanted)
            continue;
        useMnemonic(dialog, control);
        return true;
    }
    return false;
}

} // namespace

char MnemonicOf(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        ++i;
    }
    return 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    const std::vector<HWND> controls = controlsOf(dialog);
    const std::size_t count = controls.size();
    const auto found = std::find(controls.begin(), controls.end(), control);
    // Without a control the walk starts just outside either end.
    const std::size_t from = found != controls.end() ? static_cast<std::size_t>(found - controls.begin())
                             : previous           ? 0
                                                  : count - 1;
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t i = previous ? (from + count - step % count) % count : (from + step) % count;
        HWND candidate = controls[i];
        if (!isUsable(candidate) || !(styleOf(candidate) & WS_TABSTOP))
            continue;
        return isRadioButton(candidate) ? checkedInGroup(controls, i) : candidate;
    }
    return nullptr;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!dialog || !msg || msg->message != WM_KEYDOWN || !msg->hwnd || topLevelOf(msg->hwnd) != topLevelOf(dialog))
        return FALSE;
    if (GetKeyState(VK_MENU) < 0)
        return pressMnemonic(dialog, msg->wParam) ? TRUE : FALSE;
    if (!isWithin(dialog, msg->hwnd) || wantsKey(dialog, msg->hwnd, msg))
        return FALSE;
    HWND focus = GetFocus();
    switch (msg->wParam) {
    case VK_TAB:
        moveFocus(GetNextDlgTabItem(dialog, isWithin(dialog, focus) ? focus : nullptr, GetKeyState(VK_SHIFT) < 0));
        return TRUE;
    case VK_RETURN:
        return (styleOf(dialog) & WS_CHILD) ? FALSE : pressDefault(dialog, focus);
    case VK_ESCAPE:
        return (styleOf(dialog) & WS_CHILD) ? FALSE : cancel(dialog);
    }
    return FALSE;
}

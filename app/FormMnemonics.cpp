/*
 * Finds the button that an Alt key combination means and presses it. The search goes through the
 * form's direct children and compares the marked character of a button's text with the key; a
 * match sends the form the command message that a click would send. A second function tells
 * whether a window belongs to the form's top-level window.
 */
#include "app/FormMnemonics.h"

#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

#include <cctype>

namespace {

// The character "&x" marks, upper case; 0 when none ("&&" is an ampersand).
char MnemonicOf(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        // Steps over the pair, so that "A&&&B" reads as an ampersand and a marked B.
        ++i;
    }
    return 0;
}

bool IsPushButton(HWND hwnd)
{
    if (GetWindowClass(hwnd) != "Button")
        return false;
    // Button types are numbers, not single flags, so they are compared whole after masking.
    const DWORD type = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// A box's parent is its owner: only child windows are followed up.
HWND TopLevelOf(HWND hwnd)
{
    while (hwnd && (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & WS_CHILD))
        hwnd = GetParent(hwnd);
    return hwnd;
}

} // namespace

bool PressMnemonicButton(CWnd& form, WPARAM key)
{
    if (key > 0x7F || !std::isalnum(static_cast<int>(key)))
        return false;
    const char wanted = static_cast<char>(std::toupper(static_cast<int>(key)));
    for (HWND child = GetWindow(form.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The wanted character is not 0, so a button without a mark cannot match. With two equal
        // marks the first child in window order wins.
        if (!IsWindowVisible(child) || !IsWindowEnabled(child) || !IsPushButton(child) ||
            MnemonicOf(GetWindowTextString(child)) != wanted)
            continue;
        form.SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED), reinterpret_cast<LPARAM>(child));
        return true;
    }
    return false;
}

bool IsInTopLevelOf(const CWnd& form, HWND hwnd)
{
    return hwnd && form.m_hWnd && TopLevelOf(hwnd) == TopLevelOf(form.m_hWnd);
}

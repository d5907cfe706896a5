/*
 * Gets a control's colours from its parent by message. CtlColorMessage picks the message from
 * class and style, AskControlColors sends it and reads back what the DC holds afterwards, and
 * FillParentBackground uses the static message to erase. The tab background source is a separate
 * hook, one function pointer for the whole program.
 */
#include "platform/ui/ControlColors.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <strings.h>

namespace {

TabBackgroundSource g_tabBackground = nullptr;

// Window class names compare without regard to case, as on Windows.
bool isClass(HWND hwnd, const char* name)
{
    return ::strcasecmp(GetWindowClass(hwnd).c_str(), name) == 0;
}

} // namespace

void FillParentBackground(HWND control, HDC hdc)
{
    RECT client;
    GetClientRect(control, &client);
    HWND parent = GetParent(control);
    auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                                                               reinterpret_cast<LPARAM>(control)))
                        : nullptr;
    // No parent, no brush and a failed fill all fall back to the face colour.
    if (!brush || !FillRect(hdc, client, brush))
        FillSolidRect(hdc, client, GetSysColor(COLOR_BTNFACE));
}

UINT CtlColorMessage(HWND control)
{
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(control, GWL_STYLE));
    if (isClass(control, "Static") || isClass(control, "msctls_trackbar32"))
        return WM_CTLCOLORSTATIC;
    if (isClass(control, "Edit"))
        return (style & (ES_READONLY | WS_DISABLED)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    if (isClass(control, "ListBox"))
        return WM_CTLCOLORLISTBOX;
    if (isClass(control, "ScrollBar"))
        return WM_CTLCOLORSCROLLBAR;
    if (isClass(control, "Button")) {
        // The button type is a number in the low style bits, not a set of flags, so it is masked
        // and compared whole. Types not listed count as push buttons.
        switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_GROUPBOX:
        case BS_AUTORADIOBUTTON:
            return WM_CTLCOLORSTATIC;
        }
        return WM_CTLCOLORBTN;
    }
    return 0;
}

bool AskControlColors(HWND control, HDC hdc, ControlColors& c)
{
    UINT message = CtlColorMessage(control);
    HWND parent = GetParent(control);
    if (!message || !parent || !hdc)
        return false;
    // The marks are cleared so that afterwards they tell what was set during this message, not
    // what an earlier use of the DC left behind.
    hdc->textColourSet = hdc->bkColourSet = hdc->bkModeSet = false;
    hdc->bkMode = OPAQUE;
    LRESULT answer = SendMessage(parent, message, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control));
    c = ControlColors{};
    c.brush = reinterpret_cast<HBRUSH>(answer);
    c.textSet = hdc->textColourSet;
    // Meaningful only when textSet is true: the colour was not reset above and may be an older
    // one. The same goes for bk and bkSet.
    c.text = hdc->textColour;
    c.transparent = hdc->bkMode == TRANSPARENT;
    c.bkSet = hdc->bkColourSet;
    c.bk = hdc->bkColour;
    return true;
}

void SetTabBackgroundSource(TabBackgroundSource source)
{
    g_tabBackground = source;
}

HBRUSH GetTabBackgroundBrush(HWND tab)
{
    return g_tabBackground ? g_tabBackground(tab) : nullptr;
}

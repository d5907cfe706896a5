/*
 * Draws a control part by turning its state number into wxCONTROL_ flags for the toolkit's native
 * or generic renderer. The visual-styles switch is only stored here; DrawThemePart does not read
 * it and goes by its themed argument.
 */
#include "platform/ui/ThemeParts.h"

#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <wx/renderer.h>
#include <wx/window.h>

namespace ui {
namespace {

bool g_visualStyles = true;

int rendererFlags(int state)
{
    // Folds states 5 to 8 onto 1 to 4. State 7 gives (7 - 1) % 4 + 1 = 3, so pressed, and being
    // above 4 also checked.
    int base = (state - 1) % 4 + 1;
    int flags = state > 4 ? int(wxCONTROL_CHECKED) : 0;
    if (base == 2)
        flags |= wxCONTROL_CURRENT;
    else if (base == 3)
        flags |= wxCONTROL_PRESSED;
    else if (base == 4)
        flags |= wxCONTROL_DISABLED;
    return flags;
}

} // namespace

bool VisualStylesAvailable()
{
    return g_visualStyles;
}

void SetVisualStylesAvailable(bool available)
{
    g_visualStyles = available;
}

bool DrawThemePart(HWND hwnd, HDC hdc, ThemePart part, int state, const RECT& r, bool themed)
{
    wxDC* dc = WxDcOf(hdc);
    wxWindow* win = WxWidgetOf(hwnd);
    if (!dc || !win)
        return false;
    wxRendererNative& renderer = themed ? wxRendererNative::Get() : wxRendererNative::GetGeneric();
    // Takes the DC's offset off the caller's coordinates, because the rectangle goes straight to
    // the wxDC.
    wxRect rect(r.left - hdc->offset.x, r.top - hdc->offset.y, RectWidth(r), RectHeight(r));
    int flags = rendererFlags(state);
    switch (part) {
    case ThemePart::PushButton:
        renderer.DrawPushButton(win, *dc, rect, flags);
        return true;
    case ThemePart::CheckBox:
        renderer.DrawCheckBox(win, *dc, rect, flags);
        return true;
    case ThemePart::RadioButton:
        renderer.DrawRadioBitmap(win, *dc, rect, flags);
        return true;
    case ThemePart::ComboDropDown:
        renderer.DrawComboBoxDropButton(win, *dc, rect, flags);
        return true;
    case ThemePart::SizeBox:
        return false;
    }
    return false;
}

} // namespace ui

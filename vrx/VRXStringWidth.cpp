/*
 * Measures the texts one by one in a single device context and keeps the largest width, or gives 0
 * when no context can be had.
 */
#include "vrx/VRXStringWidth.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/WindowDC.h"

#include <algorithm>

int GetMaxStringWidth(const CWnd* wnd, const CStringArray& strings)
{
    if (strings.GetSize() == 0)
        return 0;
    HWND hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
    HDC hdc = GetDC(hwnd);
    if (!hdc)
        return 0;
    LONG widest = 0;
    for (const std::string& text : strings) {
        SIZE extent{};
        // A text that cannot be measured is passed over.
        if (GetTextExtentExPoint(hdc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, &extent))
            widest = std::max(widest, extent.cx);
    }
    ReleaseDC(hwnd, hdc);
    return static_cast<int>(widest);
}

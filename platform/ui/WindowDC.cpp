/*
 * Lends out drawing contexts for a window's client area or the screen and notes each handle in a
 * set until it comes back, so ReleaseDC deletes only what GetDC made, and only once.
 */
#include "platform/ui/WindowDC.h"

#include "platform/ui/Font.h"
#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>

#include <memory>
#include <set>

namespace {

struct WindowDC : HDC__ {
    std::unique_ptr<wxDC> owned;
};

std::set<HDC>& handedOut()
{
    static std::set<HDC> contexts;
    return contexts;
}

} // namespace

HDC GetDC(HWND hwnd)
{
    if (hwnd && !IsWindow(hwnd))
        return nullptr;
    auto hdc = std::make_unique<WindowDC>();
    wxWindow* widget = hwnd ? WxWidgetOf(hwnd) : nullptr;
    if (widget)
        hdc->owned = std::make_unique<wxClientDC>(widget);
    else
        hdc->owned = std::make_unique<wxScreenDC>();
    if (!hdc->owned->IsOk())
        return nullptr;
    if (HFONT font = GetStockFont(SYSTEM_FONT))
        hdc->owned->SetFont(*reinterpret_cast<wxFont*>(font));
    // The base handle only points at the context; owned keeps it alive until ReleaseDC.
    hdc->dc = hdc->owned.get();
    HDC handle = hdc.release();
    handedOut().insert(handle);
    return handle;
}

int ReleaseDC(HWND, HDC hdc)
{
    if (!handedOut().erase(hdc))
        return 0;
    delete static_cast<WindowDC*>(hdc);
    return 1;
}

// Helpers of the control tests: a parent that paints one colour, one paint
// of a control into an off-screen DC, and a real click on a control.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

#include "vrx/gui/ScreenShots.h"

#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <functional>

#include <vector>

// Answers WM_ERASEBKGND by filling the window's client area with colour.
inline bool EraseWith(HWND hwnd, UINT message, WPARAM wParam, COLORREF colour)
{
    if (message != WM_ERASEBKGND)
        return false;
    RECT client;
    GetClientRect(hwnd, &client);
    FillSolidRect(reinterpret_cast<HDC>(wParam), client, colour);
    return true;
}

// The 0x00RRGGBB pixels of one paint of the control, as its peer paints
// it (erase says whether WM_ERASEBKGND comes first).
inline std::vector<std::uint32_t> PaintedPixels(CWnd& control, int width, int height, bool erase)
{
    MemoryDC dc(width, height);
    SetPaintDC(control, dc.GetHDC(), erase);
    control.SendMessage(WM_PAINT);
    SetPaintDC(control, nullptr, false);
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    dc.ReadPixels(pixels.data());
    for (auto& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// A pixel of a screen shot.
inline COLORREF ShotPixel(const wxImage& shot, int x, int y)
{
    return RGB(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
}

// A left click at a point of the control's client area, repeated (its
// window raised again) until landed says it arrived: windows of tests
// running at the same time may cover it for a moment. False when it never
// did within about five seconds.
inline bool ClickAt(HWND hwnd, int x, int y, const std::function<bool()>& landed)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    if (!widget)
        return false;
    wxUIActionSimulator sim;
    for (int attempt = 0; attempt < 5; ++attempt) {
        wxGetTopLevelParent(widget)->Raise();
        pump(100);
        sim.MouseMove(widget->ClientToScreen(wxPoint(x, y)));
        pump(50);
        sim.MouseClick();
        wxStopWatch watch;
        while (watch.Time() < 1000) {
            if (landed())
                return true;
            pump(20);
        }
    }
    return false;
}

// A shown top-level window that hosts the control under test.
#pragma once

#include "platform/ui/Wnd.h"

#include "vrx/gui/ScreenShots.h"

#include <functional>

struct ControlHost {
    ControlHost(int width, int height)
        : hwnd(CreateWindowEx(0, "VRXControlHost", "Prueba", WS_POPUP | WS_CAPTION, 40, 40, width, height, nullptr,
                              0, nullptr))
    {
        ShowWindow(hwnd, SW_SHOW);
    }
    ~ControlHost() { DestroyWindow(hwnd); }
    CWnd* Wnd() const { return CWnd::FromHandle(hwnd); }
    HWND hwnd;
};

// Creates a child control object of the host at the rectangle.
template <class Control>
bool createChild(Control& control, const char* cls, ControlHost& host, const RECT& rect, DWORD style = 0, UINT id = 100)
{
    return control.Create(cls, "", WS_CHILD | WS_VISIBLE | style, rect, host.Wnd(), id) != FALSE;
}

#include "platform/audiocontrols/ControlWindow.h"

#include "platform/ui/WxDc.h"

#include <wx/bitmap.h>
#include <wx/image.h>

HRESULT MakeControlWindow(CWnd& control, const char* className, HWND parent, const RECT* rect, UINT id, DWORD style,
                          HWND* window)
{
    if (!window || !rect)
        return E_POINTER;
    *window = nullptr;
    if (control.m_hWnd)
        return E_UNEXPECTED;
    RegisterWindowClass(className, &::DefWindowProc);
    if (!control.CreateEx(0, className, "", style, *rect, CWnd::FromHandle(parent), id))
        return E_FAIL;
    *window = control.m_hWnd;
    return S_OK;
}

bool HandlePaintMessage(CWnd& control, UINT message, LRESULT* result, const ControlRenderer& render)
{
    if (message == WM_ERASEBKGND) {
        if (result)
            *result = TRUE;
        return true;
    }
    if (message != WM_PAINT)
        return false;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(control.m_hWnd, &ps);
    RECT client;
    control.GetClientRect(&client);
    if (wxDC* dc = WxDcOf(hdc); dc && client.right > 0 && client.bottom > 0)
        dc->DrawBitmap(wxBitmap(render(client.right, client.bottom)), hdc->offset.x, hdc->offset.y);
    EndPaint(control.m_hWnd, &ps);
    return true;
}

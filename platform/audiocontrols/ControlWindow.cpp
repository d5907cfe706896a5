#include "platform/audiocontrols/ControlWindow.h"

#include "platform/ui/WxDc.h"

#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <memory>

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

wxImage RenderControlImage(int width, int height, const ControlPainter& paint)
{
    wxImage image(std::max(width, 1), std::max(height, 1));
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (gc)
        paint(*gc, width, height);
    gc.reset(); // the image holds the drawing once the context is gone
    return image;
}

bool HandlePaintMessage(CWnd& control, UINT message, LRESULT* result, const ControlPainter& paint)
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
    // Straight onto the window: an image of a full-screen control costs
    // more to fill and copy than the frame time allows.
    if (wxDC* dc = WxDcOf(hdc); dc && client.right > 0 && client.bottom > 0) {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(*dc));
        if (gc) {
            // Coordinates as on an image: the window's context would move
            // thin lines by half a pixel.
            gc->DisableOffset();
            gc->Translate(hdc->offset.x, hdc->offset.y);
            gc->Clip(0, 0, client.right, client.bottom);
            paint(*gc, client.right, client.bottom);
        }
    }
    EndPaint(control.m_hWnd, &ps);
    return true;
}

// What the audio controls' windows share: a child window of the control's
// own class made for the host, and painting its picture at the client size.
#pragma once

#include "platform/ui/Wnd.h"

#include <functional>

class wxGraphicsContext;
class wxImage;

// E_UNEXPECTED when the window exists already.
HRESULT MakeControlWindow(CWnd& control, const char* className, HWND parent, const RECT* rect, UINT id, DWORD style,
                          HWND* window);
// Draws the whole picture of a control of the given size.
using ControlPainter = std::function<void(wxGraphicsContext& gc, int width, int height)>;
// The painter's picture as an image of the given size.
wxImage RenderControlImage(int width, int height, const ControlPainter& paint);
// WM_PAINT (the painter draws straight onto the window at its client size)
// and WM_ERASEBKGND (nothing: the paint covers all); false for other messages.
bool HandlePaintMessage(CWnd& control, UINT message, LRESULT* result, const ControlPainter& paint);

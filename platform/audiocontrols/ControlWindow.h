// What the audio controls' windows share: a child window of the control's
// own class made for the host, and painting an image rendered at the
// client size onto it in one step.
#pragma once

#include "platform/ui/Wnd.h"

#include <functional>

class wxImage;

// E_UNEXPECTED when the window exists already.
HRESULT MakeControlWindow(CWnd& control, const char* className, HWND parent, const RECT* rect, UINT id, DWORD style,
                          HWND* window);
using ControlRenderer = std::function<wxImage(int width, int height)>;
// WM_PAINT (the image render gives for the client size, in one step) and
// WM_ERASEBKGND (nothing: the paint covers all); false for other messages.
bool HandlePaintMessage(CWnd& control, UINT message, LRESULT* result, const ControlRenderer& render);

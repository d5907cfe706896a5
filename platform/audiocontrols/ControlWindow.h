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
// Handles WM_PAINT with the image render gives for the client size.
void PaintRendered(CWnd& control, const std::function<wxImage(int width, int height)>& render);

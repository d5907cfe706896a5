// The device context behind an HDC: a wxDC and the origin shift the
// program set on it. Included only by units that draw with wxWidgets.
#pragma once

#include "platform/ui/Messages.h"
#include "platform/ui/WxWidgetOf.h"

#include <wx/dc.h>

struct HDC__ {
    wxDC* dc = nullptr;
    // Added to every coordinate drawn through this DC (SetWindowOrg moves it).
    POINT offset{0, 0};
    // Attributes the program sets for the text and background of a control
    // (WM_CTLCOLOR...); the brush origin is in drawing-surface coordinates.
    COLORREF textColour = 0x000000;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = 2; // OPAQUE
    bool textColourSet = false;
    bool bkColourSet = false;
    bool bkModeSet = false;
    POINT brushOrg{0, 0};
    // The font selected with SelectObject (null: the DC's own).
    HFONT font = nullptr;
};

inline wxDC* WxDcOf(HDC hdc)
{
    return hdc ? hdc->dc : nullptr;
}

inline wxColour WxColour(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

class wxImage;
struct ImagePixels;
// An ARGB picture as an image with alpha; an invalid image for a bad size.
wxImage WxImageOf(const ImagePixels& pixels);


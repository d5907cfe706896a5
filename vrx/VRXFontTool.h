// The program's default font and factories of fonts derived from it.
#pragma once

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Font.h"

struct VRXDefaultFont {
    LOGFONT m_logFont{};
    bool m_filled = false;
};

class CVRXFontTool {
public:
    static void Reset(VRXDefaultFont& holder);
    // The first call reads the default GUI font (0, or E_FAIL); later calls S_FALSE.
    static HRESULT InitDefaultFont(VRXDefaultFont& holder);
    // height and weight 0 keep the default's; angle in tenths of a degree.
    // The new font belongs to the caller, also after a failure.
    static HRESULT CreateFont(VRXDefaultFont& holder, CFont** font, LONG height, LONG weight, LONG angle);
    static HRESULT CreatePointFont(VRXDefaultFont& holder, CFont** font, int points, LONG weight, LONG angle);
    static HRESULT CreateGdiPlusFont(VRXDefaultFont& holder, Gdiplus::Font** font, LONG height, LONG weight,
                                     LONG angle);
    static HRESULT CreateGdiPlusPointFont(VRXDefaultFont& holder, Gdiplus::Font** font, int points, LONG weight,
                                          LONG angle);
};

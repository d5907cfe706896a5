/*
 * Answers system color queries from a fixed palette, so the result depends on the index alone and
 * never on the desktop's theme. Indexes that share a color share a return.
 */
#include "platform/ui/SysColors.h"

COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_BTNHIGHLIGHT:
        return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT:
    case COLOR_WINDOWFRAME:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0x33, 0x99, 0xFF);
    case COLOR_HIGHLIGHTTEXT:
        return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_INACTIVECAPTION:
        return RGB(0xBF, 0xCD, 0xDB);
    case COLOR_BTNFACE:
        return RGB(0xF0, 0xF0, 0xF0);
    case COLOR_BTNSHADOW:
        return RGB(0xA0, 0xA0, 0xA0);
    case COLOR_GRAYTEXT:
        return RGB(0x6D, 0x6D, 0x6D);
    case COLOR_3DDKSHADOW:
        return RGB(0x69, 0x69, 0x69);
    case COLOR_3DLIGHT:
        return RGB(0xE3, 0xE3, 0xE3);
    case COLOR_INFOBK:
        return RGB(0xFF, 0xFF, 0xE1);
    case COLOR_BACKGROUND:
        return RGB(0x3A, 0x6E, 0xA5);
    case COLOR_SCROLLBAR:
        return RGB(0xC8, 0xC8, 0xC8);
    }
    // An index not listed gives 0, the same value as black, so a caller cannot tell it from
    // COLOR_WINDOWTEXT.
    return 0;
}

/*
 * Describes a window's font as a LOGFONT; a null handle and a failed GetObject both lead to the
 * fallback.
 */
#include "vrx/controls/VRXWindowFont.h"

#include "platform/ui/Window.h"

LOGFONT GetWindowLogFont(HWND hwnd)
{
    LOGFONT lf{};
    auto font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (!font || !GetObject(font, sizeof lf, &lf))
        GetDefaultGuiLogFont(&lf);
    return lf;
}

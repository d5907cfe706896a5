/*
 * Makes GDI and GDI+ fonts as variations of the default GUI font. InitDefaultFont must fill the
 * holder first, as the create methods fail on an unfilled one; Reset makes it unfilled again. The
 * point versions turn points into pixels and pass on to the height versions, which copy the
 * holder's LOGFONT, so the holder itself stays unchanged.
 */
#include "vrx/VRXFontTool.h"

#include "platform/ui/SysColors.h"
#include "vrx/VRXTrace.h"


namespace {

LOGFONT derived(const VRXDefaultFont& holder, LONG height, LONG weight, LONG angle)
{
    LOGFONT lf = holder.m_logFont;
    lf.lfEscapement = lf.lfOrientation = angle;
    // A height or weight of 0 keeps the default font's value; the angle is always set, so 0 means
    // upright text.
    if (height)
        lf.lfHeight = height;
    if (weight)
        lf.lfWeight = weight;
    return lf;
}

LONG pointHeight(int points)
{
    int dpi = GetScreenDpi(LOGPIXELSY);
    // Adding 36, half of 72, rounds to the nearest pixel: 11 points at 96 dpi give (1056 + 36) /
    // 72 = 15.
    return static_cast<LONG>((static_cast<long long>(points) * dpi + 36) / 72);
}

// On the screen's context.
Gdiplus::Font* gdiplusFont(const LOGFONT& lf)
{
    return new Gdiplus::Font(static_cast<HDC>(nullptr), &lf);
}

} // namespace

void CVRXFontTool::Reset(VRXDefaultFont& holder)
{
    holder.m_logFont = LOGFONT{};
    holder.m_filled = false;
}

HRESULT CVRXFontTool::InitDefaultFont(VRXDefaultFont& holder)
{
    // S_FALSE still passes SUCCEEDED, so repeated calls do no harm.
    if (holder.m_filled)
        return S_FALSE;
    if (!GetDefaultGuiLogFont(&holder.m_logFont))
        return E_FAIL;
    holder.m_filled = true;
    return S_OK;
}

HRESULT CVRXFontTool::CreateFont(VRXDefaultFont& holder, CFont** font, LONG height, LONG weight, LONG angle)
{
    if (!holder.m_filled)
        return ReportError(theTrace, ".\\VRXFontTool.cpp", 38, E_FAIL);
    if (!font)
        return ReportError(theTrace, ".\\VRXFontTool.cpp", 42, E_POINTER);
    LOGFONT lf = derived(holder, height, weight, angle);
    *font = new CFont;
    if ((*font)->CreateFontIndirect(&lf))
        return S_OK;
    // The second try goes back to the default font's weight. The CFont is handed to the caller
    // even when this fails too.
    lf.lfWeight = holder.m_logFont.lfWeight;
    return (*font)->CreateFontIndirect(&lf) ? S_OK : E_FAIL;
}

HRESULT CVRXFontTool::CreatePointFont(VRXDefaultFont& holder, CFont** font, int points, LONG weight, LONG angle)
{
    return CreateFont(holder, font, pointHeight(points), weight, angle);
}

HRESULT CVRXFontTool::CreateGdiPlusFont(VRXDefaultFont& holder, Gdiplus::Font** font, LONG height, LONG weight,
                                        LONG angle)
{
    if (!holder.m_filled)
        return ReportError(theTrace, ".\\VRXFontTool.cpp", 89, E_FAIL);
    if (!font)
        return ReportError(theTrace, ".\\VRXFontTool.cpp", 94, E_POINTER);
    LOGFONT lf = derived(holder, height, weight, angle);
    *font = gdiplusFont(lf);
    // With weight 0 the default weight was already used, so a second try would ask for the same
    // font.
    if ((*font)->GetLastStatus() != Gdiplus::Ok && weight) {
        delete *font;
        lf.lfWeight = holder.m_logFont.lfWeight;
        *font = gdiplusFont(lf);
    }
    return S_OK;
}

HRESULT CVRXFontTool::CreateGdiPlusPointFont(VRXDefaultFont& holder, Gdiplus::Font** font, int points, LONG weight,
                                             LONG angle)
{
    return CreateGdiPlusFont(holder, font, pointHeight(points), weight, angle);
}

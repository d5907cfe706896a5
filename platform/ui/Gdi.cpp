/*
 * Draws filled shapes, sets clipping and measures text on the wxDC behind an HDC, and supplies
 * MemoryDC, an off-screen HDC whose pixels can be read back. SetWindowOrgEx only stores the origin
 * in the HDC; the drawing and clipping calls subtract it themselves, so with an origin of x 10 a
 * left edge of 15 lands at 5. The calls that need the wxDC return FALSE when there is none.
 */
#include "platform/ui/Gdi.h"

#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

BOOL FillSolidRect(HDC hdc, const RECT& r, COLORREF colour)
{
    wxDC* dc = WxDcOf(hdc);
    if (!dc)
        return FALSE;
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(wxBrush(WxColour(colour)));
    dc->DrawRectangle(r.left - hdc->offset.x, r.top - hdc->offset.y, RectWidth(r), RectHeight(r));
    return TRUE;
}

BOOL Ellipse(HDC hdc, const RECT& r, COLORREF fill)
{
    wxDC* dc = WxDcOf(hdc);
    if (!dc)
        return FALSE;
    // Set on every call because the wxDC keeps its pen, and FillSolidRect leaves a transparent one
    // behind.
    dc->SetPen(*wxBLACK_PEN);
    dc->SetBrush(wxBrush(WxColour(fill)));
    dc->DrawEllipse(r.left - hdc->offset.x, r.top - hdc->offset.y, RectWidth(r), RectHeight(r));
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old)
{
    if (!hdc)
        return FALSE;
    if (old)
        *old = hdc->offset;
    hdc->offset = POINT{x, y};
    return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, POINT* origin)
{
    if (!hdc || !origin)
        return FALSE;
    *origin = hdc->offset;
    return TRUE;
}

BOOL IntersectClipRect(HDC hdc, const RECT& r)
{
    wxDC* dc = WxDcOf(hdc);
    if (!dc)
        return FALSE;
    // wxDC intersects this with the region already set, so the clip can only shrink until
    // ResetClip.
    dc->SetClippingRegion(r.left - hdc->offset.x, r.top - hdc->offset.y, RectWidth(r), RectHeight(r));
    return TRUE;
}

BOOL ResetClip(HDC hdc)
{
    wxDC* dc = WxDcOf(hdc);
    if (!dc)
        return FALSE;
    dc->DestroyClippingRegion();
    return TRUE;
}

struct MemoryDC::Impl {
    wxBitmap bitmap;
    wxMemoryDC dc;
    HDC__ hdc;
};

// A size below 1 is raised to 1, so a buffer for ReadPixels has to be sized by Width() and
// Height(), not by the arguments given here.
MemoryDC::MemoryDC(int width, int height)
    : m_impl(new Impl), m_hdc(&m_impl->hdc), m_width(std::max(width, 1)), m_height(std::max(height, 1))
{
    m_impl->bitmap.Create(m_width, m_height, 32);
    m_impl->dc.SelectObject(m_impl->bitmap);
    m_impl->dc.SetBackground(*wxWHITE_BRUSH);
    m_impl->dc.Clear();
    m_impl->hdc.dc = &m_impl->dc;
}

MemoryDC::~MemoryDC()
{
    m_impl->dc.SelectObject(wxNullBitmap);
    delete m_impl;
}

void MemoryDC::ReadPixels(std::uint32_t* out)
{
    // The bitmap is taken out of the DC while it is read and put back at the end, so the DC can
    // still be drawn on afterwards. Alpha is set to 0xFF for each pixel: the bytes 0x12, 0x34,
    // 0x56 give 0xFF123456.
    m_impl->dc.SelectObject(wxNullBitmap);
    wxImage image = m_impl->bitmap.ConvertToImage();
    const unsigned char* rgb = image.GetData();
    for (int i = 0; i < m_width * m_height; ++i)
        out[i] = 0xFF000000u | (std::uint32_t(rgb[3 * i]) << 16) | (std::uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    m_impl->dc.SelectObject(m_impl->bitmap);
}

BOOL GetTextExtentExPoint(HDC hdc, const char* text, int length, int maxWidth, int* fit, SIZE* extent)
{
    wxDC* dc = WxDcOf(hdc);
    if (!dc || !text)
        return FALSE;
    wxString s = wxString::FromUTF8(text, static_cast<std::size_t>(length));
    wxArrayInt widths;
    if (!dc->GetPartialTextExtents(s, widths))
        return FALSE;
    wxSize size = dc->GetTextExtent(s);
    int n = 0;
    while (n < static_cast<int>(widths.size()) && widths[n] <= maxWidth)
        ++n;
    // The fit is counted in UTF-8 bytes, as length is, not in characters: an "é" and an "a" that
    // fit give 3.
    if (fit)
        *fit = static_cast<int>(wxString(s.Left(static_cast<std::size_t>(n))).utf8_str().length());
    if (extent)
        *extent = SIZE{size.x, size.y};
    return TRUE;
}

BOOL Draw3dRect(HDC hdc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return FALSE;
    // The corners where the two colours meet, top right and bottom left, go to bottomRight: for
    // the rectangle 0, 0, 10, 6 the top edge covers x 0 to 8 and the left edge y 0 to 4.
    return FillSolidRect(hdc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft) &&
           FillSolidRect(hdc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft) &&
           FillSolidRect(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight) &&
           FillSolidRect(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

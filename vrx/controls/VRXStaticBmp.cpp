/*
 * Paints a bitmap and lets the first paint settle the window's size. OnPaint either draws at the
 * bitmap's size through PaintAtOwnSize or stretches into the client area, after FitImage and
 * PlaceAround have fitted the window to the picture's proportions. The two flags stay set
 * afterwards, so a bitmap loaded later is drawn into the window as it then is.
 */
#include "vrx/controls/VRXStaticBmp.h"

#include "platform/ui/BitmapBlit.h"

HRESULT CVRXStaticBmp::SetBitmap(UINT id)
{
    // The old bitmap goes first, so a failed load leaves the control without one.
    m_bitmap.DeleteObject();
    return m_bitmap.Attach(LoadBitmapResource(id)) ? S_OK : E_FAIL;
}

SIZE CVRXStaticBmp::GetBitmapSize() const
{
    BITMAP info;
    if (!m_bitmap.GetSafeHandle() || !m_bitmap.GetBitmap(&info))
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

BOOL CVRXStaticBmp::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_LBUTTONUP && (GetStyle() & SS_NOTIFY) && GetParent())
        GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), STN_CLICKED),
                                 reinterpret_cast<LPARAM>(m_hWnd));
    if (message != WM_PAINT)
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    OnPaint();
    *result = 0;
    return TRUE;
}

void CVRXStaticBmp::OnPaint()
{
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint must run even without a bitmap; otherwise the area stays invalid and
    // WM_PAINT keeps coming.
    HDC hdc = BeginPaint(m_hWnd, &paint);
    BITMAP info;
    if (hdc && m_bitmap.GetSafeHandle() && m_bitmap.GetBitmap(&info)) {
        if (m_bAutoSize) {
            PaintAtOwnSize(hdc, info);
        } else {
            RECT client;
            GetClientRect(&client);
            // The size tests keep FitImage from dividing by a zero width.
            if (m_bKeepAspect && !m_placed && RectWidth(client) > 0 && RectHeight(client) > 0 && GetParent()) {
                PlaceAround(FitImage(info, client));
                // The window has just changed, so the old client rectangle no longer fits.
                GetClientRect(&client);
            }
            StretchBltBitmap(hdc, client, m_bitmap);
        }
    }
    EndPaint(m_hWnd, &paint);
}

void CVRXStaticBmp::PaintAtOwnSize(HDC hdc, const BITMAP& info)
{
    if (!m_sized && GetParent()) {
        SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
        m_sized = true;
    }
    if (m_bTransparent)
        TransparentBltBitmap(hdc, 0, 0, m_bitmap, m_crTransparent);
    else
        BitBltBitmap(hdc, 0, 0, m_bitmap);
}

namespace {

int roundHalfUp(double v)
{
    return static_cast<int>(v + 0.5);
}

int alignedShift(int freeSpace, int align)
{
    // A value other than 0 or 1 counts as end.
    return align == 0 ? 0 : align == 1 ? freeSpace / 2 : freeSpace;
}

} // namespace

// A 400 x 300 bitmap in a 200 x 200 client has ratio 0.75; the client is taller than that, so the
// height becomes 150 and centring gives top 25.
RECT CVRXStaticBmp::FitImage(const BITMAP& info, const RECT& client) const
{
    double ratio = double(info.bmHeight) / info.bmWidth;
    int w = RectWidth(client), h = RectHeight(client);
    if (double(h) / w > ratio) {
        int height = roundHalfUp(w * ratio);
        int top = alignedShift(h - height, m_nAlign);
        return RECT{0, top, w, top + height};
    }
    int width = roundHalfUp(h / ratio);
    int left = alignedShift(w - width, m_nAlign);
    return RECT{left, 0, left + width, h};
}

void CVRXStaticBmp::PlaceAround(RECT image)
{
    // SetWindowPos takes a child's position in the parent's client coordinates.
    MapWindowPoints(m_hWnd, GetParent()->m_hWnd, reinterpret_cast<POINT*>(&image), 2);
    int border = (GetExStyle() & WS_EX_CLIENTEDGE ? 2 : 0) + (GetStyle() & SS_SUNKEN ? 1 : 0);
    // The border is added outside the image so that the client area keeps the image's size; a
    // position that would turn negative is left unshifted.
    if (image.left - border >= 0)
        image.left -= border;
    if (image.top - border >= 0)
        image.top -= border;
    image.right += border;
    image.bottom += border;
    SetWindowPos(nullptr, image.left, image.top, RectWidth(image), RectHeight(image), SWP_NOZORDER);
    m_placed = true;
}

/*
 * Paints the banner into an off-screen layer and copies it to the window in one step. The setters
 * only store values and invalidate; the next WM_PAINT lays out icon, title and description from
 * the public metric fields. ShiftSiblingsDown moves the other controls by the height that
 * CreateAtTop settled, so the height must not change between the two calls.
 */
#include "vrx/controls/VRXDialogHeader.h"

#include "platform/ui/SysColors.h"

#include <algorithm>
#include <cstring>

// The background colour is read once here, while Draw reads the text and edge colours afresh at
// each paint.
CVRXDialogHeader::CVRXDialogHeader()
    : m_nIconWidth(GetSystemMetrics(SM_CXICON)), m_nIconHeight(GetSystemMetrics(SM_CYICON)),
      m_nBottomEdge(GetSystemMetrics(SM_CXEDGE)), m_crBackground(GetSysColor(COLOR_WINDOW))
{
}

void CVRXDialogHeader::RegisterClass()
{
    RegisterWindowClass(kClassName, &::DefWindowProc);
}

void CVRXDialogHeader::SetTitle(const std::string& title)
{
    m_strTitle = title;
    Invalidate();
}

void CVRXDialogHeader::SetDescription(const std::string& description)
{
    m_strDescription = description;
    Invalidate();
}

// With the default metrics and a 32-pixel icon, the icon needs 1 + 20 + 32 = 53 and the text 1 +
// 20 + 15 + 13 + 2 = 51, so a request for 40 gives 53. The icon counts even when none is set, and
// an existing window is not resized.
void CVRXDialogHeader::SetHeight(int height)
{
    int byIcon = m_nFrameGap + 2 * m_nMargin + m_nIconHeight;
    int byText = m_nFrameGap + 2 * m_nMargin + m_nTitleFontHeight + m_nDescriptionFontHeight + 2;
    m_nHeight = std::max({height, byIcon, byText});
    Invalidate();
}

BOOL CVRXDialogHeader::CreateAtTop(CWnd* parent, UINT id)
{
    if (!parent)
        return FALSE;
    // Margins or font heights may have changed since the height was set, so the minimum is applied
    // again before the height is used.
    SetHeight(m_nHeight);
    RECT window, client;
    parent->GetWindowRect(&window);
    parent->GetClientRect(&client);
    parent->SetWindowPos(nullptr, 0, 0, RectWidth(client), RectHeight(client) + m_nHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Starts one pixel up and left, so the top and left edge lines fall outside the parent's
    // client area.
    RECT at{-1, -1, RectWidth(window) - 1, m_nHeight - 1};
    if (!Create(kClassName, "", WS_CHILD | WS_VISIBLE, at, parent, id))
        return FALSE;
    return TRUE;
}

void CVRXDialogHeader::ShiftSiblingsDown(CWnd* parent)
{
    for (CWnd* child = parent ? parent->GetWindow(GW_CHILD) : nullptr; child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (child->m_hWnd == m_hWnd)
            continue;
        RECT r;
        // Window rectangles are in screen coordinates, but a child is placed in its parent's
        // client coordinates. The shift adds up: a second call moves the children down again.
        child->GetWindowRect(&r);
        parent->ScreenToClient(&r);
        child->SetWindowPos(nullptr, r.left, r.top + m_nHeight, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LOGFONT CVRXDialogHeader::Font(int height, LONG weight) const
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::strcpy(lf.lfFaceName, "Tahoma");
    return lf;
}

void CVRXDialogHeader::Draw(PixelLayer& layer)
{
    RECT client{0, 0, layer.Width(), layer.Height()};
    layer.FillRect(RECT{client.left, client.top, client.right, client.bottom - m_nBottomEdge}, m_crBackground);
    layer.Draw3dRect(client, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    bool icon = !m_icon.pixels.empty();
    if (icon)
        layer.DrawImage(m_nMargin, m_nMargin, m_icon);
    UINT align = m_nAlignment == 1 ? DT_CENTER : m_nAlignment == 2 ? DT_RIGHT : DT_LEFT;
    UINT format = align | DT_END_ELLIPSIS | DT_EDITCONTROL | DT_WORDBREAK;
    RECT title = client;
    title.left += m_nTextIndent + (icon || m_bReserveIconSpace ? m_nMargin + m_nIconWidth : 0);
    title.top += m_nMargin;
    title.bottom = title.top + m_nTitleFontHeight;
    title.right -= m_nFrameGap + m_nMargin;
    // Takes the left inset off the right side too, so centred text sits near the middle of the
    // whole banner: with an inset of 52, a width of 400 gives 52 to 337.
    if (m_nAlignment == 1)
        title.right -= title.left - client.left;
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    layer.DrawText(m_strTitle, title, Font(m_nTitleFontHeight, FW_BOLD), format, text);
    RECT description{title.left, title.bottom, title.right, client.bottom};
    if (m_nAlignment == 0)
        description.left += m_nDescriptionIndent;
    else if (m_nAlignment == 2)
        description.right -= m_nDescriptionIndent;
    layer.DrawText(m_strDescription, description, Font(m_nDescriptionFontHeight, FW_NORMAL), format, text);
}

void CVRXDialogHeader::OnPaint()
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even for an empty client area, since WM_PAINT keeps coming until
    // the area is validated.
    HDC hdc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    if (hdc && RectWidth(client) > 0 && RectHeight(client) > 0) {
        PixelLayer layer(RectWidth(client), RectHeight(client));
        Draw(layer);
        DrawPixelLayer(hdc, 0, 0, layer);
    }
    EndPaint(m_hWnd, &ps);
}

BOOL CVRXDialogHeader::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The background is reported as erased without being touched: the paint covers the whole
    // client area, and a separate erase would flicker.
    if (message == WM_ERASEBKGND || message == WM_PAINT) {
        if (message == WM_PAINT)
            OnPaint();
        if (result)
            *result = message == WM_ERASEBKGND ? TRUE : 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

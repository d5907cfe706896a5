/*
 * Paints a track bar by answering its reflected custom-draw notifications. The shared class asks
 * for a call per item, draws the thumb and the channel itself and leaves the rest to the control.
 * A derived class supplies the channel colours and may act after each notification, which
 * CVRXSliderCtrl uses to call its parent.
 */
#include "vrx/controls/VRXSliderCtrl.h"

#include "platform/ui/ControlColors.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"
#include "vrx/FillGradientBands.h"
#include "vrx/UxTheme.h"

namespace {

constexpr int kChannelBands = 20;

} // namespace

BOOL CVRXFlatSlider::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_ERASEBKGND) {
        // The parent's background shows through, and TRUE keeps the default erase from covering
        // it.
        CUxTheme::DrawParentBackground(m_hWnd, reinterpret_cast<HDC>(wParam), nullptr);
        *result = TRUE;
        return TRUE;
    }
    auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (message == OCM__BASE + WM_NOTIFY && header && header->code == NM_CUSTOMDRAW) {
        *result = OnCustomDraw(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam));
        OnCustomDrawn();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

LRESULT CVRXFlatSlider::OnCustomDraw(const NMCUSTOMDRAW& draw)
{
    // Without this answer the control sends no item stages, and neither the thumb nor the channel
    // would be drawn here.
    if (draw.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT)
        return CDRF_DODEFAULT;
    if (draw.dwItemSpec == TBCD_THUMB) {
        DrawThumb(draw);
        return CDRF_SKIPDEFAULT;
    }
    if (draw.dwItemSpec == TBCD_CHANNEL) {
        DrawChannel(draw);
        return CDRF_SKIPDEFAULT;
    }
    return CDRF_DODEFAULT; // the tics
}

void CVRXFlatSlider::DrawThumb(const NMCUSTOMDRAW& draw)
{
    RECT thumb{};
    SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    bool pressed = (draw.uItemState & CDIS_SELECTED) != 0;
    COLORREF colour = pressed ? m_crThumbPressed : m_crThumb;
    // Black itself cannot be chosen, since 0 stands for the system colour.
    if (colour == 0)
        colour = GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE);
    Ellipse(draw.hdc, thumb, colour);
}

void CVRXFlatSlider::DrawChannel(const NMCUSTOMDRAW& draw)
{
    RECT channel = draw.rc;
    // Taller than wide means a vertical slider, whose channel is cut by 2 pixels at each end.
    if (RectHeight(channel) > RectWidth(channel)) {
        channel.top += 2;
        channel.bottom -= 2;
    }
    CUxTheme::DrawParentBackground(m_hWnd, draw.hdc, nullptr);
    COLORREF start, end;
    GetChannelColors(start, end);
    FillGradientBands(channel, draw.hdc, start, end, kChannelBands);
}

CVRXSliderCtrl::CVRXSliderCtrl()
{
    // m_crThumbPressed stays 0, so a pressed thumb takes COLOR_BTNHIGHLIGHT.
    m_crThumb = 0xFFFFFF;
}

void CVRXSliderCtrl::GetChannelColors(COLORREF& start, COLORREF& end) const
{
    // Equal ends make the bands one flat colour.
    start = end = IsWindowEnabled() ? m_crChannel : m_crChannelDisabled;
}

void CVRXSliderCtrl::OnCustomDrawn()
{
    // Sent, not posted, so the parent's handler runs before painting goes on, and several times in
    // one repaint.
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_VRXSLIDER_DRAWN, reinterpret_cast<WPARAM>(this), 0);
}

// Flat track bars for skinned dialogs: a round thumb over a channel filled
// in bands, on the parent's background. CVRXSliderCtrl tells its parent
// each time it draws.
#pragma once

#include "platform/ui/TrackBar.h"
#include "platform/ui/Wnd.h"

// The drawing both sliders share.
class CVRXFlatSlider : public CWnd {
public:
    // 0: the system's button colours (highlight when pressed, face otherwise).
    COLORREF m_crThumb = 0;
    COLORREF m_crThumbPressed = 0;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The channel's band colours, left to right.
    virtual void GetChannelColors(COLORREF& start, COLORREF& end) const = 0;
    // After each custom-draw notification.
    virtual void OnCustomDrawn() {}

private:
    LRESULT OnCustomDraw(const NMCUSTOMDRAW& draw);
    void DrawThumb(const NMCUSTOMDRAW& draw);
    void DrawChannel(const NMCUSTOMDRAW& draw);
};

// Sent to the parent after every custom-draw notification: wParam the
// slider object, lParam 0.
constexpr UINT WM_VRXSLIDER_DRAWN = WM_USER + 113;

class CVRXSliderCtrl : public CVRXFlatSlider {
public:
    CVRXSliderCtrl();

    COLORREF m_crChannel = 0x808080;
    COLORREF m_crChannelDisabled = 0xC8C8C8;

protected:
    void GetChannelColors(COLORREF& start, COLORREF& end) const override;
    void OnCustomDrawn() override;
};

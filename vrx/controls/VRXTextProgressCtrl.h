// A progress bar that keeps its range and position itself and paints the
// bar with a text over it: the part of the text over the filled bar and
// the part over the empty background each get their own colour. It answers
// the progress bar's messages, so callers drive it like any progress bar.
// In templates its window class is "VRXTextProgressCtrl".
#pragma once

#include "platform/ui/PixelLayer.h"
#include "platform/ui/ProgressBarMessages.h"
#include "platform/ui/Wnd.h"

#include <string>

// WM_USER+107: text colour = lParam (0xFF000000 automatic); WM_USER+108:
// the text shown or not (wParam).
constexpr UINT PBM_SETTEXTCOLOR_VRX = WM_USER + 107;
constexpr UINT PBM_SHOWTEXT_VRX = WM_USER + 108;

class CVRXTextProgressCtrl : public CWnd {
public:
    static constexpr const char* kClassName = "VRXTextProgressCtrl";
    static constexpr COLORREF kAutomatic = 0xFF000000;

    CVRXTextProgressCtrl();
    // Registers the window class (once).
    static void RegisterClass();

    int SetPos(int position);
    int GetPos() const { return m_nPos; }
    void SetRange32(int lower, int upper);
    void SetTextVisible(bool show);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Draws the control as it paints itself, into a layer of its client size.
    void Draw(PixelLayer& layer);
    // The text over the bar: the one set, else the percentage.
    std::string DisplayText() const;

protected:
    // Asks for a repaint, at once (RDW_UPDATENOW) or with the next paint.
    virtual void Repaint(bool now);

private:
    LRESULT HandleProgressMsg(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    double Fraction() const;
    void OnSetText(const char* text);
    LRESULT OnGetText(WPARAM size, char* out) const;
    void OnPaint();

    COLORREF m_crText;
    int m_nPos = 0;
    int m_nStep = 1;
    int m_nUpper = 100;
    int m_nLower = 0;
    std::string m_strText;
    bool m_bShowText = true;
    int m_nLastBarWidth = -1;
    COLORREF m_crBar;
    COLORREF m_crBk;
};

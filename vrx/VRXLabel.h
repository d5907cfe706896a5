// The static text of every form and dialog: painted over the parent's
// background, with colours, fonts, a gradient band, an image, indent,
// emboss, blinking, hover colour and URL or mail links. Every setter
// returns the label so that a form writes one chain of calls per label.
#pragma once

#include "platform/gdiplus/ResBitmap.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Font.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <string>

constexpr UINT VRXLABEL_NM_LINKCLICK = 0x8200;

class CVRXLabel : public CWnd {
public:
    CVRXLabel();
    ~CVRXLabel() override;

    // Takes over a static control: painted by the label from then on, in
    // the control's font.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    virtual CVRXLabel& SetBackColor(COLORREF colour, COLORREF second = 0, bool horizontalGradient = false,
                                    bool redraw = true);
    virtual CVRXLabel& SetTextColors(COLORREF colour, COLORREF hover = -1, COLORREF disabled = -1, bool redraw = true);
    virtual CVRXLabel& SetLabelText(const std::string& text, bool onlyIfChanged = true);
    virtual CVRXLabel& SetBold(bool on, bool redraw = true);
    virtual CVRXLabel& SetHeavy(bool on, bool redraw = true);
    virtual CVRXLabel& SetFaceName(const std::string& face, BYTE charSet = 0, bool redraw = true);
    virtual CVRXLabel& SetUnderline(bool on, bool redraw = true);
    virtual CVRXLabel& SetItalic(bool on, bool redraw = true);
    virtual CVRXLabel& SetPointSize(int points, bool redraw = true);
    virtual CVRXLabel& SetStaticEdge(bool on);
    virtual CVRXLabel& SetWindowBorder(bool on);
    virtual CVRXLabel& SetHoverCursor(HCURSOR cursor);
    virtual CVRXLabel& SetNoBackground(bool on, bool redraw = true);
    virtual CVRXLabel& BlinkText(bool on);
    virtual CVRXLabel& BlinkBackground(bool on);
    virtual CVRXLabel& SetUrlLink(bool on, bool notifyParent);
    virtual CVRXLabel& SetEmbossed(bool on, bool direction = true, bool redraw = true);
    virtual CVRXLabel& SetAngle(int degrees, bool rotated, bool redraw = true);
    virtual CVRXLabel& SetEmbossColor(COLORREF colour, bool redraw = true);
    virtual CVRXLabel& SetLogFont(const LOGFONT& logFont, bool redraw = true);
    virtual CVRXLabel& SetMailtoLink(bool on, bool notifyParent);
    virtual CVRXLabel& SetUrl(const std::string& url);
    virtual CVRXLabel& SetIndent(int spaces, bool redraw = true);
    virtual CVRXLabel& SetHoverTracking(bool on);
    virtual CVRXLabel& SetAmpersandPrefix(bool on);

    // Mode 0 none, 1 the whole client area, 2 a band at the bottom, 3 bands
    // beside the text, 4 a band at the top; ARGB colours.
    CVRXLabel& SetGradient(int mode, Gdiplus::ARGB start, Gdiplus::ARGB end, int bandHeight, int direction);
    CVRXLabel& SetPngImage(UINT id);
    CVRXLabel& SetImage(UINT id, const char* type);

    // Paints the label into a device context of its client size.
    void Paint(HDC hdc);
    int GetIndent() const { return m_indent; }
    bool IsHoverTracking() const { return m_hoverTracking; }
    COLORREF GetDisabledColor() const { return m_disabledColour; }
    // How often the label has painted itself.
    int PaintCount() const { return m_paints; }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void RedrawParentArea();
    void RedrawIf(bool redraw)
    {
        if (redraw)
            RedrawParentArea();
    }
    bool RecreateFont();
    void PaintBand(HDC hdc, const RECT& client, const std::string& text);
    std::string DisplayText(const std::string& text);
    void OnLinkClick();
    void StopBlinkTimer();

    COLORREF m_currentColour, m_normalColour, m_disabledColour;
    COLORREF m_hoverColour = static_cast<COLORREF>(-1);
    COLORREF m_embossColour = 0xFFFFFF;
    HBRUSH m_faceBrush = nullptr;
    HBRUSH m_ownBrush = nullptr;
    COLORREF m_backColour = 0, m_backColour2 = 0;
    bool m_horizontalGradient = false;
    LOGFONT m_logFont{};
    CFont m_font;
    bool m_blinkTimer = false;
    bool m_blinkPhase = false;
    int m_blinkMode = 0;
    int m_linkKind = 0; // 1 URL, 2 mail
    bool m_notifyParent = false;
    std::string m_url;
    HCURSOR m_linkCursor = nullptr;
    bool m_noBackground = false, m_embossed = false, m_embossDirection = true, m_rotated = false;
    bool m_hovering = false, m_hoverTracking = false, m_ampersandPrefix = false;
    int m_indent = 0;
    int m_bandMode = 0;
    Gdiplus::ARGB m_bandStart = 0x00FFFFFF, m_bandEnd = 0x00FFFFFF;
    int m_bandHeight = 1, m_bandDirection = 0;
    std::unique_ptr<Gdiplus::ResBitmap> m_image;
    int m_paints = 0;
};

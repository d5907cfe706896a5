/*
 * Turns a static control into a label that paints itself over its parent's background.
 * SubclassWindow attaches the control and copies its font into a description, which the font
 * setters edit before RecreateFont builds the new font. Other setters store state, and many then
 * call RedrawParentArea, which leads through WM_PAINT to Paint, where band, image, fill and text
 * are put together. OnWndMsg turns timer ticks, mouse moves and enabling into state changes and
 * repaints, and clicks into link actions. The control should be attached first, because
 * SetLabelText does nothing without a window and the style and timer setters act on it.
 */
#include "vrx/VRXLabel.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/SysColors.h"
#include "platform/win/ShellOpen.h"
#include "vrx/FillGradientBands.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXImages.h"

#include <algorithm>
#include <cstring>

using namespace Gdiplus;

namespace {

constexpr UINT_PTR kBlinkTimer = 1;

// DrawText takes a single ampersand as a mnemonic mark and a double one as a literal, so "A & B"
// has to become "A && B" to appear unchanged.
std::string DoubleAmpersands(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

int TextWidth(HDC hdc, const std::string& text)
{
    SIZE size{};
    GetTextExtentPoint32(hdc, text, &size);
    return text.empty() ? 0 : size.cx;
}

} // namespace

// m_normalColour is copied from m_currentColour, which works only because the header declares
// m_currentColour first.
CVRXLabel::CVRXLabel()
    : m_currentColour(GetSysColor(COLOR_WINDOWTEXT)),
      m_normalColour(m_currentColour),
      m_disabledColour(GetSysColor(COLOR_INACTIVECAPTION)),
      m_faceBrush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)))
{
}

CVRXLabel::~CVRXLabel()
{
    // The label creates both brushes itself and so deletes them; m_linkCursor may come from a
    // caller and is left alone.
    DeleteObject(m_faceBrush);
    DeleteObject(m_ownBrush);
}

BOOL CVRXLabel::SubclassWindow(HWND hwnd)
{
    // A window that already belongs to a CWnd object is refused.
    if (!::IsWindow(hwnd) || CWnd::FromHandlePermanent(hwnd))
        return FALSE;
    SetWindowPaintsItself(hwnd);
    if (!CWnd::SubclassWindow(hwnd))
        return FALSE;
    // A control with no font set yields null, and the system font stands in; if its description
    // cannot be read, the default GUI font is used.
    HFONT font = GetFont();
    if (!GetObject(font ? font : GetStockFont(SYSTEM_FONT), sizeof m_logFont, &m_logFont))
        GetDefaultGuiLogFont(&m_logFont);
    RecreateFont();
    return TRUE;
}

BOOL CVRXLabel::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

void CVRXLabel::RedrawParentArea()
{
    if (!m_hWnd)
        return;
    Invalidate(TRUE);
    UpdateWindow();
    // The parent repaints the same rectangle, converted from screen to its own client coordinates,
    // because the label is drawn over the parent's background.
    if (CWnd* parent = GetParent()) {
        RECT r;
        GetWindowRect(&r);
        parent->ScreenToClient(&r);
        parent->InvalidateRect(&r, TRUE);
        parent->UpdateWindow();
    }
}

bool CVRXLabel::RecreateFont()
{
    // The old description is saved before CreateFontIndirect replaces the font. After a failure it
    // goes back into m_logFont too, so later setters build on values that worked.
    LOGFONT old{};
    bool hadFont = m_font.GetLogFont(&old);
    if (m_font.CreateFontIndirect(&m_logFont))
        return true;
    if (hadFont) {
        m_logFont = old;
        m_font.CreateFontIndirect(&m_logFont);
    }
    return false;
}

CVRXLabel& CVRXLabel::SetBackColor(COLORREF colour, COLORREF second, bool horizontalGradient, bool redraw)
{
    m_backColour = colour;
    m_backColour2 = second;
    m_horizontalGradient = horizontalGradient;
    DeleteObject(m_ownBrush);
    // With a gradient there is no own brush, and Paint uses the two stored colours instead.
    m_ownBrush = horizontalGradient ? nullptr : CreateSolidBrush(colour);
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetTextColors(COLORREF colour, COLORREF hover, COLORREF disabled, bool redraw)
{
    m_currentColour = m_normalColour = colour;
    // A value of -1 means not given: the disabled colour then equals the normal one, and a missing
    // hover colour turns hover tracking off.
    m_disabledColour = disabled == static_cast<COLORREF>(-1) ? colour : disabled;
    if (hover != static_cast<COLORREF>(-1))
        m_hoverColour = hover;
    SetHoverTracking(hover != static_cast<COLORREF>(-1));
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetLabelText(const std::string& text, bool onlyIfChanged)
{
    if (!m_hWnd)
        return *this;
    if (!onlyIfChanged) {
        SetWindowText(text);
    } else if (GetWindowText() != text) {
        SetWindowText(text);
        RedrawParentArea();
    }
    return *this;
}

CVRXLabel& CVRXLabel::SetBold(bool on, bool redraw)
{
    m_logFont.lfWeight = on ? FW_BOLD : FW_NORMAL;
    RecreateFont();
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetHeavy(bool on, bool redraw)
{
    m_logFont.lfWeight = on ? 900 : FW_NORMAL;
    // If weight 900 fails, RecreateFont has already put back the earlier description, if there was
    // one, and SetBold tries again with 700.
    if (!RecreateFont())
        return SetBold(true, redraw);
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetFaceName(const std::string& face, BYTE charSet, bool redraw)
{
    m_logFont.lfCharSet = charSet;
    std::strncpy(m_logFont.lfFaceName, face.c_str(), sizeof m_logFont.lfFaceName - 1);
    RecreateFont();
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetUnderline(bool on, bool redraw)
{
    m_logFont.lfUnderline = on;
    RecreateFont();
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetItalic(bool on, bool redraw)
{
    m_logFont.lfItalic = on;
    RecreateFont();
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetPointSize(int points, bool redraw)
{
    // A negative height means character height without internal leading. Adding 36, half of 72,
    // rounds to the nearest pixel: 8 points at 96 dpi give 804 / 72, so -11. Width 0 then lets the
    // font mapper choose a matching width.
    m_logFont.lfHeight = -(points * GetScreenDpi(LOGPIXELSY) + 36) / 72;
    m_logFont.lfWidth = 0;
    RecreateFont();
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetLogFont(const LOGFONT& logFont, bool redraw)
{
    m_logFont = logFont;
    RecreateFont();
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetAngle(int degrees, bool rotated, bool redraw)
{
    // LOGFONT counts in tenths of a degree, so 90 becomes 900. The separate m_rotated flag makes
    // Paint place the text from the centre of the client area.
    m_logFont.lfEscapement = m_logFont.lfOrientation = degrees * 10;
    m_rotated = rotated;
    RecreateFont();
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetStaticEdge(bool on)
{
    // SWP_FRAMECHANGED is needed because Windows caches the frame and would not apply the new edge
    // without it.
    ModifyStyleEx(on ? 0 : WS_EX_STATICEDGE, on ? WS_EX_STATICEDGE : 0, SWP_FRAMECHANGED);
    return *this;
}

CVRXLabel& CVRXLabel::SetWindowBorder(bool on)
{
    ModifyStyle(on ? 0 : WS_BORDER, on ? WS_BORDER : 0, SWP_FRAMECHANGED);
    return *this;
}

CVRXLabel& CVRXLabel::SetHoverCursor(HCURSOR cursor)
{
    m_linkCursor = cursor;
    return *this;
}

CVRXLabel& CVRXLabel::SetNoBackground(bool on, bool redraw)
{
    m_noBackground = on;
    ModifyStyleEx(0, WS_EX_TRANSPARENT);
    RedrawIf(redraw);
    return *this;
}

void CVRXLabel::StopBlinkTimer()
{
    if (m_blinkTimer)
        KillTimer(kBlinkTimer);
    m_blinkTimer = false;
}

CVRXLabel& CVRXLabel::BlinkText(bool on)
{
    // Text and background blinking share one timer id, so a running timer is stopped before
    // another starts.
    StopBlinkTimer();
    m_blinkMode = 0;
    if (on) {
        // Blinking begins in its off half; each 500 ms tick flips the phase, so a full cycle takes
        // one second.
        m_blinkPhase = false;
        m_blinkTimer = SetTimer(kBlinkTimer, 500) != 0;
        m_blinkMode = 1;
    }
    return *this;
}

CVRXLabel& CVRXLabel::BlinkBackground(bool on)
{
    StopBlinkTimer();
    if (on) {
        m_blinkPhase = false;
        m_blinkTimer = SetTimer(kBlinkTimer, 500) != 0;
        m_blinkMode = 2;
    }
    return *this;
}

CVRXLabel& CVRXLabel::SetUrlLink(bool on, bool notifyParent)
{
    // URL and mail links share m_linkKind: the later call replaces the earlier one, and switching
    // either off clears both. A static control needs SS_NOTIFY to receive clicks.
    m_linkKind = on ? 1 : 0;
    m_notifyParent = notifyParent;
    ModifyStyle(on ? 0 : SS_NOTIFY, on ? SS_NOTIFY : 0);
    return *this;
}

CVRXLabel& CVRXLabel::SetMailtoLink(bool on, bool notifyParent)
{
    m_linkKind = on ? 2 : 0;
    m_notifyParent = notifyParent;
    ModifyStyle(on ? 0 : SS_NOTIFY, on ? SS_NOTIFY : 0);
    return *this;
}

CVRXLabel& CVRXLabel::SetUrl(const std::string& url)
{
    m_url = url;
    return *this;
}

CVRXLabel& CVRXLabel::SetEmbossed(bool on, bool direction, bool redraw)
{
    m_embossed = on;
    m_embossDirection = direction;
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetEmbossColor(COLORREF colour, bool redraw)
{
    m_embossColour = colour;
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetIndent(int spaces, bool redraw)
{
    m_indent = spaces;
    RedrawIf(redraw);
    return *this;
}

CVRXLabel& CVRXLabel::SetHoverTracking(bool on)
{
    m_hoverTracking = on;
    // The link setters change the same SS_NOTIFY bit, so the last call decides. SetTextColors gets
    // here too, which makes its place in a chain of calls matter.
    if (m_hWnd)
        ModifyStyle(on ? 0 : SS_NOTIFY, on ? SS_NOTIFY : 0);
    return *this;
}

CVRXLabel& CVRXLabel::SetAmpersandPrefix(bool on)
{
    m_ampersandPrefix = on;
    return *this;
}

CVRXLabel& CVRXLabel::SetGradient(int mode, ARGB start, ARGB end, int bandHeight, int direction)
{
    m_bandMode = mode;
    m_bandStart = start;
    m_bandEnd = end;
    m_bandHeight = bandHeight;
    m_bandDirection = direction;
    return *this;
}

CVRXLabel& CVRXLabel::SetPngImage(UINT id)
{
    return SetImage(id, RT_PNG_NAME);
}

CVRXLabel& CVRXLabel::SetImage(UINT id, const char* type)
{
    // A bitmap that failed to load is still stored; Paint checks its status and skips it.
    m_image = std::make_unique<ResBitmap>(nullptr, id, type);
    RedrawParentArea();
    return *this;
}

void CVRXLabel::PaintBand(HDC hdc, const RECT& client, const std::string& text)
{
    int cw = RectWidth(client), ch = RectHeight(client);
    auto mode = static_cast<LinearGradientMode>(m_bandDirection);
    Graphics g(hdc);
    auto fill = [&](const Rect& r, ARGB from, ARGB to) {
        // In mode 3 a text wider than the control makes the width negative, and a gradient brush
        // cannot be built on an empty rectangle.
        if (r.Width <= 0 || r.Height <= 0)
            return;
        LinearGradientBrush brush(r, Color(from), Color(to), mode);
        g.FillRectangle(&brush, r);
    };
    Rect all{0, 0, cw, ch};
    switch (m_bandMode) {
    case 2:
        // A client area 30 high with a band of 10 is filled from y = 20; one lower than the band
        // is filled completely.
        fill(ch >= m_bandHeight ? Rect{0, ch - m_bandHeight, cw, m_bandHeight} : all, m_bandStart, m_bandEnd);
        return;
    case 4:
        fill(ch >= m_bandHeight ? Rect{0, 0, cw, m_bandHeight} : all, m_bandStart, m_bandEnd);
        return;
    case 3: {
        DWORD align = GetStyle() & SS_TYPEMASK;
        // The two added spaces keep a gap between the text and each band beside it.
        std::string measured = align == SS_RIGHT ? "  " + text : align == SS_CENTER ? "  " + text + "  " : text + "  ";
        int tw = TextWidth(hdc, measured);
        int y = std::max((ch - m_bandHeight) / 2, 0);
        int width = cw - tw;
        if (align == SS_CENTER) {
            // With cw = 200 and tw = 80 each band is 60 wide, starting at x = 0 and x = 140. A
            // horizontal gradient is mirrored on the right, so both bands have the end colour next
            // to the text.
            fill(Rect{0, y, width / 2, m_bandHeight}, m_bandStart, m_bandEnd);
            bool reversed = mode == LinearGradientModeHorizontal;
            fill(Rect{cw - width / 2, y, width / 2, m_bandHeight}, reversed ? m_bandEnd : m_bandStart,
                 reversed ? m_bandStart : m_bandEnd);
        } else {
            fill(Rect{align == SS_RIGHT ? 0 : tw, y, width, m_bandHeight}, m_bandStart, m_bandEnd);
        }
        return;
    }
    default:
        fill(all, m_bandStart, m_bandEnd);
    }
}

std::string CVRXLabel::DisplayText(const std::string& text)
{
    DWORD align = GetStyle() & SS_TYPEMASK;
    if (align == SS_LEFT)
        return std::string(static_cast<std::size_t>(std::max(m_indent, 0)), ' ') + text;
    if (align == SS_RIGHT) {
        // The minimum is stored in m_indent itself, so GetIndent returns 2 after painting even
        // when less was set.
        if (m_logFont.lfItalic && m_indent < 2)
            m_indent = 2;
        return text + std::string(static_cast<std::size_t>(std::max(m_indent, 0)), ' ');
    }
    return text;
}

void CVRXLabel::Paint(HDC hdc)
{
    ++m_paints;
    RECT client;
    GetClientRect(&client);
    std::string text = GetWindowText();
    DWORD style = GetStyle();
    HFONT oldFont = SelectObject(hdc, m_font.GetSafeHandle());
    CUxTheme::DrawParentBackground(m_hWnd, hdc, nullptr);
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    if (!m_ampersandPrefix)
        text = DoubleAmpersands(text);
    if (m_bandMode)
        PaintBand(hdc, client, text);
    if (m_image && m_image->GetLastStatus() == Ok && !m_image->IsEmpty()) {
        Graphics g(hdc);
        g.DrawImage(m_image.get(), 0, 0);
        // Counts the spaces that clear the image: 16 pixels at 4 per space give n = 5. An indent
        // of 0 grows to 5 and then no longer passes the test, so further paints leave it there.
        // The lower bound of 1 prevents a division by zero.
        int n = static_cast<int>(m_image->GetWidth()) / std::max(TextWidth(hdc, " "), 1) + 1;
        if (m_indent < n)
            m_indent += n;
    }
    text = DisplayText(text);
    COLORREF colour = m_hovering && m_hoverColour != static_cast<COLORREF>(-1) ? m_hoverColour : m_currentColour;
    // With m_noBackground set this fill is skipped, and the band, the image and the parent's
    // background stay visible.
    if (!m_noBackground) {
        if (m_horizontalGradient)
            FillGradientBands(client, hdc, m_backColour, m_backColour2, 100);
        else
            FillRect(hdc, client, m_ownBrush ? m_ownBrush : m_faceBrush);
    }
    if (m_blinkMode == 1 && !m_blinkPhase)
        colour = m_ownBrush ? m_backColour : 0;
    DWORD align = style & SS_TYPEMASK;
    UINT format = align == SS_CENTER ? DT_CENTER | DT_WORDBREAK
                  : align == SS_RIGHT ? DT_RIGHT | DT_WORDBREAK
                  : align == SS_LEFTNOWORDWRAP ? DT_LEFT
                                                : DT_WORDBREAK;
    if (text.find('\t') != std::string::npos)
        format |= DT_EXPANDTABS;
    // DT_VCENTER takes effect only with DT_SINGLELINE, so a text with line breaks is left out to
    // keep its lines.
    if ((style & SS_CENTERIMAGE) && text.find("\r\n") == std::string::npos)
        format |= DT_VCENTER | DT_SINGLELINE;
    COLORREF oldColour = SetTextColor(hdc, colour);
    if (m_rotated) {
        TextOut(hdc, RectWidth(client) / 2, RectHeight(client) / 2, text, TA_BASELINE);
    } else {
        RECT r = client;
        DrawText(hdc, text, &r, format);
        if (m_embossed) {
            // The second copy is drawn over the first, one pixel down and right or one pixel up
            // and left.
            int d = m_embossDirection ? 1 : -1;
            OffsetRect(&r, d, d);
            SetTextColor(hdc, m_embossColour);
            DrawText(hdc, text, &r, format);
        }
    }
    SetTextColor(hdc, oldColour);
    SetBkMode(hdc, oldMode);
    // The font must leave the device context, since a selected font cannot be deleted when a
    // setter later replaces it.
    SelectObject(hdc, oldFont);
}

void CVRXLabel::OnLinkClick()
{
    // Notifying the parent takes the place of opening the link. The header lives on the stack,
    // which is enough because SendMessage returns only after the parent has handled it.
    if (m_notifyParent) {
        NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), VRXLABEL_NM_LINKCLICK};
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    } else if (m_linkKind == 1) {
        ShellOpen(m_url.empty() ? GetWindowText() : m_url);
    } else if (m_linkKind == 2) {
        ShellOpen("mailto:" + GetWindowText());
    }
}

BOOL CVRXLabel::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC hdc = BeginPaint(m_hWnd, &ps))
            Paint(hdc);
        EndPaint(m_hWnd, &ps);
        return TRUE;
    }
    // Reporting the erase as done prevents a separate background pass; Paint draws the background
    // itself.
    case WM_ERASEBKGND:
        *result = TRUE;
        return TRUE;
    case WM_TIMER:
        if (wParam == kBlinkTimer) {
            m_blinkPhase = !m_blinkPhase;
            RedrawParentArea();
        }
        break;
    case WM_LBUTTONDOWN:
        if (m_notifyParent || m_linkKind)
            OnLinkClick();
        break;
    case WM_MOUSEMOVE:
        if (m_hoverTracking) {
            if (!m_linkCursor)
                m_linkCursor = LoadCursorResource(IDC_VRX_HAND_CURSOR);
            SetWindowCursor(m_hWnd, m_linkCursor);
            // Only the first move after entering repaints, while the cursor is set again on each
            // move.
            if (!m_hovering) {
                m_hovering = true;
                RedrawParentArea();
            }
        }
        break;
    case WM_MOUSELEAVE:
        if (m_hovering) {
            m_hovering = false;
            RedrawParentArea();
        }
        break;
    case WM_ENABLE:
        // Paint reads m_currentColour, so the normal colour is kept apart and comes back when the
        // control is enabled.
        m_currentColour = wParam ? m_normalColour : m_disabledColour;
        RedrawParentArea();
        break;
    case WM_SYSCOLORCHANGE:
        // A solid brush keeps the colour it was created with and must be rebuilt to follow the
        // system colour.
        DeleteObject(m_faceBrush);
        m_faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        RedrawParentArea();
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

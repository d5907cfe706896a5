/*
 * Keeps a progress bar's range, position, text and colours in its own members and paints from
 * them. A message goes first to HandleProgressMsg, which answers the progress bar's messages, then
 * to the window messages handled in OnWndMsg, and what neither takes goes on to CWnd. SetPos and
 * SetRange32 send messages too, so a direct call and a foreign message take the same path.
 * Painting is driven by invalidation: a state change calls Repaint, and OnPaint later has Draw
 * work out both parts of the bar from the current position.
 */
#include "vrx/controls/VRXTextProgressCtrl.h"

#include "platform/ui/SysColors.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/controls/VRXWindowFont.h"
#include "vrx/controls/MemDC.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Automatic colours are looked up at each draw and not when they are set, so a change of the
// system colours shows with the next paint.
COLORREF orSystem(COLORREF colour, int system)
{
    return colour == CVRXTextProgressCtrl::kAutomatic ? GetSysColor(system) : colour;
}


} // namespace

CVRXTextProgressCtrl::CVRXTextProgressCtrl()
    : m_crText(CVRXVisualManager::GetInstance().GetProgressTextColor()),
      m_crBar(CVRXVisualManager::GetInstance().GetProgressBarColor()),
      m_crBk(CVRXVisualManager::GetInstance().GetProgressBkColor())
{
}

void CVRXTextProgressCtrl::RegisterClass()
{
    RegisterWindowClass(kClassName, &::DefWindowProc);
}

// Returns the previous position, or -1 when there is no window; the position is then not stored.
int CVRXTextProgressCtrl::SetPos(int position)
{
    if (!IsWindow())
        return -1;
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position)));
}

void CVRXTextProgressCtrl::SetRange32(int lower, int upper)
{
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void CVRXTextProgressCtrl::SetTextVisible(bool show)
{
    // Asking for the repaint before the flag changes works because Repaint(false) just
    // invalidates: the paint comes later and sees the new flag.
    if (IsWindow() && show != m_bShowText)
        Repaint(false);
    m_bShowText = show;
}

double CVRXTextProgressCtrl::Fraction() const
{
    // The subtraction is done in double because the span of two int limits can exceed an int. The
    // result is not clamped: position 150 in 0 to 100 gives 1.5. For an empty range the bare
    // offset is returned, which avoids a division by zero.
    double span = double(m_nUpper) - double(m_nLower);
    double offset = double(m_nPos) - double(m_nLower);
    return span != 0 ? offset / span : offset;
}

void CVRXTextProgressCtrl::Repaint(bool now)
{
    Invalidate();
    if (now)
        UpdateWindow();
}

LRESULT CVRXTextProgressCtrl::HandleProgressMsg(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    switch (message) {
    case PBM_SETRANGE:
        // The old message packs both limits into 16 bits each, lower limit in the low word; limits
        // above 65535 need PBM_SETRANGE32.
        m_nUpper = HIWORD(static_cast<DWORD>(lParam));
        m_nLower = LOWORD(static_cast<DWORD>(lParam));
        return 1;
    case PBM_SETRANGE32:
        m_nLower = static_cast<int>(wParam);
        m_nUpper = static_cast<int>(lParam);
        return 1;
    case PBM_GETRANGE:
        // The structure is optional: with a null lParam the caller still gets the one limit that
        // wParam selects.
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam))
            *range = PBRANGE{m_nLower, m_nUpper};
        return wParam ? m_nLower : m_nUpper;
    case PBM_SETPOS: {
        if (!IsWindow())
            return -1;
        int previous = m_nPos;
        m_nPos = static_cast<int>(wParam);
        RECT client;
        GetClientRect(&client);
        // Repaints when the bar's width in whole pixels changes. In a client 200 wide with range 0
        // to 1000, going from 500 to 504 stays at 100 pixels and draws nothing; 505 gives 101 and
        // repaints.
        int width = static_cast<int>(Fraction() * RectWidth(client));
        if (width != m_nLastBarWidth) {
            m_nLastBarWidth = width;
            // Painting at once lets the bar move even while the calling thread is busy and does
            // not get back to its message loop.
            Repaint(true);
        }
        return previous;
    }
    case PBM_GETPOS:
        return m_nPos;
    case PBM_DELTAPOS:
        // Relative moves go through PBM_SETPOS, so they share its repaint rule and its return
        // value. The sum is not held within the range: 95 plus 10 is stored as 105.
        return HandleProgressMsg(PBM_SETPOS, static_cast<WPARAM>(m_nPos + static_cast<int>(wParam)), 0, handled);
    case PBM_SETSTEP: {
        int previous = m_nStep;
        m_nStep = static_cast<int>(wParam);
        return previous;
    }
    case PBM_STEPIT:
        return HandleProgressMsg(PBM_SETPOS, static_cast<WPARAM>(m_nPos + m_nStep), 0, handled);
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR:
    case PBM_SETTEXTCOLOR_VRX: {
        COLORREF& colour = message == PBM_SETBARCOLOR ? m_crBar : message == PBM_SETBKCOLOR ? m_crBk : m_crText;
        COLORREF previous = colour;
        colour = static_cast<COLORREF>(lParam);
        Repaint(false);
        return static_cast<LRESULT>(previous);
    }
    case PBM_SHOWTEXT_VRX:
        SetTextVisible(wParam != 0);
        return 1;
    }
    handled = false;
    return 0;
}

void CVRXTextProgressCtrl::OnSetText(const char* text)
{
    // Null counts as empty text, which brings the percentage back.
    std::string value = text ? text : "";
    if (value == m_strText)
        return;
    m_strText = value;
    Repaint(false);
}

// The stored text, cut so that it and its terminating zero fit in size bytes.
LRESULT CVRXTextProgressCtrl::OnGetText(WPARAM size, char* out) const
{
    if (!out || size == 0)
        return 0;
    // Example: "Burning" with size 5 copies 4 characters, "Burn", adds the zero and returns 4.
    std::size_t n = std::min<std::size_t>(m_strText.size(), size - 1);
    std::memcpy(out, m_strText.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

BOOL CVRXTextProgressCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    bool handled = false;
    LRESULT r = HandleProgressMsg(message, wParam, lParam, handled);
    if (!handled) {
        handled = true;
        switch (message) {
        case WM_SETTEXT:
            r = DefWindowProc(message, wParam, lParam);
            OnSetText(reinterpret_cast<const char*>(lParam));
            break;
        case WM_GETTEXT:
            r = OnGetText(wParam, reinterpret_cast<char*>(lParam));
            break;
        case WM_SIZE:
            r = DefWindowProc(message, wParam, lParam);
            // Forgets the last drawn width, so the next PBM_SETPOS compares against the new size
            // and repaints.
            m_nLastBarWidth = -1;
            break;
        case WM_ERASEBKGND:
            // Reports the background as erased: Draw fills both parts itself, and erasing first
            // would flicker.
            r = TRUE;
            break;
        case WM_PAINT:
            OnPaint();
            r = 0;
            break;
        default:
            handled = false;
        }
    }
    if (handled && result)
        *result = r;
    return handled ? TRUE : CWnd::OnWndMsg(message, wParam, lParam, result);
}

std::string CVRXTextProgressCtrl::DisplayText() const
{
    if (!m_strText.empty())
        return m_strText;
    char percent[32];
    // The cast cuts the fraction off, so 2 of 3 reads 66%. Positions below the lower limit read
    // 0%, those above the upper one more than 100%.
    std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(std::max(Fraction(), 0.0) * 100));
    return percent;
}

void CVRXTextProgressCtrl::Draw(PixelLayer& layer)
{
    // An empty or reversed range has no meaningful fraction, so nothing is drawn for it.
    if (m_nLower >= m_nUpper)
        return;
    COLORREF bar = orSystem(m_crBar, COLOR_HIGHLIGHT);
    COLORREF back = orSystem(m_crBk, COLOR_WINDOW);
    double fraction = std::max(Fraction(), 0.0);
    RECT client{0, 0, layer.Width(), layer.Height()};
    RECT filled = client, empty = client;
    bool vertical = (GetStyle() & PBS_VERTICAL) != 0;
    // Both parts share one edge, so they meet without gap or overlap. A vertical bar grows from
    // the bottom: height 100 at 0.25 puts the edge at 75 and fills 75 to 100.
    if (vertical)
        filled.top = empty.bottom = client.bottom - static_cast<int>(RectHeight(client) * fraction);
    else
        filled.right = empty.left = client.left + static_cast<int>(RectWidth(client) * fraction);
    layer.FillRect(filled, bar);
    layer.FillRect(empty, back);
    layer.Draw3dRect(client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    if (!m_bShowText || vertical)
        return;
    std::string text = DisplayText();
    LOGFONT font = GetWindowLogFont(::GetParent(m_hWnd));
    constexpr UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // Text in the colour under it would not show: there it takes the other
    // part's colour, as automatic text does.
    layer.SetClip(filled);
    layer.DrawText(text, client, font, format, m_crText == kAutomatic || m_crText == bar ? back : m_crText);
    layer.SetClip(empty);
    // The same text is drawn a second time at the same place under the other clip, so a letter
    // lying across the bar's edge changes colour exactly there.
    layer.DrawText(text, client, font, format, m_crText == kAutomatic || m_crText == back ? bar : m_crText);
    layer.ResetClip();
}

void CVRXTextProgressCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    if (hdc && RectWidth(client) > 0 && RectHeight(client) > 0) {
        // The inner block ends the life of memory while hdc is still valid, before EndPaint
        // releases it.
        CMemDC memory(hdc, client);
        Draw(memory.Layer());
    }
    EndPaint(m_hWnd, &ps);
}

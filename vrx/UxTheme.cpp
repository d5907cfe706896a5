/*
 * Draws frame controls and parent backgrounds, with or without visual styles. DrawFrameControl
 * sends the classic type and state flags through MapFrameControl to get a theme class, part and
 * state, then draws through a temporary CUxTheme or, with styles off, the plain renderer.
 * kThemeClasses decides which classes open and which parts they can draw. The answers about styles
 * and ClearType are cached for the process, and the set of marked buttons is shared by all
 * callers.
 */
#include "vrx/UxTheme.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ThemeParts.h"
#include "platform/ui/Window.h"
#include "platform/ui/ControlColors.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXVisualManager.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <strings.h>

namespace {

struct CachedAnswer {
    bool computed = false;
    bool value = false;

    template <class Compute>
    bool Get(bool retest, Compute compute)
    {
        // Computed on first use, then reused, false included, until a caller asks for a retest.
        if (!computed || retest) {
            value = compute();
            computed = true;
        }
        return value;
    }
};

std::set<HWND>& themeAwareButtons()
{
    static std::set<HWND> buttons;
    return buttons;
}

int buttonState(UINT s)
{
    // Pushed or checked wins over disabled, and disabled over hot: DFCS_PUSHED with DFCS_INACTIVE
    // gives 3, not 4.
    if (s & (DFCS_PUSHED | DFCS_CHECKED))
        return 3;
    if (s & DFCS_INACTIVE)
        return 4;
    return (s & DFCS_HOT) ? 2 : 1;
}

HBRUSH tabBackground(HWND tab)
{
    // A parent without a permanent CWnd, or of another class, gives no brush.
    auto* resizeable = dynamic_cast<CResizeableWnd*>(CWnd::FromHandlePermanent(GetParent(tab)));
    if (!resizeable)
        return nullptr;
    HBRUSH brush = resizeable->GetCtlBackgroundBrush();
    return brush ? brush : CVRXVisualManager::GetInstance().GetDialogBkBrush();
}

// The theme classes visual styles know here, and their drawable parts.
struct ThemeClass {
    const char* name;
    bool (*part)(int part, ui::ThemePart& drawn);
};

const ThemeClass kThemeClasses[] = {
    {"BUTTON",
     [](int part, ui::ThemePart& drawn) {
         // The part is written even for a number out of range, so the return value must be checked
         // before using it.
         drawn = part == 1 ? ui::ThemePart::PushButton : part == 2 ? ui::ThemePart::RadioButton : ui::ThemePart::CheckBox;
         return part >= 1 && part <= 3;
     }},
    {"COMBOBOX",
     [](int part, ui::ThemePart& drawn) {
         drawn = ui::ThemePart::ComboDropDown;
         return part == 1;
     }},
    {"SCROLLBAR",
     [](int part, ui::ThemePart& drawn) {
         drawn = ui::ThemePart::SizeBox;
         return part == 10;
     }},
};

bool themePart(const char* themeClass, int part, ui::ThemePart& drawn)
{
    for (const ThemeClass& c : kThemeClasses)
        if (::strcasecmp(themeClass, c.name) == 0)
            return c.part(part, drawn);
    return false;
}

} // namespace

void InstallTabControlBackgroundHook()
{
    if (CUxTheme::IsThemeEnabled())
        SetTabBackgroundSource(&tabBackground);
}

bool CUxTheme::IsThemeEnabled(bool retest)
{
    static CachedAnswer themes;
    return themes.Get(retest, [] { return ui::VisualStylesAvailable(); });
}

bool CUxTheme::IsClearTypeEnabled(bool retest)
{
    static CachedAnswer clearType;
    return clearType.Get(retest, [] {
        DWORD type = 0;
        return CVRXRegistry::GetEntry(HKEY_CURRENT_USER, "Control Panel\\Desktop", "FontSmoothingType", &type) ==
                   S_OK &&
               type == 2;
    });
}

void CUxTheme::MarkThemeAwareButton(HWND hwnd)
{
    if (IsWindow(hwnd))
        themeAwareButtons().insert(hwnd);
}

bool CUxTheme::IsThemeAwareButton(HWND hwnd)
{
    auto& buttons = themeAwareButtons();
    auto it = buttons.find(hwnd);
    if (it == buttons.end())
        return false;
    if (IsWindow(hwnd))
        return true;
    buttons.erase(it); // handles are never reused: a gone button is forgotten
    return false;
}

ThemedFrameControl CUxTheme::MapFrameControl(UINT type, UINT s)
{
    if (type == DFC_BUTTON) {
        // No themed form: with visual styles on, DrawFrameControl returns FALSE for a three-state
        // box.
        if (s & DFCS_BUTTON3STATE)
            return {};
        if (s & DFCS_BUTTONPUSH)
            return {"BUTTON", 1, buttonState(s)};
        // States 1 to 4 are unchecked and 5 to 8 checked, in the order normal, hot, pushed,
        // disabled; DFCS_CHECKED with DFCS_HOT gives 2 + 4 = 6.
        int k = (s & DFCS_CHECKED) ? 4 : 0;
        int state = (s & DFCS_INACTIVE) ? 4 + k : (s & DFCS_HOT) ? 2 + k : (s & DFCS_PUSHED) ? 3 + k : 1 + k;
        return {"BUTTON", (s & DFCS_BUTTONRADIO) == DFCS_BUTTONRADIO ? 2 : 3, state};
    }
    if (type == DFC_SCROLL) {
        if (s & DFCS_SCROLLSIZEGRIP)
            return {"SCROLLBAR", 10, (s & DFCS_SCROLLLEFT) ? 2 : 1};
        if (s & 0x5)
            return {"COMBOBOX", 1, buttonState(s)};
    }
    return {};
}

CUxTheme::CUxTheme(HDC hdc, HWND hwnd, const char* classList)
{
    Open(hdc, hwnd, classList);
}

CUxTheme::~CUxTheme()
{
    Close();
}

HRESULT CUxTheme::Open(HDC hdc, HWND hwnd, const char* classList)
{
    Close();
    if (!ui::VisualStylesAvailable())
        return E_FAIL;
    std::string list = classList ? classList : "";
    // For "FOO;BUTTON" the first pass takes characters 0 to 2 and moves start to 4; the second
    // finds no semicolon, so end becomes the length 10 and BUTTON opens. Without a match start
    // would become 11 and end the loop.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = std::min(list.find(';', start), list.size());
        std::string name = list.substr(start, end - start);
        for (std::size_t i = 0; i < std::size(kThemeClasses); ++i)
            if (::strcasecmp(name.c_str(), kThemeClasses[i].name) == 0) {
                m_theme = static_cast<int>(i) + 1;
                m_hwnd = hwnd;
                // A null DC keeps the one from an earlier Open.
                if (hdc)
                    m_hdc = hdc;
                return S_OK;
            }
        start = end + 1;
    }
    return E_FAIL;
}

HRESULT CUxTheme::Close()
{
    // Window and DC stay set; m_theme alone decides whether the object counts as open.
    m_theme = 0;
    return S_OK;
}

HRESULT CUxTheme::DrawBackground(int part, int state, const RECT& rect, const RECT* clip)
{
    if (!m_theme)
        return E_FAIL;
    ui::ThemePart drawn;
    if (!kThemeClasses[m_theme - 1].part(part, drawn))
        return E_FAIL;
    if (clip)
        IntersectClipRect(m_hdc, *clip);
    bool ok = ui::DrawThemePart(m_hwnd, m_hdc, drawn, state, rect, true);
    if (clip)
        ResetClip(m_hdc);
    return ok ? S_OK : E_FAIL;
}

BOOL CUxTheme::DrawFrameControl(UINT state, HWND hwnd, HDC hdc, const RECT& rect, UINT type, const RECT* clip)
{
    if (IsThemeEnabled()) {
        ThemedFrameControl themed = MapFrameControl(type, state);
        if (!themed.themeClass)
            return FALSE;
        // If the class cannot be opened, DrawBackground finds m_theme 0 and the result is FALSE.
        CUxTheme theme(hdc, hwnd, themed.themeClass);
        return SUCCEEDED(theme.DrawBackground(themed.part, themed.state, rect, clip)) ? TRUE : FALSE;
    }
    // The classic look: the same parts in the plain renderer; a three-state
    // box is a check box there.
    ThemedFrameControl classic = MapFrameControl(type, type == DFC_BUTTON ? state & ~DFCS_BUTTON3STATE : state);
    ui::ThemePart part;
    if (!classic.themeClass || !themePart(classic.themeClass, classic.part, part))
        return FALSE;
    return ui::DrawThemePart(hwnd, hdc, part, classic.state, rect, false) ? TRUE : FALSE;
}

HRESULT CUxTheme::DrawParentBackground(HWND hwnd, HDC hdc, const RECT* clip)
{
    HWND parent = GetParent(hwnd);
    if (!parent || !hdc)
        return E_FAIL;
    if (clip)
        IntersectClipRect(hdc, *clip);
    if (!IsThemeEnabled() && IsClearTypeEnabled() && IsThemeAwareButton(hwnd)) {
        RECT client;
        GetClientRect(hwnd, &client);
        FillSolidRect(hdc, client, CVRXVisualManager::GetInstance().GetDialogBkColor());
        if (clip)
            ResetClip(hdc);
        return S_OK;
    }
    POINT origin{0, 0};
    // The parent's origin in child coordinates: for a child at (10, 20) this is (-10, -20), so the
    // window origin moves by (+10, +20) and the parent's point (10, 20) lands on the child's top
    // left corner.
    MapWindowPoints(parent, hwnd, &origin, 1);
    POINT old;
    GetWindowOrgEx(hdc, &old);
    SetWindowOrgEx(hdc, old.x - origin.x, old.y - origin.y, nullptr);
    LRESULT erased = SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    // The DC belongs to the caller, so its origin is put back whether or not the parent erased.
    SetWindowOrgEx(hdc, old.x, old.y, nullptr);
    if (clip)
        ResetClip(hdc);
    return erased ? S_OK : E_FAIL;
}

HRESULT CUxTheme::DrawParentBackground(HWND hwnd, Gdiplus::Graphics& graphics, const Gdiplus::Rect& rect)
{
    if (HDC hdc = graphics.GetHDC())
        return DrawParentBackground(hwnd, hdc, nullptr);
    if (rect.Width <= 0 || rect.Height <= 0)
        return E_FAIL;
    // Sized from the origin to the rectangle's far corner, so the memory DC shares the child's
    // coordinates and the pixels can go back at (0, 0): a 20 by 10 rectangle at (5, 5) needs 25 by
    // 15.
    MemoryDC memory(rect.X + rect.Width, rect.Y + rect.Height);
    HRESULT hr = DrawParentBackground(hwnd, memory.GetHDC(), nullptr);
    if (FAILED(hr))
        return hr; // nothing was painted: the graphics keep what they hold
    Gdiplus::Bitmap pixels(memory.Width(), memory.Height());
    memory.ReadPixels(pixels.Pixels());
    graphics.DrawImage(&pixels, 0, 0);
    return hr;
}

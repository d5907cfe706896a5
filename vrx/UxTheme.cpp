#include "vrx/UxTheme.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ThemeParts.h"
#include "platform/ui/Window.h"
#include "platform/ui/ControlColors.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXVisualManager.h"

#include <cstring>
#include <set>

namespace {

struct CachedAnswer {
    bool computed = false;
    bool value = false;

    template <class Compute>
    bool Get(bool retest, Compute compute)
    {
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
    if (s & (DFCS_PUSHED | DFCS_CHECKED))
        return 3;
    if (s & DFCS_INACTIVE)
        return 4;
    return (s & DFCS_HOT) ? 2 : 1;
}

HBRUSH tabBackground(HWND tab)
{
    auto* resizeable = dynamic_cast<CResizeableWnd*>(CWnd::FromHandlePermanent(GetParent(tab)));
    if (!resizeable)
        return nullptr;
    HBRUSH brush = resizeable->GetCtlBackgroundBrush();
    return brush ? brush : CVRXVisualManager::GetInstance().GetDialogBkBrush();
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
        if (s & DFCS_BUTTON3STATE)
            return {};
        if (s & DFCS_BUTTONPUSH)
            return {"BUTTON", 1, buttonState(s)};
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

BOOL CUxTheme::DrawFrameControl(UINT state, HWND hwnd, HDC hdc, const RECT& rect, UINT type, const RECT*)
{
    ThemedFrameControl themed = MapFrameControl(type, state);
    if (!themed.themeClass)
        return FALSE;
    // Without visual styles the same part is drawn in the plain classic look.
    bool styles = IsThemeEnabled();
    ui::ThemePart part = ui::ThemePart::PushButton;
    if (std::strcmp(themed.themeClass, "BUTTON") == 0)
        part = themed.part == 1 ? ui::ThemePart::PushButton
             : themed.part == 2 ? ui::ThemePart::RadioButton
                                : ui::ThemePart::CheckBox;
    else if (std::strcmp(themed.themeClass, "COMBOBOX") == 0)
        part = ui::ThemePart::ComboDropDown;
    else
        part = ui::ThemePart::SizeBox;
    return ui::DrawThemePart(hwnd, hdc, part, themed.state, rect, styles) ? TRUE : FALSE;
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
    MapWindowPoints(parent, hwnd, &origin, 1);
    POINT old;
    GetWindowOrgEx(hdc, &old);
    SetWindowOrgEx(hdc, old.x - origin.x, old.y - origin.y, nullptr);
    LRESULT erased = SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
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
    MemoryDC memory(rect.X + rect.Width, rect.Y + rect.Height);
    HRESULT hr = DrawParentBackground(hwnd, memory.GetHDC(), nullptr);
    Gdiplus::Bitmap pixels(memory.Width(), memory.Height());
    memory.ReadPixels(pixels.Pixels());
    graphics.DrawImage(&pixels, 0, 0);
    return hr;
}

// Access to visual styles: whether they are on, themed frame controls, and
// the parent's background painted under a child control.
#pragma once

#include "platform/ui/Messages.h"

#include <string>

namespace Gdiplus {
class Graphics;
struct Rect;
}

constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFC_POPUPMENU = 5;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_FLAT = 0x4000;

struct ThemedFrameControl {
    const char* themeClass = nullptr; // null: no themed form
    int part = 0;
    int state = 0;
};

class CUxTheme {
public:
    // Opens the theme of the first class of the list (";"-separated, e.g.
    // "BUTTON") that visual styles know; DrawBackground draws into the DC.
    CUxTheme(HDC hdc, HWND hwnd, const char* classList);
    virtual ~CUxTheme();
    CUxTheme(const CUxTheme&) = delete;
    CUxTheme& operator=(const CUxTheme&) = delete;
    // E_FAIL without visual styles or when no class of the list is known.
    HRESULT Open(HDC hdc, HWND hwnd, const char* classList);
    HRESULT Close();
    bool IsOpen() const { return m_theme != 0; }
    // A part and state of the open theme's class (as MapFrameControl gives
    // them); E_FAIL when nothing is open or the part cannot be drawn.
    HRESULT DrawBackground(int part, int state, const RECT& rect, const RECT* clip);

    static bool IsThemeEnabled(bool retest = false);
    // Font smoothing of the user's desktop settings ("FontSmoothingType" 2).
    static bool IsClearTypeEnabled(bool retest = false);
    // Theme-aware buttons mark their window so that the classic look with
    // ClearType gives them a flat fill of the dialog colour as background.
    static void MarkThemeAwareButton(HWND hwnd);
    static bool IsThemeAwareButton(HWND hwnd);
    // The theme class, part and state of a frame control.
    static ThemedFrameControl MapFrameControl(UINT type, UINT state);
    static BOOL DrawFrameControl(UINT state, HWND hwnd, HDC hdc, const RECT& rect, UINT type, const RECT* clip);
    // The parent's background under the child: the parent erases into the
    // child's DC with the origin shifted, so patterns line up.
    static HRESULT DrawParentBackground(HWND hwnd, HDC hdc, const RECT* clip);
    static HRESULT DrawParentBackground(HWND hwnd, Gdiplus::Graphics& graphics, const Gdiplus::Rect& rect);

private:
    int m_theme = 0; // 1 + the index of the open class; 0: none
    HWND m_hwnd = nullptr;
    HDC m_hdc = nullptr;
};

// With visual styles on, tab controls lying directly on a resizeable window
// show that window's control background brush around and behind their tabs
// (the visual manager's dialog brush when it has none). Called once at
// start-up.
void InstallTabControlBackgroundHook();

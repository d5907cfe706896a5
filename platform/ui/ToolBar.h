// The tool bar: one row of image buttons and separators made from a tool
// bar resource (the command ids in order, 0 for a separator) and the image
// strip of the same id (one image per button, magenta transparent). The
// window layer draws it; a click sends WM_COMMAND (command, BN_CLICKED) to
// the bar's owner, the parent unless set. The owner's command updates
// (CCmdUI) enable and disable the buttons: at idle for every shown bar,
// and again when a button is pressed, so that a disabled command is grey
// and a click on it does nothing. A button's tooltip is its command's
// string-table text after the "\n", or the whole text without one.
#pragma once

#include "platform/ui/GdiBitmap.h"
#include "platform/ui/Wnd.h"

#include <vector>

constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_GRIPPER = 0x00400000;

struct ToolBarResource {
    int imageWidth = 16;
    int imageHeight = 16;
    std::vector<UINT> commands; // 0: a separator
};

void RegisterToolBarResource(UINT id, ToolBarResource resource);
// False when no tool bar of that id is registered.
bool FindToolBarResource(UINT id, ToolBarResource& out);

// What fills a bar's background (the program's look); the default is a
// plain face colour.
using ToolBarBackgroundFill = void (*)(HDC hdc, const RECT& rect);
void SetToolBarBackgroundFill(ToolBarBackgroundFill fill);

// The idle update: every tool bar that exists gets WM_IDLEUPDATECMDUI.
void UpdateToolBarsAtIdle();

class CToolBar : public CWnd {
public:
    static constexpr int kSeparatorWidth = 8;
    static constexpr int kButtonPadX = 7; // a button is its image plus these
    static constexpr int kButtonPadY = 6;

    CToolBar() = default;
    ~CToolBar() override;

    // The window bits of the style make the window, the rest the bar style.
    BOOL Create(CWnd* parent, DWORD style, UINT id);
    // The buttons and images of the resource; false (nothing changed) when
    // the resource or its image strip is missing or too short.
    BOOL LoadToolBar(UINT resourceId);
    DWORD GetBarStyle() const { return m_barStyle; }
    void SetBarStyle(DWORD style) { m_barStyle = style; }
    // The size of the bar laid out in one row.
    SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal) const;
    void SetOwner(CWnd* owner) { m_owner = owner; }
    // Asks the owner about every button (what the idle update does for a
    // shown bar).
    void UpdateCommands();

    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int index) const;
    // Client rectangle of the item; empty for a bad index.
    void GetItemRect(int index, RECT* rect) const;
    int CommandToIndex(UINT command) const;
    void EnableButton(UINT command, BOOL enable);
    BOOL IsButtonEnabled(UINT command) const;
    std::string GetButtonTip(UINT command) const;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    struct Button {
        UINT command = 0;
        bool enabled = true;
        HBITMAP image = nullptr;
        HBITMAP grey = nullptr;
        std::string tip;
    };
    CWnd* Owner() const;
    void FreeImages();
    int HitTest(POINT point) const;
    void OnPaint();
    void OnMouseMove(POINT point);
    void OnButtonDown(POINT point);
    void OnButtonUp(POINT point);
    void SetHot(int index);
    void InvalidateItem(int index);

    std::vector<Button> m_buttons;
    int m_imageWidth = 16;
    int m_imageHeight = 16;
    DWORD m_barStyle = 0;
    CWnd* m_owner = nullptr;
    int m_hot = -1;
    int m_pressed = -1;
};

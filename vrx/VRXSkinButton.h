// The program's push button: painted from a skin of three columns (normal,
// hot, pressed; disabled is a grey copy of normal) placed by a style, with
// the caption, focus frame and icon placed by the skin's layout string.
// Also a text-only link look, a popup menu of items, toggle mode and
// blinking between the normal and hot looks.
#pragma once

#include "platform/gdiplus/ResBitmap.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ToolTipCtrl.h"
#include "platform/ui/Wnd.h"
#include "vrx/GdiPlusDoubleBuffering.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXNinePartLayout.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

constexpr UINT_PTR VRX_BLINK_TIMER = 42;

class CVRXSkinButton : public CWnd, public CGdiPlusDoubleBuffering {
public:
    enum { StateNormal, StateHot, StatePressed, StateDisabled, StateCount };
    static constexpr Gdiplus::ARGB kDefaultColour = 0x00FFFFFF;

    CVRXSkinButton();
    ~CVRXSkinButton() override;

    // Takes over a button: owner-drawn from then on, in a copy of the
    // parent's font.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    void SetSkin(UINT skinId, int style, UINT iconId = 0);
    void SetSkinBitmap(UINT skinId, int style, UINT iconId = 0);
    // Text mode: the caption alone in link colours (kDefaultColour: black,
    // 0xFF0000CD, the hot colour) and the hand cursor.
    void SetTextColors(Gdiplus::ARGB normal = kDefaultColour, Gdiplus::ARGB hot = kDefaultColour,
                       Gdiplus::ARGB pressed = kDefaultColour, bool keepFont = false);
    void SetFont(const CFont& font);
    void SetToolTip(UINT stringId, bool activate = true);
    void SetToolTipText(const std::string& text, bool activate = true);
    bool HasToolTip() const { return m_tooltip != nullptr; }
    void StartBlinking(UINT skinId, UINT ms, const char* skinType = RT_PNG_NAME, const char* iconType = RT_PNG_NAME);
    void StopBlinking();
    int GetBlinkPhase() const { return m_blinkPhase; }
    // Greyed look of the normal state (the bitmap caption's inactive look);
    // the variant chooses the visual manager's grey brightness.
    void SetActiveLook(bool active, bool frameVariant);
    void SetLink(bool on, const std::string& target = {});
    // Items of the popup menu a click opens (commands 1, 2, ... posted to
    // the parent).
    void SetMenuItems(std::vector<std::string> items) { m_menuItems = std::move(items); }
    bool SelectMenuItem(int index);
    int GetSelectedMenuItem() const { return m_selectedItem; }
    void SetToggleMode(bool on) { m_toggleMode = on; }
    bool IsToggled() const { return m_toggled; }
    void Redraw();

    // The caption rectangle of a state as placed in the current client
    // area (for the style's placement, before a paint).
    Gdiplus::Rect PlacedTextRect(int state) const;
    // The state a paint with these owner-draw item states shows.
    int ChooseState(UINT itemState) const;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DrawOwnerItem(Gdiplus::Graphics& graphics, const Gdiplus::Rect& item, UINT id, UINT action, UINT state,
                       UINT_PTR data) override;

private:
    struct SkinState {
        std::unique_ptr<Gdiplus::Bitmap> image;
        std::unique_ptr<Gdiplus::Bitmap> icon;
        PixelRegion region;
        CVRXNinePartLayout nine;
        Gdiplus::Rect text, focus;
        Gdiplus::Point iconCentre;
        Gdiplus::ARGB textColour = 0xFF000000;
    };
    // Where the state image lands in the client area, and how its
    // coordinates map there.
    struct Placement {
        Gdiplus::Rect dest;
        int width = 0, height = 0; // of the state image
        Gdiplus::Rect Map(const Gdiplus::Rect& r) const;
        Gdiplus::Point Map(const Gdiplus::Point& p) const;
    };

    void PreSubclassWindow();
    void LoadSkin(UINT skinId, int style, UINT iconId, const char* skinType, const char* iconType);
    void LoadIcon(UINT iconId, const char* iconType);
    void ParseLayout(UINT skinId);
    void LayNineParts();
    Placement PlaceState(int state, const Gdiplus::Rect& client) const;
    // A rectangle of the state's column (text, focus) on the placement.
    Gdiplus::Rect MapStateRect(int state, const Gdiplus::Rect& rect, const Placement& place) const;
    void ApplyRegion(const Placement& place);
    void DrawStateImage(Gdiplus::Graphics& g, int state, const Placement& place);
    void DrawCaption(Gdiplus::Graphics& g, int state, const Gdiplus::Rect& item, const Placement* place);
    void DrawFocus(Gdiplus::Graphics& g, const Gdiplus::Rect& frame);
    const Gdiplus::Font* CaptionFont(const Gdiplus::Rect& rect);
    void FitWidthToCaption();
    void OnMouseMove();
    void OnClicked();
    void RemoveToolTip();
    void CreateToolTip();

    std::unique_ptr<Gdiplus::ResBitmap> m_skin;
    std::unique_ptr<Gdiplus::ResBitmap> m_iconImage;
    std::array<SkinState, StateCount> m_states;
    int m_style = 0;
    int m_stateWidth = 0, m_stateHeight = 0;
    std::unique_ptr<Gdiplus::Font> m_font;
    std::string m_fontFamily;
    bool m_fontSetExplicitly = false;
    std::unique_ptr<CToolTipCtrl> m_tooltip;
    std::string m_tooltipText;
    bool m_tooltipActive = false;
    bool m_drawCaption = true;
    bool m_hovering = false;
    bool m_toggleMode = false, m_toggled = false;
    bool m_textMode = false;
    bool m_linkMode = false;
    std::string m_linkTarget;
    HCURSOR m_cursor = nullptr;
    bool m_focusFrame = true;
    Gdiplus::ARGB m_focusColour = 0xFF000000;
    int m_textAlignment = -1;
    bool m_greyed = false;
    bool m_greyFrameVariant = false;
    std::vector<std::string> m_menuItems;
    int m_selectedItem = -1;
    bool m_menuOpen = false;
    int m_blinkPhase = 0;
    struct Remembered {
        int kind = 0; // 0 none, 1 bitmap, 2 PNG
        UINT skinId = 0;
        UINT iconId = 0;
    } m_remembered;
};

// The program's look: the central store of colours, skins and the global
// dialog background that the framework's windows read.
#pragma once

#include "platform/ui/Brush.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageList.h"
#include "vrx/VrxDlgBackgroundMgr.h"

#include <memory>
#include <string>

class CVRXVisualManager {
public:
    static constexpr COLORREF NotSet = 0xFFFFFFFF;  // the toolkit's colour stays
    static constexpr COLORREF SysColor = 0xFF000000; // a system colour is substituted

    CVRXVisualManager();
    ~CVRXVisualManager();
    CVRXVisualManager(const CVRXVisualManager&) = delete;
    CVRXVisualManager& operator=(const CVRXVisualManager&) = delete;
    static CVRXVisualManager& GetInstance();

    void SetTaskPaneBackgroundColors(COLORREF colour1, COLORREF colour2);
    void SetTasksGroupCaptionColors(COLORREF normal2, COLORREF special2, COLORREF normal1, COLORREF special1);
    void SetTasksGroupInteriorColors(COLORREF colour2, COLORREF colour1);

    UINT GetButtonSkinId() const { return m_buttonSkinId ? m_buttonSkinId : 28063; }
    COLORREF GetProgressBarColor();
    COLORREF GetProgressBkColor();
    COLORREF GetProgressTextColor();
    // 0 normal, 1 disabled, 2 read-only.
    static int GetEditState(HWND hwnd);
    COLORREF GetEditBkColor(HWND hwnd);
    COLORREF GetEditTextColor(HWND hwnd);
    // Solid brushes of the edit state's and of the dialog background colour,
    // kept; a changed colour setting gets a new brush.
    HBRUSH GetEditBkBrush(HWND hwnd);
    COLORREF GetDialogBkColor() const;
    HBRUSH GetDialogBkBrush();
    std::string GetMessageBoxCaption() const { return m_messageBoxCaption; }
    bool DrawDialogBorder(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect, bool frame, const RECT& client);
    DlgBackgroundInfo& GlobalBackground() { return m_background; }

    // The task pane's drawing (the pane lays out, these paint).
    void LoadTaskGroupImages(UINT bitmapId, COLORREF mask);
    void OnFillTasksPaneBackground(HDC hdc, const RECT& rect);
    void OnDrawTasksGroupCaption(HDC hdc, const RECT& rect, const std::string& caption, bool highlighted,
                                 bool collapsed, bool canCollapse);
    void OnFillTasksGroupInterior(HDC hdc, const RECT& rect, bool special);
    void OnDrawTasksGroupAreaBorder(HDC hdc, const RECT& rect, bool special, bool noTitle);
    void OnDrawTask(HDC hdc, const RECT& rect, const std::string& caption, HIMAGELIST images, int icon,
                    bool highlighted);
    void OnDrawScrollButtons(HDC hdc, const RECT& rect, bool up, bool highlighted);
    // Tool bars: a bar in a row takes the tool bar pair's gradient from top
    // to bottom, a bar taller than wide the second pair's from left to
    // right, each once its second colour is set.
    void OnFillBarBackground(HDC hdc, const RECT& rect);
    // Popup menus: the popup pair once its second colour is set; false
    // leaves the toolkit's look.
    bool GetPopupMenuColors(COLORREF& top, COLORREF& bottom) const;
    // Report list headers, while a header colour is set: a column's
    // rectangle filled with it, and its border raised (sunken when
    // pressed).
    void OnFillHeaderCtrlBackground(HDC hdc, const RECT& rect);
    void OnDrawHeaderCtrlBorder(HDC hdc, const RECT& rect, bool pressed, bool highlighted);

    COLORREF m_taskPaneFace = NotSet;
    COLORREF m_groupCaptionText = NotSet, m_specialGroupCaptionText = NotSet, m_taskText = NotSet;
    COLORREF m_taskPaneBk1 = NotSet, m_taskPaneBk2 = NotSet;
    COLORREF m_normalGroup1 = NotSet, m_normalGroup2 = NotSet;
    COLORREF m_specialGroup1 = NotSet, m_specialGroup2 = NotSet;
    COLORREF m_groupInterior1 = NotSet, m_groupInterior2 = NotSet;
    COLORREF m_toolbar1 = NotSet, m_toolbar2 = NotSet, m_toolbarSecond1 = NotSet, m_toolbarSecond2 = NotSet;
    COLORREF m_popupBar1 = NotSet, m_popupBar2 = NotSet;
    COLORREF m_headerColor = NotSet;
    COLORREF m_progressBar = SysColor, m_progressBk = SysColor, m_progressText = SysColor;
    COLORREF m_msgSeparator1 = SysColor, m_msgSeparator2 = 0x00FFFFFF;
    COLORREF m_editBk[3] = {SysColor, SysColor, SysColor};
    COLORREF m_editText[3] = {SysColor, SysColor, SysColor};
    int m_groupCaptionStyle = 0;
    BYTE m_bevelledCaptions = 1;
    int m_groupBorderThickness = -1;
    int m_captionButtonImages[4] = {0, 1, 2, 3};
    UINT m_buttonSkinId = 0;
    BYTE m_tooltipsEnabled = 1;
    std::string m_messageBoxCaption;

    // Dialog border lines, per variant (0 dialog, 1 frame).
    struct BorderSettings {
        BYTE lines = 0;
        COLORREF colour = 0;
        int width = 0;
        BYTE ownSizingBorder = 0;
    } m_border[2];

    // Bitmap-caption settings, per variant (0 dialog, 1 frame); no variant
    // has a caption bitmap in this program.
    // The caption skin: bitmaps bitmapId, +1 and +2 are the top pieces
    // (left, middle, right; the middle one's height is the caption's), and
    // bottomBitmapId, +1, +2 the optional bottom pieces. The inactive look
    // greys the top pieces with the luminance change (tenths of it, as
    // ColorAdjustLuma takes them).
    struct CaptionSettings {
        UINT bitmapId = 0;
        UINT bottomBitmapId = 0;
        double luminanceChange = 0;
        int textOffset = -1; // automatic
        COLORREF textColour = 0xFFFFFF;
        COLORREF inactiveTextColour = 0xC0C0C0;
        BYTE showIcon = 1;
        double greyBrightness = 0; // percent added to greyed skin buttons
    } m_caption[2];
    // Skins of the caption buttons: close, minimise, maximise, restore, to
    // the notification area, help (0: the button is not shown).
    UINT m_captionButtonSkins[6] = {0, 0, 0, 0, 0, 0};
    const CaptionSettings& GetCaptionSettings(bool frame) const { return m_caption[frame ? 1 : 0]; }
    UINT GetCaptionBitmapId(bool frame) const { return m_caption[frame ? 1 : 0].bitmapId; }
    double GetGreyBrightness(bool frame) const { return m_caption[frame ? 1 : 0].greyBrightness; }
    // The variant's caption font: the application's default font 12 high
    // and bold, made on first use and kept; null without an application
    // whose default font is known.
    CFont* GetCaptionFont(bool frame);

    CVrxDlgBackgroundMgr::DrawHook m_bkFillHook = nullptr;
    CVrxDlgBackgroundMgr::DrawHook m_bkImagesHook = nullptr;
    CVrxDlgBackgroundMgr::DrawHook m_bkEndHook = nullptr;
    void* m_hookContext = nullptr;

private:
    struct CachedBrush {
        HBRUSH brush = nullptr;
        COLORREF colour = 0;
        HBRUSH For(COLORREF colour);
        CachedBrush() = default;
        CachedBrush(const CachedBrush&) = delete;
        CachedBrush& operator=(const CachedBrush&) = delete;
        ~CachedBrush();
    };
    DlgBackgroundInfo m_background;
    HIMAGELIST m_taskGroupImages = nullptr;
    CFont m_taskCaptionFont;
    CFont m_taskFont;
    std::unique_ptr<CFont> m_captionFont[2];
    CachedBrush m_dialogBkBrush;
    CachedBrush m_editBkBrush[3];
};

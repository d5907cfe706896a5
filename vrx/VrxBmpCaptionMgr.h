// A window's caption drawn from the visual manager's caption skin in place
// of the window manager's: a strip across the top of the client area made
// of three top pieces (greyed while the window is inactive), the program's
// small icon, the title and skinned caption buttons (close, maximise or
// restore, minimise or to the notification area, help). A press on the
// strip moves the window; the icon's square opens the window commands.
// It follows the "Settings" key, where "Min2Tray" says whether the
// minimise place shows the to-tray button.
#pragma once

#include "platform/ui/GdiBitmap.h"
#include "platform/ui/TrayIcon.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/VrxRegKeyMonitor.h"

#include <array>
#include <string>

class CVrxBmpCaptionMgr : public CVrxRegKeyMonitor {
public:
    enum Button { Close, Minimize, Maximize, Restore, ToTray, Help, ButtonCount };
    static constexpr UINT kButtonIds[ButtonCount] = {50004, 50002, 50003, 50005, 50001, 50000};
    // The program's icon (image resource), drawn at the caption's left.
    static constexpr UINT kProgramIconId = 128;

    // window: whose caption is drawn (the main window when null); paint
    // window: where it is drawn (the same when null).
    CVrxBmpCaptionMgr(CWnd* window, CWnd* paintWindow, bool frameVariant);
    ~CVrxBmpCaptionMgr() override;

    // trayIcon: the caller's notification-area icon, or null when the
    // to-tray feature is off.
    HRESULT Init(bool minimize, bool maximize, bool help, bool close, int iconMode, NOTIFYICONDATA* trayIcon,
                 bool resizeableSkin, bool shiftControls);
    // Every message of the window; true when consumed (result set).
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void PaintCaption(HDC hdc);
    void LayoutButtons(const RECT& client, bool invalidate);
    void SetTitle(const std::string& title) { m_title = title; }
    const std::string& GetTitle() const { return m_title; }
    int GetCaptionHeight() const { return static_cast<int>(m_top[1].size.cy); }
    // The button when it is shown, else null.
    CVRXSkinButton* GetButton(Button button);
    bool IsActive() const { return m_active; }

    static void SetMin2Tray(bool on);
    static bool GetMin2Tray();

protected:
    void OnChange() override;

private:
    struct Piece {
        HBITMAP normal = nullptr;
        HBITMAP grey = nullptr;
        SIZE size{0, 0};
    };
    HRESULT StartWatchingSettings();
    HRESULT LoadPieces();
    void AdjustWindow(bool shiftControls);
    void CreateButtons();
    void DrawRow(HDC hdc, const Piece (&pieces)[3], int y, int width, bool grey);
    void DrawTitle(HDC hdc, int width);
    void ApplyOwnBorderRegion();
    void InvalidateCaption();
    bool OnPress(POINT point);
    void OnButtonClicked(UINT id);
    void ToNotificationArea();

    CWnd* m_window;
    CWnd* m_paintWindow;
    bool m_frameVariant;
    bool m_active = true;
    std::array<UINT, ButtonCount> m_ids{};
    Piece m_top[3];
    Piece m_bottom[3];
    SIZE m_buttonSize{0, 0};
    std::array<CVRXSkinButton, ButtonCount> m_buttons;
    int m_iconMode = 0;
    int m_iconY = 0;
    NOTIFYICONDATA* m_trayIcon = nullptr;
    bool m_trayIconShown = false;
    std::string m_title;
    bool m_isMainWindow = false;
    bool m_ownBorder = false;
    bool m_resizedForBottom = false;
};

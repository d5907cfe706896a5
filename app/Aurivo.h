// The program's application object: start-up in its fixed order (remembered
// boxes, colours, install values, update decision, splash, main window,
// MP3 check), the values the task forms share, and the entry points through
// which forms switch tasks and the shell opens station files.
#pragma once

#include "app/Mp3CodecProbe.h"
#include "platform/gdiplus/GdiPlusTypes.h"
#include "platform/ui/TrayIcon.h"
#include "vrx/VRXWinApp.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class CMainFrame;
class CWnd;

constexpr UINT IDI_APP = 128;
constexpr UINT IDI_TRAY_RECORDING = 218;
constexpr UINT IDB_SPLASH = 214;

class CAurivoApp : public CVRXWinApp {
public:
    CAurivoApp();
    ~CAurivoApp() override;

    BOOL InitApplication() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // A burn or erase job or the converter runs: a close is refused (2111).
    BOOL RefusesToClose() const override { return m_bDiscJobBusy || m_bConvertBusy; }
    // The radio records: the main window asks before it closes.
    BOOL AsksBeforeClosing() const override;
    void OpenForwardedFile(const std::string& path) override;
    IVRXDriveList* GetDriveList() override;

    HRESULT SwitchToTask(int task);
    HRESULT GoBack();
    // Switches to the radio task: its form, or null.
    CWnd* GetRadioView();
    void OpenRadioFile(const std::string& path);
    void SetTrayIcon(BOOL recording);

    // Start-up steps, in InitInstance's order.
    void RegisterRememberedBoxes();
    void ApplyColourScheme();
    void ReadInstallValues();
    void DecideUpdateCheck();
    void ReadSettingsCopies();
    BOOL CreateMainFrame();
    void WarnWithoutMp3Encoder();

    int m_nUpdateCheck = 0;
    int m_bHideUpdates = 0;
    BYTE m_bDiscJobBusy = FALSE;
    BYTE m_bConvertBusy = FALSE;
    // The running jobs' cancels by task, each while its job runs: a
    // termination signal ends them at once.
    std::map<int, std::function<void()>> m_cancelJobs;
    int m_nRadioState = 0;
    Mp3CodecProbe m_Mp3Codecs;
    CMainFrame* m_pMainFrame = nullptr;
    std::string m_strVersionNo;
    DWORD m_nAboutInfo = 0;
    COLORREF m_clrPanelBack = 0xF0F0F0;
    COLORREF m_clrLine = 0xCDCDCD;
    COLORREF m_clrHeadingText = 0x000000;
    COLORREF m_clrTitleText = 0x000000;
    Gdiplus::ARGB m_argbHeadingBand = 0xFFCDCDCD;
    Gdiplus::ARGB m_argbLinkText = 0xFF000000;
    Gdiplus::ARGB m_argbTitleBand = 0xFFCDCDCD;
    int m_nHeadingBandHeight = 2;
    UINT m_hAppIcon = IDI_APP;
    NOTIFYICONDATA m_nid{};
    std::string m_strTitle;
    int m_nBandwidth = 1000;
    BYTE m_bBUP = TRUE;
    int m_nAudioCDTrackPregap = 2;

protected:
    // The boxes of start-up; the answer.
    virtual int AskUser(UINT stringId, UINT type);
    // The disc jobs' windows stopped as their Cancel does, the conversion
    // cancelled.
    void CancelJobs() override;

private:
    std::unique_ptr<CMainFrame> m_frame;
};

// The running application object, or null.
CAurivoApp* GetAurivoApp();
// Whether the program's help file (its path with ".chm" or ".pdf") exists.
bool HasHelpFile(const CVRXWinAppBase& app);

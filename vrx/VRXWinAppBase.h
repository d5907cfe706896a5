// The framework's application base: start-up services in their fixed order
// (command line, single instance with hand-over, registry root, per-user
// data mode, trace settings), processing of messages before dispatch and
// the orderly exit.
#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/SingleInstanceChannel.h"
#include "platform/ui/Wnd.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/Subscription.h"
#include "platform/win/Sync.h"
#include "vrx/VRXCommandLineInfo.h"
#include "vrx/VRXFontTool.h"
#include "vrx/DeviceChangeHandler.h"
#include "vrx/VRXEndingDeadline.h"
#include "vrx/VRXDriveList.h"
#include "vrx/VRXTaskManager.h"

#include <deque>
#include <memory>

#include <string>
#include <vector>

class CSplashWnd;

class CVRXWinAppBase : public CWinApp {
public:
    CVRXWinAppBase();
    ~CVRXWinAppBase() override;

    // The command line and the single-instance rule, first of all: starts
    // that overlap settle at once which one runs, and a start that only
    // hands over needs no display.
    BOOL InitBeforeToolkit() override;
    BOOL InitApplication() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Closes the main window when a close waits and opens the files handed
    // over, once nothing modal runs.
    BOOL OnIdle(LONG count) override;
    int ExitInstance() override;

    // Opens a file handed over by a second start.
    virtual void OpenForwardedFile(const std::string& path);
    // The drive list of m_bUseDriveList, given by the application; none by default.
    virtual IVRXDriveList* GetDriveList() { return nullptr; }
    virtual BOOL CanStartInstance() { return FALSE; }

    std::string GetAppFolder() const;
    std::string GetRegistryPath() const;
    void SetAppTitle(const std::string& title) { m_strAppTitle = title; }
    std::string GetAppTitle() const;
    virtual void ActivateMainWindow();
    void ClearCurrentModalDialog() { m_pModalDialog = nullptr; }
    // "ProductVersion" (TRUE) or "FileVersion" of the program; empty when absent.
    std::string GetVersionString(BOOL product) const;
    BOOL FindHelpFile(std::string& path) const;
    std::string GetChmHelpFile() const;
    std::string GetPdfHelpFile() const;
    // The help command: opens the help file, nothing when there is none.
    void OnHelp();
    BOOL MinimizeWithModalDialog(UINT command);
    // The splash of start-up: made hidden by InitApplication when a splash
    // bitmap is set, "Settings" "Splash" (default 1) is on and the command
    // line allows it; shown (made again when a message box of the start
    // closed it) until it has painted, and closed once the main window is
    // up or a message box shows.
    void StartSplash();
    void ShowSplash();
    void CloseSplash();
    // Another start or a termination signal asked this one to close: the
    // boxes open now end as cancelled and the main window closes once the
    // program is back in its own loop; a start still under way ends where
    // it looks at IsCloseRequested, or closes the main window once it is up.
    void RequestClose();
    // A termination signal (the session ends): every running job is
    // cancelled as its own Cancel does, and the program closes as
    // RequestClose has it once the jobs are over, neither refusing nor
    // asking.
    void Terminate();
    BOOL IsTerminating() const { return m_bTerminating; }
    // The main window refused to close: the starts that asked for it learn
    // so, and the request is over.
    void RefuseClose();
    // The main window's own close (its button, the tray's exit) that comes
    // while a loop runs inside the program's (a CD copy's window): put off as
    // a close request, which ends what that loop runs and closes the window
    // from the application's loop. TRUE when it was put off so; a program
    // that refuses to close refuses at once.
    BOOL PutOffCloseInNestedLoop();
    BOOL IsCloseRequested() const { return m_bCloseRequested; }
    // A job runs that must not be cut: the main window refuses to close,
    // and does so at once, also from inside the job's own loop.
    virtual BOOL RefusesToClose() const { return FALSE; }
    // The main window asks the user before it closes: a close handed over
    // by another start is refused at once instead.
    virtual BOOL AsksBeforeClosing() const { return FALSE; }
    CSplashWnd* GetSplash() const { return m_pSplash.get(); }

    void ParseCommandLineArgs();
    static std::string GetGlobalObjectName(const std::string& suffix);
    static UINT GetActivationMessage() { return s_uActivationMessage; }
    // Whether a file can be made in the folder: a probe of a name of its
    // own, removed again; nothing that was there is touched.
    static BOOL CanWriteFolder(const std::string& folder);

    CVRXDeviceChangeHandler m_DeviceChangeHandler;
    VRX::TaskManager m_FindDevicesTaskManager{nullptr, "TaskManager-FindDevices", 2};
    VRXDefaultFont m_DefaultFont;
    BOOL m_bUseDriveList = TRUE;
    BOOL m_bProbeWriteSpeeds = TRUE;
    BOOL m_bProbeReadSpeeds = FALSE;
    BOOL m_bFindDevicesAtStart = TRUE;
    BOOL m_bTabThemeFix = TRUE;
    BOOL m_bHookMainFrame = FALSE;
    BOOL m_bAcceptMessages = TRUE;
    BOOL m_bPerUserData = TRUE;
    BOOL m_bMachineAccess = FALSE;
    CCommandLineInfoEx m_CmdInfo;
    UINT m_nTitleStringId = 57344;
    BOOL m_bNoTraceDumpFile = FALSE;
    std::string m_strAppPath;
    CWnd* m_pModalDialog = nullptr;
    UINT m_nCompanyStringId = 0;
    UINT m_nProductStringId = 0;
    UINT m_nInstanceMessageId = 0;
    BYTE m_bHandOver = FALSE;
    UINT m_nSplashBitmapId = 0;
    BYTE m_bSplashVisible = TRUE;
    BYTE m_bSplashColorKey = FALSE;
    BYTE m_bSplashShadow = TRUE;
    std::vector<int> m_AllowedStartTasks;
    int m_nStartTask = -1;
    std::string m_strStartTaskArg;
    std::string m_strCompany;
    std::string m_strProduct;
    std::string m_strAppTitle;

protected:
    // Runs the hand-over of every start that reached this instance.
    void OnActivationMessage(BOOL raise);
    // The clock of the once-per-second raise rule.
    virtual DWORD GetActivationTick() const { return GetTickCount(); }
    // Whether the UI thread is in the application's loop with nothing modal
    // running: the main window may close and handed-over files may open.
    virtual bool IsAtRest() const;
    // Cancels every running job as its own Cancel does.
    virtual void CancelJobs() {}

private:
    // The UI thread's COM apartment; failure tells the user and ends the start.
    BOOL StartComApartment();
    // The program's path, the activation message and the command line, once.
    void ReadStartArguments();
    // Single instance: FALSE when this start ends here (it handed over, or
    // it only asked for a close).
    BOOL ClaimInstance();
    bool AsksOnlyToClose() const;
    BOOL EnforceSingleInstance();
    BOOL WaitForInstanceMutex();
    BOOL HandOverToRunningInstance();
    std::vector<std::string> ArgumentsForHandOver() const;
    void AnswerHandOversAtExit();
    void OpenPendingFiles();
    void EndModalDialogs();
    BOOL DeliverPendingClose();
    // A start's arguments wait in the channel: act on them as on the
    // activation message.
    void OnHandOverArrived();
    // Takes every start's request that waits: a file is answered at once
    // and opened later, a close is done or refused.
    void TakeHandOvers();
    void TakeClose(CSingleInstanceChannel::Request request);
    BOOL FixProfileRoot();
    BOOL StartDriveSearch();
    void CreateDeviceChangeWindow();
    void DecidePerUserData();

    static BOOL s_bInitDone;
    static UINT s_uActivationMessage;
    static BYTE s_bInActivation;
    static DWORD s_dwLastActivationTick;

    BOOL m_bComStarted = FALSE;
    void MakeSplash();

    std::unique_ptr<CSplashWnd> m_pSplash;
    BOOL m_bSplashAllowed = FALSE;
    BOOL m_bCloseRequested = FALSE;
    BOOL m_bClosePending = FALSE; // the main window is still to be closed
    BOOL m_bTerminating = FALSE;
    CVRXEndingDeadline m_endingDeadline;
    BOOL m_bArgumentsRead = FALSE;
    BOOL m_bInstanceClaimed = FALSE;
    BOOL m_bRaiseWanted = FALSE; // a start other than a close came
    CNamedMutex m_instanceMutex;
    CSingleInstanceChannel m_channel;
    std::vector<CSingleInstanceChannel::Request> m_closeRequests; // not yet answered
    std::deque<std::string> m_pendingOpens;                       // files still to open
    // The drive list follows the device changes while it is held.
    Subscription m_driveListDeviceChanges;
};

CVRXWinAppBase* GetVRXApp();

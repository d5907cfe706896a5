/*
 * Starts, runs and ends the program around one main frame that the application object owns. The
 * constructor registers strings and images, InitApplication connects the framework's services, and
 * InitInstance reads settings and install values before it creates the frame, because forms such
 * as the about form take their values from here. Start-up checks more than once whether a close
 * was requested meanwhile. Task changes and station files go through the frame's tasks pane, and
 * ExitInstance destroys the frame before the framework's own exit runs.
 */
#include "app/Aurivo.h"

#include "app/AurivoImages.h"
#include "app/AurivoStrings.h"
#include "app/AurivoVersion.h"
#include "app/IRadioForm.h"
#include "app/MainFrame.h"
#include "app/SettingsSaveNotice.h"
#include "app/ShellHooks.h"
#include "platform/audiofile/CutRecording.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "platform/win/UnfinishedFiles.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXSystemInfo.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/controls/VRXTaskProgressDialog.h"
#include "vrx/discdevice/BurnerGrabberEx.h"
#include "vrx/discdevice/Devices.h"

#include <filesystem>

namespace {

constexpr UINT kMp3WarningType = 0x22000030; // remembered, "do not tell again", exclamation

} // namespace

CAurivoApp* GetAurivoApp()
{
    // Null both when there is no application yet and when the running one is of another class, so
    // callers have to test the result.
    return dynamic_cast<CAurivoApp*>(AfxGetApp());
}

bool HasHelpFile(const CVRXWinAppBase& app)
{
    std::error_code ec;
    return std::filesystem::exists(app.GetChmHelpFile(), ec) || std::filesystem::exists(app.GetPdfHelpFile(), ec);
}

CAurivoApp::CAurivoApp()
{
    // Registered in the constructor so that the ids are known before InitInstance loads the title.
    RegisterAurivoStrings();
    RegisterSettingsSaveNoticeStrings();
    RegisterAurivoImages();
    RegisterAurivoVersion();
    m_nCompanyStringId = 2028;
    m_nProductStringId = 2027;
    m_bHandOver = TRUE;
    m_nSplashBitmapId = IDB_SPLASH;
    m_bSplashVisible = FALSE;
    m_bSplashColorKey = FALSE;
    m_bSplashShadow = FALSE;
}

CAurivoApp::~CAurivoApp() = default;

BOOL CAurivoApp::InitApplication()
{
    // A recording that a killed run cut short is finished by the start's
    // clean-up, which the framework's start runs.
    CUnfinishedFile::SetRecordingFinisher(&audiofile::FinishCutRecording);
    if (!CVRXWinApp::InitApplication())
        return FALSE;
    SetRegistryReporter(ReportSettingsStore);
    // Questions of the disc layer reach the user through the framework's box.
    Dravix::SetDiscMessageBox([](UINT id, UINT type) { return AfxMessageBox(id, type); });
    return TRUE;
}

int CAurivoApp::ExitInstance()
{
    // The frame's forms write their settings when they go: here, while the
    // profile is there, not when the global application object goes.
    m_pMainWnd = nullptr;
    m_pMainFrame = nullptr;
    m_frame.reset();
    Dravix::SetDiscMessageBox(nullptr);
    // The exit code is kept because the notice about unsaved settings must wait until the
    // framework's exit is through.
    const int code = CVRXWinApp::ExitInstance();
    // The last settings are written: a full disk that refused them is told.
    TellOfUnsavedSettings();
    return code;
}

IVRXDriveList* CAurivoApp::GetDriveList()
{
    return &Dravix::theDevices();
}

BOOL CAurivoApp::AsksBeforeClosing() const
{
    // The frame's confirmation text doubles as the flag: an empty one means that the window closes
    // without a question.
    return m_pMainFrame && !m_pMainFrame->m_strCloseConfirmation.empty();
}

void CAurivoApp::CancelJobs()
{
    // A stopped window may go from the list while it is walked.
    const std::vector<CVRXTaskProgressDialog*> dialogs = theTaskProgressDialogs;
    for (CVRXTaskProgressDialog* dialog : dialogs)
        dialog->Stop();
    // A job's cancel takes its own entry out.
    const std::map<int, std::function<void()>> cancels = m_cancelJobs;
    // Walking the copy also keeps the function being called alive when it erases its own entry
    // from m_cancelJobs.
    for (const auto& [task, cancel] : cancels)
        cancel();
}

int CAurivoApp::AskUser(UINT stringId, UINT type)
{
    return AfxMessageBox(stringId, type);
}

// Covers the two boxes that WarnWithoutMp3Encoder can show. Both places use the same ids and the
// same type constant, so a change to one has to be made in the other.
void CAurivoApp::RegisterRememberedBoxes()
{
    for (int id : {2458, 2459})
        CVrxMessageBox::RegisterAutoAnswer(m_MessageBoxAutoAnswers, id, kMp3WarningType, IDOK);
}

void CAurivoApp::ApplyColourScheme()
{
    CVRXVisualManager& look = CVRXVisualManager::GetInstance();
    look.LoadTaskGroupImages(IDB_VRX_TASKGROUP_BUTTONS, 0xFF00FF);
    look.m_taskPaneFace = 0xCDCDCD;
    look.SetTaskPaneBackgroundColors(0xCDCDCD, 0xCDCDCD);
    look.m_groupCaptionText = 0xFFFFFF;
    look.m_taskText = 0x000000;
    look.SetTasksGroupCaptionColors(0x000000, CVRXVisualManager::NotSet, CVRXVisualManager::NotSet,
                                    CVRXVisualManager::NotSet);
    look.SetTasksGroupInteriorColors(0xE2DAD8, 0xFFFFFF);
    look.m_toolbar1 = 0xDCDCDC;
    look.m_toolbar2 = 0xFFFFFF;
    look.m_headerColor = 0xC1C1C1;
    look.m_progressBar = 0x808080;
    look.m_progressBk = 0xC1C1C1;
    look.m_progressText = 0x000000;
    for (int state : {1, 2}) {
        look.m_editBk[state] = 0xF0F0F0;
        look.m_editText[state] = CVRXVisualManager::SysColor;
    }
    look.m_groupBorderThickness = 2;
    look.m_buttonSkinId = 168;
    DlgBackgroundInfo& background = look.GlobalBackground();
    background.SetGradient(0xFEFCFC, 0xEEF3F4, 1);
}

void CAurivoApp::ReadInstallValues()
{
    std::string version;
    CVRXRegistry::GetMachineEntry("", "VersionNo", &version);
    // The version written by the installation wins; the program's own version string stands in
    // when that entry is missing or empty.
    m_strVersionNo = version.empty() ? GetVersionString(TRUE) : version;
    DWORD value = 0;
    CVRXRegistry::GetMachineEntry("", "AboutInfo", &value);
    m_nAboutInfo = value;
    // Cleared again so that a missing HideUpdates entry cannot take over the AboutInfo value read
    // just before.
    value = 0;
    CVRXRegistry::GetMachineEntry("", "HideUpdates", &value);
    m_bHideUpdates = static_cast<int>(value);
}

// Hidden updates come first, then a requested close, then the first-run question, and last the
// stored setting. The first two leave before FirstTimeRun is cleared, so the question stays due
// for a later start.
void CAurivoApp::DecideUpdateCheck()
{
    if (m_bHideUpdates) {
        WriteProfileInt("", "HideUpdate", 1);
        return;
    }
    // A close asked for before the question: the start ends unasked.
    if (IsCloseRequested())
        return;
    if (GetProfileInt("Settings", "FirstTimeRun", 1) != 0) {
        // Cleared before the box opens, so the question is not repeated even if the run ends while
        // it is still unanswered.
        WriteProfileInt("Settings", "FirstTimeRun", 0);
        if (AskUser(IDS_ASK_UPDATE_CHECK, MB_YESNO | MB_ICONQUESTION) == IDYES)
            RunShellHook(GetShellHooks().updateCheck, false);
        return;
    }
    // Relies on InitInstance having read m_nUpdateCheck already. The hook gets true here, and
    // false when the user has just said yes.
    if (m_nUpdateCheck)
        RunShellHook(GetShellHooks().updateCheck, true);
}

void CAurivoApp::ReadSettingsCopies()
{
    // Every start opens the task pane 204 pixels wide.
    WriteProfileString("SplitterWnd", "Panes_0", "-1 204 -1 584");
    m_nBandwidth = static_cast<int>(GetProfileInt("Settings", "Bandwidth", 1000));
    // Just the value 1 switches this on; a stored 2, for instance, reads as off.
    m_bBUP = GetProfileInt("Settings", "BUP", 1) == 1;
    m_nAudioCDTrackPregap = static_cast<int>(GetProfileInt("Settings", "AudioCDTrackPregap", 2));
}

BOOL CAurivoApp::CreateMainFrame()
{
    m_frame = std::make_unique<CMainFrame>();
    // The pointers are set before Create, so code that runs during the window's creation can
    // already reach the frame through the application object.
    m_pMainFrame = m_frame.get();
    m_pMainWnd = m_frame.get();
    if (!m_frame->Create(m_strTitle))
        return FALSE;
    m_frame->SetWindowText(m_strTitle);
    CTasksPaneView* view = m_frame->GetTasksPaneView();
    if (view && view->GetVisualization())
        view->GetVisualization()->LoadVisualization();
    if (view) {
        RECT client;
        view->GetClientRect(&client);
        // Sends the pane its present client size again, width in the low word and height in the
        // high word, so that its size handling runs once more now that the visualization is
        // loaded.
        view->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
    return TRUE;
}

void CAurivoApp::WarnWithoutMp3Encoder()
{
    if (!m_Mp3Codecs.HasEncoder())
        AskUser(IsWindowsXP() ? 2458 : 2459, kMp3WarningType);
}

// Runs the start-up steps in an order they depend on: the remembered boxes are registered before a
// warning can appear, the update setting is read before the update decision, and the install
// values are read before the frame exists. FALSE ends the start, either because a close was
// requested or because the frame could not be created.
BOOL CAurivoApp::InitInstance()
{
    // Device changes wait while a disc job runs in a progress dialog.
    m_DeviceChangeHandler.SetProgressDialogsExist(&TaskProgressDialogsExist);
    RegisterRememberedBoxes();
    m_strTitle = LoadStringResource(IDS_APP_TITLE);
    SetAppTitle(m_strTitle);
    m_nUpdateCheck = static_cast<int>(GetProfileInt("Settings", "UpdateCheck", 0));
    ApplyColourScheme();
    ReadInstallValues();
    // What the bitmap caption's to-tray button follows.
    WriteProfileInt("Settings", "Min2Tray", 1);
    DecideUpdateCheck();
    // Another start asked to close while the question was open.
    if (IsCloseRequested())
        return FALSE;
    ShowSplash();
    ReadSettingsCopies();
    if (!CreateMainFrame())
        return FALSE;
    // A close asked for meanwhile closes the window unshown: nothing is
    // drawn into a window that is about to be destroyed.
    if (!IsCloseRequested())
        ActivateMainWindow();
    theTrace.Trace(1, "CAurivoApp::InitInstance(): main window shown\n");
    // Comes after the frame is created, since OpenRadioFile ignores the file while there is no
    // main window.
    if (m_CmdInfo.m_nShellCommand == CCommandLineInfoEx::FileOpen && !m_CmdInfo.m_strFileName.empty())
        OpenRadioFile(m_CmdInfo.m_strFileName);
    CloseSplash();
    // Asked after the splash is closed, so the box does not compete with it.
    WarnWithoutMp3Encoder();
    return TRUE;
}

BOOL CAurivoApp::OnIdle(LONG count)
{
    // The radio form gets its turn at each idle call, whatever the count; the framework's answer
    // alone is returned.
    if (CIRadioForm* radio = CIRadioForm::GetInstance())
        radio->OnIdle();
    return CVRXWinApp::OnIdle(count);
}

BOOL CAurivoApp::PreTranslateMessage(MSG* msg)
{
    if (CVRXWinApp::PreTranslateMessage(msg))
        return TRUE;
    // The active form sees a message that the framework did not take. A missing frame or a view of
    // another class gives null, and the message goes on to normal dispatch.
    if (auto* form = m_pMainFrame ? dynamic_cast<CRivoFormView*>(m_pMainFrame->GetActiveView()) : nullptr)
        return form->PreTranslateMessage(msg);
    return FALSE;
}

HRESULT CAurivoApp::SwitchToTask(int task)
{
    // The frame can be set while its window does not exist, during creation or after it is
    // destroyed, so both are tested before the pane is asked for.
    CTasksPaneView* view = m_pMainFrame && m_pMainFrame->IsWindow() ? m_pMainFrame->GetTasksPaneView() : nullptr;
    if (!view) {
        ReportError(theTrace, ".\\Aurivo.cpp", 687, E_FAIL);
        return E_FAIL;
    }
    return view->SwitchToTask(task);
}

HRESULT CAurivoApp::GoBack()
{
    CTasksPaneView* view = m_pMainFrame && m_pMainFrame->IsWindow() ? m_pMainFrame->GetTasksPaneView() : nullptr;
    if (!view) {
        ReportError(theTrace, ".\\Aurivo.cpp", 702, E_FAIL);
        return E_FAIL;
    }
    return view->GoBack();
}

CWnd* CAurivoApp::GetRadioView()
{
    // Task 0 is the radio. The view is read after the switch, because before it the active view
    // may belong to another task.
    if (FAILED(SwitchToTask(0)) || !m_pMainFrame)
        return nullptr;
    return m_pMainFrame->GetActiveView();
}

void CAurivoApp::OpenRadioFile(const std::string& path)
{
    std::error_code ec;
    // Tested before the switch, so a path that does not exist leaves the user in the current task.
    if (!std::filesystem::exists(path, ec) || !m_pMainFrame || !m_pMainFrame->IsWindow())
        return;
    if (auto* radio = dynamic_cast<CIRadioForm*>(GetRadioView()))
        radio->OpenStationFile(path);
}

void CAurivoApp::OpenForwardedFile(const std::string& path)
{
    theTrace.Trace(1, "CAurivoApp::OpenForwardedFile(%s)\n", path.c_str());
    OpenRadioFile(path);
}

void CAurivoApp::SetTrayIcon(BOOL recording)
{
    m_nid.uIconResource = recording ? IDI_TRAY_RECORDING : m_hAppIcon;
    // NIM_MODIFY changes an icon that has already been added and adds none itself, so m_nid must
    // still describe that icon.
    Shell_NotifyIcon(NIM_MODIFY, &m_nid);
}

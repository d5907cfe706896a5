#include "vrx/VRXWinAppBase.h"

#include "vrx/UxTheme.h"

#include "platform/com/Apartment.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ModalDialogs.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Profile.h"
#include "platform/win/RuntimeDir.h"
#include "platform/win/ShellOpen.h"
#include "platform/win/StringTable.h"
#include "platform/win/Sync.h"
#include "platform/win/Thread.h"
#include "platform/win/UnfinishedFiles.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXGlobalSharedMem.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXProgramName.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXSystemInfo.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXTraceDumpFile.h"
#include "vrx/VRXVersionResource.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VRXSplashWnd.h"
#include "vrx/VrxMessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <unistd.h>
#include <utility>

BOOL CVRXWinAppBase::s_bInitDone = FALSE;
UINT CVRXWinAppBase::s_uActivationMessage = 0;
BYTE CVRXWinAppBase::s_bInActivation = FALSE;
DWORD CVRXWinAppBase::s_dwLastActivationTick = 0;

namespace {

// How long showing the splash waits for it to reach the screen.
constexpr ULONGLONG kSplashPaintMs = 1500;
// How long a start that handed its command line over waits to learn
// whether the running instance took it (a close: whether it closed, which
// may first have to end the boxes that are open).
constexpr unsigned kHandOverMs = 5000;
constexpr unsigned kHandOverAnswerMs = 15000;
// How often a close that waits looks again.
constexpr int kCloseWaitMs = 50;
// How long a signal's end waits for the cancelled jobs to come to rest.
constexpr unsigned kEndingDeadlineMs = 5000;

bool IsClose(const std::string& arg)
{
    return ::strcasecmp(arg.c_str(), "close") == 0;
}

HWND HandleOf(const CWnd* wnd)
{
    return wnd ? wnd->GetSafeHwnd() : nullptr;
}

// Graph events reach their notify window through the window layer.
void PostGraphEvent(OAHWND window, LONG message, WPARAM wParam, LPARAM lParam)
{
    ::PostMessage(reinterpret_cast<HWND>(window), static_cast<UINT>(message), wParam, lParam);
}

// The first file of the folder with the extension, by name.
std::string FirstFileWithExtension(const std::string& folder, const char* extension)
{
    std::error_code ec;
    std::string best;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && ::strcasecmp(entry.path().extension().c_str(), extension) == 0 &&
            (best.empty() || name < best))
            best = name;
    }
    return best.empty() ? best : folder + best;
}

} // namespace

CVRXWinAppBase* GetVRXApp()
{
    return dynamic_cast<CVRXWinAppBase*>(AfxGetApp());
}

CVRXWinAppBase::CVRXWinAppBase() = default;

CVRXWinAppBase::~CVRXWinAppBase()
{
    m_channel.Close();
}

std::string CVRXWinAppBase::GetGlobalObjectName(const std::string& suffix)
{
    std::string startTask;
    if (CVRXWinAppBase* app = GetVRXApp())
        startTask = app->m_strStartTaskArg;
    return ::GetGlobalObjectName(startTask + suffix);
}

BOOL CVRXWinAppBase::CanWriteFolder(const std::string& folder)
{
    std::string probe = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + ".write-probe.XXXXXX";
    int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    ::close(fd);
    ::unlink(probe.c_str());
    return TRUE;
}

std::string CVRXWinAppBase::GetAppFolder() const
{
    return m_strAppPath.substr(0, m_strAppPath.find_last_of('/') + 1);
}

std::string CVRXWinAppBase::GetRegistryPath() const
{
    return "SOFTWARE\\" + m_strCompany + "\\" + m_strProduct;
}

std::string CVRXWinAppBase::GetAppTitle() const
{
    return m_strAppTitle.empty() ? m_strProduct : m_strAppTitle;
}

void CVRXWinAppBase::ActivateMainWindow()
{
    HWND main = HandleOf(m_pMainWnd);
    if (!main)
        return;
    ShowWindow(main, IsIconic(main) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(main);
}

BOOL CVRXWinAppBase::MinimizeWithModalDialog(UINT command)
{
    if (!m_pModalDialog || (command & 0xFFF0) != SC_MINIMIZE)
        return FALSE;
    ShowWindow(HandleOf(m_pModalDialog), SW_MINIMIZE);
    ShowWindow(HandleOf(m_pMainWnd), SW_MINIMIZE);
    return TRUE;
}

std::string CVRXWinAppBase::GetVersionString(BOOL product) const
{
    CVRXVersionResource version;
    if (!version.LoadThisModule())
        return {};
    return version.GetString(product ? "ProductVersion" : "FileVersion");
}

std::string CVRXWinAppBase::GetChmHelpFile() const
{
    return std::filesystem::path(m_strAppPath).replace_extension(".chm").string();
}

std::string CVRXWinAppBase::GetPdfHelpFile() const
{
    return std::filesystem::path(m_strAppPath).replace_extension(".pdf").string();
}

BOOL CVRXWinAppBase::FindHelpFile(std::string& path) const
{
    const std::string candidates[] = {
        GetChmHelpFile(),
        GetPdfHelpFile(),
        FirstFileWithExtension(GetAppFolder(), ".chm"),
        FirstFileWithExtension(GetAppFolder(), ".pdf"),
    };
    for (const std::string& candidate : candidates) {
        if (!candidate.empty() && IsFile(candidate)) {
            path = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

void CVRXWinAppBase::OnHelp()
{
    std::string path;
    if (FindHelpFile(path))
        ShellOpen(path);
}

void CVRXWinAppBase::OpenForwardedFile(const std::string& path)
{
    theTrace.Trace(1, "CVRXWinAppBase::OpenForwardedFile(%s): no document to open\n", path.c_str());
}

void CVRXWinAppBase::ParseCommandLineArgs()
{
    for (size_t i = 1; i < m_argv.size(); ++i)
        m_CmdInfo.ParseParam(m_argv[i]);
    theGlobalSharedMem.ClearArguments();
    for (size_t i = 0; i < m_argv.size(); ++i) {
        const std::string& arg = m_argv[i];
        theGlobalSharedMem.SetArgument(static_cast<int>(i), arg);
        theTrace.Trace(1, "cmdline para(%d) = %s\n", static_cast<int>(i), arg.c_str());
        if (i == 0 || m_AllowedStartTasks.empty())
            continue;
        if (i == 1)
            m_nStartTask = -1;
        if (m_nStartTask == -1 && arg.size() >= 3 && arg[0] == '/' && arg[1] == 'f') {
            int task = std::atoi(arg.c_str() + 2);
            if (task >= 0) {
                m_nStartTask = task;
                m_strStartTaskArg = arg;
            }
        }
    }
    if (m_CmdInfo.m_bRegServer || m_CmdInfo.m_bUnregServer)
        m_CmdInfo.m_bShowSplash = FALSE;
}

BOOL CVRXWinAppBase::InitBeforeToolkit()
{
    ReadStartArguments();
    m_bInstanceClaimed = TRUE;
    return ClaimInstance();
}

void CVRXWinAppBase::ReadStartArguments()
{
    if (m_bArgumentsRead)
        return;
    m_bArgumentsRead = TRUE;
    m_strAppPath = GetOwnImagePath();
    s_uActivationMessage = RegisterWindowMessage((GetProgramFileName() + "_activation_message").c_str());
    if (!m_bNoTraceDumpFile)
        InstallTraceDumpFile();
    ParseCommandLineArgs();
}

// This start's own argument 1: the shared block holds the newest start's.
bool CVRXWinAppBase::AsksOnlyToClose() const
{
    return m_argv.size() > 1 && IsClose(m_argv[1]);
}

BOOL CVRXWinAppBase::ClaimInstance()
{
    if (!EnforceSingleInstance())
        return FALSE;
    // A first start that only asks the running instance to close.
    return !AsksOnlyToClose();
}

BOOL CVRXWinAppBase::InitApplication()
{
    bool firstStart = !s_bInitDone;
    if (!firstStart) {
        theTrace.Trace(1, "CVRXWinAppBase::InitApplication(): enter(is init)\n");
    } else {
        // Common controls need no start on Linux. OLE's start is the UI
        // thread's apartment: the hosted audio controls are made there.
        if (!StartComApartment())
            return FALSE;
        if (m_bTabThemeFix)
            InstallTabControlBackgroundHook();
        SetThreadName("Primary");
        dshow::SetNotifyWindowPoster(&PostGraphEvent);
        CVRXWaitCursor::SetHook(&ShowBusyPointer);
        theTrace.Trace(1, "CVRXWinAppBase::InitApplication(): enter(not init)\n");
        ReadStartArguments();
    }
    if (!m_bInstanceClaimed) {
        m_bInstanceClaimed = TRUE;
        if (!ClaimInstance())
            return FALSE;
    }
    // What the jobs of a run that was killed left half-written goes.
    if (firstStart)
        CUnfinishedFile::RemoveLeftovers();
    if (!FixProfileRoot())
        return FALSE;
    if (firstStart)
        ReadTraceSettings();
    if (!StartDriveSearch())
        return FALSE;
    CreateDeviceChangeWindow();
    // Last, so that no start that ends here leaves a splash behind.
    if (firstStart)
        StartSplash();
    s_bInitDone = TRUE;
    theTrace.Trace(1, "CVRXWinAppBase::InitApplication(): exit\n");
    return TRUE;
}

BOOL CVRXWinAppBase::StartComApartment()
{
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        m_bComStarted = TRUE;
        return TRUE;
    }
    theTrace.Trace(0xFFFFFFFF, "CVRXWinAppBase::InitApplication(): OLE not started\n");
    AfxMessageBox(30219u, MB_OK | MB_ICONERROR);
    return FALSE;
}

BOOL CVRXWinAppBase::EnforceSingleInstance()
{
    if (m_nInstanceMessageId && m_nTitleStringId)
        return WaitForInstanceMutex();
    if (!s_uActivationMessage || !m_bHandOver)
        return TRUE;
    if (!m_AllowedStartTasks.empty() &&
        std::find(m_AllowedStartTasks.begin(), m_AllowedStartTasks.end(), m_nStartTask) == m_AllowedStartTasks.end() &&
        !CanStartInstance())
        return FALSE;
    std::string name = GetGlobalObjectName(" is running");
    if (!m_instanceMutex.Create(name)) {
        theTrace.Trace(0xFFFFFFFF, "CVRXWinAppBase::InitApplication(): single-instance lock '%s' not created\n",
                       name.c_str());
        std::fprintf(stderr, "%s: cannot create the single-instance lock; starting anyway\n",
                     GetProgramFileName().c_str());
        return TRUE;
    }
    if (m_instanceMutex.Wait(0) != WAIT_OBJECT_0)
        return HandOverToRunningInstance();
    // A first start that only asks for a close: none runs, and none is to
    // hand over to this one.
    if (AsksOnlyToClose()) {
        m_instanceMutex.Release();
        return TRUE;
    }
    if (!m_channel.Listen(name, [this] { OnHandOverArrived(); })) {
        const int error = errno;
        theTrace.Trace(0xFFFFFFFF, "CVRXWinAppBase::InitApplication(): hand-over channel not opened\n");
        std::fprintf(stderr, "%s: cannot open the hand-over channel in %s (%s): later starts cannot reach "
                     "this one, and only a termination signal ends it from outside\n",
                     GetProgramFileName().c_str(), GetUserRuntimeDir().c_str(), std::strerror(error));
    }
    return TRUE;
}

BOOL CVRXWinAppBase::WaitForInstanceMutex()
{
    std::string name = GetGlobalObjectName(" is running");
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (m_instanceMutex.Create(name) && m_instanceMutex.Wait(0) == WAIT_OBJECT_0)
            return TRUE;
        Sleep(1000);
    }
    std::string text = FormatInsert(LoadModuleString(m_nInstanceMessageId), {LoadModuleString(m_nTitleStringId)});
    theTrace.Trace(0xFFFFFFFF, "%s\n", text.c_str());
    if (!m_CmdInfo.m_bRunEmbedded && !m_CmdInfo.m_bRunAutomated)
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return FALSE;
}

// The running instance has a working folder of its own: files and folders
// named relative to this one go over as absolute paths.
std::vector<std::string> CVRXWinAppBase::ArgumentsForHandOver() const
{
    std::vector<std::string> args = m_argv;
    for (size_t i = 1; i < args.size(); ++i) {
        std::error_code ec;
        std::filesystem::path path(args[i]);
        if (path.is_relative() && !IsClose(args[i]) && std::filesystem::exists(path, ec))
            args[i] = std::filesystem::absolute(path, ec).lexically_normal().string();
    }
    return args;
}

BOOL CVRXWinAppBase::HandOverToRunningInstance()
{
    using Outcome = CSingleInstanceChannel::Outcome;
    const Outcome outcome = CSingleInstanceChannel::SendAndWait(GetGlobalObjectName(" is running"),
                                                                ArgumentsForHandOver(), kHandOverMs, kHandOverAnswerMs);
    if (outcome == Outcome::Acted)
        return FALSE;
    const char* what = outcome == Outcome::NotTaken   ? "did not take the command line"
                       : outcome == Outcome::Refused ? "refused the command line"
                                                     : "did not say in time whether it acted on the command line";
    theTrace.Trace(0xFFFFFFFF, "CVRXWinAppBase::InitApplication(): running instance %s\n", what);
    std::fprintf(stderr, "%s: the running instance %s\n", GetProgramFileName().c_str(), what);
    m_nInitExitCode = 1;
    return FALSE;
}

BOOL CVRXWinAppBase::FixProfileRoot()
{
    std::string company = LoadModuleString(m_nCompanyStringId);
    std::string product = LoadModuleString(m_nProductStringId);
    if (!company.empty())
        m_strCompany = company;
    if (!product.empty())
        m_strProduct = product;
    if (m_strCompany.empty() || m_strProduct.empty()) {
        theTrace.Trace(1, "CVRXWinAppBase::InitApplication(): registry path not init ('%s' '%s')\n",
                       m_strCompany.c_str(), m_strProduct.c_str());
        return FALSE;
    }
    if (!s_bInitDone)
        DecidePerUserData();
    m_pszRegistryKey = m_strCompany;
    m_pszProfileName = m_strProduct;
    SetProfileRoot(m_strCompany, m_strProduct);
    theTrace.Trace(1, "CVRXWinAppBase::InitApplication(): RegKey:'%s' Profile:'%s'\n", m_pszRegistryKey.c_str(),
                   m_pszProfileName.c_str());
    return TRUE;
}

BOOL CVRXWinAppBase::StartDriveSearch()
{
    IVRXDriveList* drives = m_bUseDriveList ? GetDriveList() : nullptr;
    if (!m_bFindDevicesAtStart || !drives)
        return TRUE;
    HRESULT hr = m_FindDevicesTaskManager.AddTask(drives->CreateSearchTask(), 100, "", "");
    if (FAILED(hr)) {
        ReportError(theTrace, ".\\VRXWinApp.cpp", 601, hr);
        return FALSE;
    }
    hr = m_FindDevicesTaskManager.Start();
    if (FAILED(hr)) {
        ReportError(theTrace, ".\\VRXWinApp.cpp", 602, hr);
        return FALSE;
    }
    return TRUE;
}

// A hidden window in the original; here the handler follows udev itself.
void CVRXWinAppBase::CreateDeviceChangeWindow()
{
    m_DeviceChangeHandler.Create();
    if (IVRXDriveList* drives = m_bUseDriveList ? GetDriveList() : nullptr)
        m_driveListDeviceChanges = m_DeviceChangeHandler.AddObserver(*drives);
}

void CVRXWinAppBase::DecidePerUserData()
{
    CVRXRegistry::Init(m_strCompany.c_str(), m_strProduct.c_str());
    DWORD userMode = 0;
    CVRXRegistry::GetMachineEntry("", "UserMode", &userMode);
    if (userMode > 0)
        m_bPerUserData = FALSE;
    CVRXRegistry::TestMachineAccess(m_bMachineAccess, m_bPerUserData);
    if (!CanWriteFolder(GetAppFolder()))
        m_bPerUserData = TRUE;
    CVRXFontTool::InitDefaultFont(m_DefaultFont);
}

void CVRXWinAppBase::StartSplash()
{
    m_bSplashAllowed = m_nSplashBitmapId && m_CmdInfo.m_bShowSplash && GetProfileInt("Settings", "Splash", 1) != 0;
    if (m_bSplashAllowed)
        MakeSplash();
}

void CVRXWinAppBase::MakeSplash()
{
    m_pSplash = std::make_unique<CVRXSplashWnd>();
    m_pSplash->CreateSplash();
}

void CVRXWinAppBase::ShowSplash()
{
    // A box of the start (the first start's question) closed it: the rest
    // of the start shows it all the same.
    if (!m_pSplash && m_bSplashAllowed)
        MakeSplash();
    if (!m_pSplash || !m_pSplash->IsWindow())
        return;
    m_pSplash->ShowWindow(SW_SHOW);
    m_pSplash->UpdateWindow();
    // No loop runs yet: the toolkit maps and paints it only here, before
    // start-up blocks in making the main window.
    const ULONGLONG end = GetTickCount64() + kSplashPaintMs;
    while (!m_pSplash->HasPainted() && GetTickCount64() < end) {
        ui::YieldToToolkit(20);
        Sleep(5);
    }
}

void CVRXWinAppBase::CloseSplash()
{
    if (!m_nSplashBitmapId || !m_pSplash)
        return;
    std::unique_ptr<CSplashWnd> splash = std::move(m_pSplash);
    splash->Close();
}

void CVRXWinAppBase::OnHandOverArrived()
{
    // Taken at once, also while the opening of a file handed over before
    // runs a box: no start waits for a box, and no close is left behind.
    TakeHandOvers();
    MSG msg{};
    msg.message = s_uActivationMessage;
    // While a hand-over runs, its loop takes this one too.
    PreTranslateMessage(&msg);
}

BOOL CVRXWinAppBase::PreTranslateMessage(MSG* msg)
{
    if (!m_bAcceptMessages)
        return TRUE;
    if (!msg)
        return FALSE;
    if (msg->message == s_uActivationMessage && s_uActivationMessage && !s_bInActivation) {
        DWORD now = GetActivationTick();
        BOOL raise = now - s_dwLastActivationTick > 1000;
        s_dwLastActivationTick = now;
        OnActivationMessage(raise);
        return TRUE;
    }
    if (m_pModalDialog && msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_RESTORE) {
        ShowWindow(HandleOf(m_pMainWnd), SW_RESTORE);
        ShowWindow(HandleOf(m_pModalDialog), SW_RESTORE);
        return FALSE;
    }
    // F5 makes the drive list rescan, as a device-node change would.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5 && m_bFindDevicesAtStart)
        ui::Post([this] { m_DeviceChangeHandler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0); });
    return FALSE;
}

void CVRXWinAppBase::OnActivationMessage(BOOL raise)
{
    if (s_bInActivation)
        return;
    s_bInActivation = TRUE;
    struct Leave {
        ~Leave() { s_bInActivation = FALSE; } // also when a file's opening throws
    } leave;
    // A close raises no window that is about to go.
    if (std::exchange(m_bRaiseWanted, FALSE) && raise)
        ActivateMainWindow();
    OpenPendingFiles();
}

void CVRXWinAppBase::TakeHandOvers()
{
    CSingleInstanceChannel::Request request;
    while (m_channel.Take(request)) {
        std::string arg1 = request.args.size() > 1 ? request.args[1] : std::string();
        if (IsClose(arg1)) {
            TakeClose(std::move(request));
            continue;
        }
        // The start learns at once that its command line was taken; the
        // file opens once nothing modal runs.
        m_pendingOpens.push_back(std::move(arg1));
        m_bRaiseWanted = TRUE;
        request.Answer(true);
    }
}

void CVRXWinAppBase::TakeClose(CSingleInstanceChannel::Request request)
{
    // The question before the close is the user's at the window: a close
    // from another start is refused rather than left waiting for it.
    if (AsksBeforeClosing() && !m_bTerminating) {
        request.Answer(false);
        return;
    }
    // Answered once the program ends or refuses to.
    m_closeRequests.push_back(std::move(request));
    RequestClose();
}

bool CVRXWinAppBase::IsAtRest() const
{
    return ui::IsInMainLoopAtRest() && ui::ModalDialogDepth() == 0;
}

// Files are opened only where nothing modal runs: not behind a box, not
// into a window that is still being made. A program that is closing opens
// none.
void CVRXWinAppBase::OpenPendingFiles()
{
    while (!m_pendingOpens.empty() && !m_bCloseRequested && IsAtRest()) {
        const std::string path = std::move(m_pendingOpens.front());
        m_pendingOpens.pop_front();
        if (!path.empty())
            OpenForwardedFile(path);
    }
}

BOOL CVRXWinAppBase::PutOffCloseInNestedLoop()
{
    if (!ui::IsInNestedLoop() || RefusesToClose())
        return FALSE;
    RequestClose();
    return TRUE;
}

void CVRXWinAppBase::RefuseClose()
{
    if (m_bTerminating)
        return;
    m_bCloseRequested = FALSE;
    m_bClosePending = FALSE;
    ui::RefuseModalDialogs(false);
    for (CSingleInstanceChannel::Request& request : m_closeRequests)
        request.Answer(false);
    m_closeRequests.clear();
}

// The program ends: the closes asked for are done; a file handed over
// after the close was asked for is not opened, and one not yet taken is
// refused.
void CVRXWinAppBase::AnswerHandOversAtExit()
{
    for (CSingleInstanceChannel::Request& request : m_closeRequests)
        request.Answer(true);
    m_closeRequests.clear();
    m_pendingOpens.clear();
    CSingleInstanceChannel::Request request;
    while (m_channel.Take(request))
        request.Answer(request.args.size() > 1 && IsClose(request.args[1]));
}

void CVRXWinAppBase::Terminate()
{
    m_bTerminating = TRUE;
    m_endingDeadline.Start(kEndingDeadlineMs);
    CancelJobs();
    RequestClose();
}

void CVRXWinAppBase::RequestClose()
{
    m_bCloseRequested = TRUE;
    m_bClosePending = TRUE;
    ui::RefuseModalDialogs(true);
    EndModalDialogs();
}

// The toolkit's windows that are not the program's are asked to close (the
// copy engine's cancels its procedure). A chooser of the toolkit's is the
// innermost dialog where it runs; the program's own dialogs end after it, at
// the next idle round.
void CVRXWinAppBase::EndModalDialogs()
{
    ui::CloseToolkitWindows();
    if (!ui::CancelToolkitDialog())
        ui::CancelModalDialogsAbove(0);
}

// The main window is closed from the application's own loop once the
// boxes have ended and the start is over: code that opened a box or pumps
// messages still uses the windows it runs in. No box begins meanwhile. A
// program that refuses to close says so wherever it is, in a box of its
// own; one that ends by a signal waits for its cancelled jobs to be over
// and opens no box at all. True while the close still waits.
BOOL CVRXWinAppBase::DeliverPendingClose()
{
    if (!m_bClosePending)
        return FALSE;
    HWND main = HandleOf(m_pMainWnd);
    const bool closes = m_bTerminating ? IsAtRest() && !RefusesToClose() : IsAtRest() || RefusesToClose();
    if (!main || !closes) {
        EndModalDialogs();
        return TRUE;
    }
    m_bClosePending = FALSE;
    // A signal's jobs are at rest: the program ends as a close does.
    if (m_bTerminating)
        m_endingDeadline.Cancel();
    else
        ui::RefuseModalDialogs(false);
    ::SendMessage(main, WM_CLOSE, 0, 0);
    return FALSE;
}

BOOL CVRXWinAppBase::OnIdle(LONG count)
{
    // A close that waits looks again a little later rather than keeping
    // the loop busy while a dialog is up or a job comes to rest.
    if (DeliverPendingClose())
        ui::IdleAgainAfter(kCloseWaitMs);
    if (!s_bInActivation)
        OpenPendingFiles();
    return CWinApp::OnIdle(count);
}

int CVRXWinAppBase::ExitInstance()
{
    CloseSplash();
    if (m_bUseDriveList && GetDriveList()) {
        m_FindDevicesTaskManager.Cancel();
        m_driveListDeviceChanges.Cancel();
    }
    if (!m_bNoTraceDumpFile)
        RemoveTraceDumpFile();
    AnswerHandOversAtExit();
    ui::RefuseModalDialogs(false);
    m_channel.Close();
    m_DeviceChangeHandler.Destroy();
    if (m_bComStarted) {
        CoUninitialize();
        m_bComStarted = FALSE;
    }
    return 0;
}

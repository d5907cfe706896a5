/*
 * Builds the main window and carries it from creation to close. Create makes the frame,
 * OnCreateClient fills it with splitter and task pane, opens the start task and adds the tray
 * icon, and after that the saved placement is restored. OnWndMsg hands messages to the handlers
 * here: tray clicks arrive as WM_TRAY_CALLBACK, and menu choices come back as WM_COMMAND. OnClose
 * may refuse; when it goes ahead it saves, stops the radio and destroys the window, and WM_DESTROY
 * then removes the icon.
 */
#include "app/MainFrame.h"

#include "app/Aurivo.h"
#include "app/AurivoStrings.h"
#include "app/IRadioForm.h"
#include "app/RivoFormView.h"
#include "app/SettingsSaveNotice.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SysColors.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXWindowPlacement.h"
#include "vrx/VRXWndTools.h"
#include "vrx/VrxMessageBox.h"

#include <algorithm>

namespace {

// Delay between a left click on the tray icon and the recording toggle that WM_TIMER carries out.
constexpr UINT kTrayClickMs = 500;
// The profile section of the window's size and place, kept from one run
// to the next.
constexpr const char* kPlacementSection = "PosMainFrame";

std::string TrayMenuText(UINT command)
{
    switch (command) {
    case ID_TRAY_RECORD:
        return "Grabar este título";
    case ID_TRAY_STOP_RECORD:
        return "Parar grabación";
    case ID_TRAY_RESTORE:
        return "Restaurar";
    case ID_TRAY_HELP:
        return "Ayuda";
    case ID_TRAY_EXIT:
        return "Salir";
    }
    // A separator (command 0) ends up here and gets an empty text.
    return std::string();
}

} // namespace

// The order is the order on screen, and ShowTrayMenu maps the chosen position back through this
// list. State 1 with a help file gives record, separator, restore, help, exit; any state but 1 and
// 2 starts with the separator.
std::vector<UINT> TrayMenuCommands(int radioState, bool hasHelpFile)
{
    std::vector<UINT> commands;
    if (radioState == 1)
        commands.push_back(ID_TRAY_RECORD);
    if (radioState == 2)
        commands.push_back(ID_TRAY_STOP_RECORD);
    commands.push_back(0);
    commands.push_back(ID_TRAY_RESTORE);
    if (hasHelpFile)
        commands.push_back(ID_TRAY_HELP);
    commands.push_back(ID_TRAY_EXIT);
    return commands;
}

CMainFrame::CMainFrame()
{
    if (CAurivoApp* app = GetAurivoApp()) {
        // Only the flags are set here; OnCreateClient fills in the window, message and tip before
        // the icon is added.
        app->m_nid = NOTIFYICONDATA{};
        app->m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    }
}

CMainFrame::~CMainFrame()
{
    // Destroyed here, while this class's OnWndMsg can still be reached, so that WM_DESTROY removes
    // the tray icon. In a base destructor the override would no longer be called.
    if (IsWindow())
        DestroyWindow();
}

SIZE CMainFrame::MinimumSize(int dpiX, int dpiY)
{
    // The 800 by 600 size is for 96 dpi and grows in proportion: at 120 dpi it is 1000 by 750.
    // Multiplying first keeps the integer division from losing the fraction.
    return SIZE{800 * dpiX / 96, 600 * dpiY / 96};
}

int CMainFrame::StartTask()
{
    // The profile holds the task number plus one, with 0 for the last view. So 1 gives task 0,
    // while 0 gives -1 and the last used task is read instead. A number past the task table falls
    // back to TASK_GENERAL.
    int task = static_cast<int>(GetProfileInt("", "StartWithProjectType", 0)) - 1;
    if (task == -1)
        task = static_cast<int>(GetProfileInt("", "LastProjectType", 20));
    return task >= kTaskCount ? TASK_GENERAL : task;
}

BOOL CMainFrame::Create(const std::string& title)
{
    // Opens at its minimum size in the middle of the work area.
    const SIZE size = MinimumSize(GetScreenDpi(LOGPIXELSX), GetScreenDpi(LOGPIXELSY));
    RECT area{0, 0, size.cx, size.cy};
    GetWorkArea(&area);
    // A work area 1920 wide and a window 800 wide leave an offset of 560. When the area is smaller
    // than the window the offset stops at 0, which keeps the top left corner inside the area.
    const int x = area.left + std::max<int>((RectWidth(area) - size.cx) / 2, 0);
    const int y = area.top + std::max<int>((RectHeight(area) - size.cy) / 2, 0);
    if (!CreateEx(0, "AurivoMainFrame", title.c_str(), WS_POPUP | WS_OVERLAPPEDWINDOW,
                  RECT{x, y, x + size.cx, y + size.cy}, nullptr, 0))
        return FALSE;
    if (!OnCreateClient())
        return FALSE;
    // Restored last, so a stored placement replaces the centred one when the client already
    // exists.
    CVRXWindowPlacement placement;
    placement.Restore(m_hWnd, kPlacementSection);
    return TRUE;
}

BOOL CMainFrame::OnCreateClient()
{
    CAurivoApp* app = GetAurivoApp();
    if (app) {
        app->m_nid.hWnd = m_hWnd;
        app->m_nid.uCallbackMessage = WM_TRAY_CALLBACK;
        app->SetTrayIcon(FALSE);
        // A title longer than the tip's buffer is cut, and the text still ends in a null.
        std::snprintf(app->m_nid.szTip, sizeof app->m_nid.szTip, "%s", app->GetAppTitle().c_str());
    }
    m_pSplitter = std::make_unique<CVRXSplitterWnd>(TRUE, TRUE, 0, TRUE, FALSE);
    // The splitter calls the first function to make its pane. Both returns name the same pointer
    // type because a lambda's return type must be deduced alike from each; an empty pointer means
    // that the view could not be created.
    m_pSplitter->CreateSplit(
        this,
        [this](CWnd* parent, UINT id, const RECT& rect) {
            auto view = std::make_unique<CTasksPaneView>(this, m_pSplitter.get());
            if (!view->CreateEx(0, "TasksPaneView", "", WS_CHILD | WS_VISIBLE, rect, parent, id))
                return std::unique_ptr<CWnd>();
            return std::unique_ptr<CWnd>(std::move(view));
        },
        {}, TRUE, AFX_IDW_PANE_FIRST);
    // A borrowed pointer: the view was handed over in a unique_ptr, so the frame must not delete
    // it. It is null when the pane could not be made, and the steps on it are then skipped.
    m_pTasksPaneView = dynamic_cast<CTasksPaneView*>(m_pSplitter->GetFirstPane());
    if (m_pTasksPaneView)
        m_pTasksPaneView->BuildTaskPane();
    // The forced start task of a start-task switch locks the bar; this
    // program gives none.
    if (m_pTasksPaneView)
        m_pTasksPaneView->SwitchToTask(StartTask());
    m_pSplitter->LoadPaneSizes(-1);
    RECT client;
    GetClientRect(&client);
    m_pSplitter->MoveWindow(client);
    // The icon comes last, when its data is complete and a click finds the task pane and forms in
    // place.
    if (app)
        Shell_NotifyIcon(NIM_ADD, &app->m_nid);
    return TRUE;
}

void CMainFrame::SetActiveView(CWnd* view)
{
    // Naming the current view again does nothing, so a form does not save and reload for it.
    if (view == m_pActiveView)
        return;
    CWnd* const deactivated = m_pActiveView;
    // The old form is told first, while it is still the active view. Forms such as
    // CManageViewsForm store their settings at this point, so the new form already reads the
    // stored values when it is activated.
    if (auto* old = dynamic_cast<CRivoFormView*>(deactivated))
        old->OnActivateView(FALSE, view, deactivated);
    m_pActiveView = view;
    if (auto* form = dynamic_cast<CRivoFormView*>(view))
        form->OnActivateView(TRUE, view, deactivated);
}

int CMainFrame::AskUser(const std::string& text, UINT type, int messageId)
{
    return VrxDoMessageBox(text, type, messageId);
}

void CMainFrame::ToggleRadioRecording()
{
    CAurivoApp* app = GetAurivoApp();
    // The radio task is brought up first, and only then is the form looked up.
    if (app)
        app->SwitchToTask(TASK_RADIO);
    if (CIRadioForm* radio = CIRadioForm::GetInstance())
        radio->ToggleRecording();
}

void CMainFrame::OnTrayCallback(LPARAM mouse)
{
    switch (static_cast<UINT>(mouse)) {
    case WM_LBUTTONUP:
        // A click does not toggle recording itself; it restarts the timer, and the toggle follows
        // when WM_TIMER arrives.
        KillTimer(ID_TRAY_TIMER);
        SetTimer(ID_TRAY_TIMER, kTrayClickMs);
        break;
    case WM_LBUTTONDBLCLK:
        KillTimer(ID_TRAY_TIMER);
        if (CVRXWinAppBase* app = GetVRXApp())
            app->ActivateMainWindow();
        break;
    case WM_RBUTTONUP:
        ShowTrayMenu();
        break;
    case WM_RBUTTONDBLCLK:
        KillTimer(ID_TRAY_TIMER);
        // The button-up that ends the double click would ask for the menu; the flag makes
        // ShowTrayMenu pass over one such request.
        m_bSkipTrayMenu = TRUE;
        ToggleRadioRecording();
        break;
    }
}

void CMainFrame::ShowTrayMenu()
{
    if (m_bSkipTrayMenu) {
        m_bSkipTrayMenu = FALSE;
        return;
    }
    CAurivoApp* app = GetAurivoApp();
    const std::vector<UINT> commands = TrayMenuCommands(app ? app->m_nRadioState : 0, app && HasHelpFile(*app));
    std::vector<std::string> items;
    for (UINT command : commands)
        items.push_back(TrayMenuText(command));
    POINT at{0, 0};
    GetCursorPos(&at);
    // Windows closes a tray menu on a click elsewhere only if its owner is the foreground window.
    SetForegroundWindow(m_hWnd);
    const UINT chosen = TrackPopupMenuItems(m_hWnd, items, at);
    // The choice counts from 1, and 0 means nothing was chosen. In the list record, separator,
    // restore, a choice of 3 reads index 2 and sends ID_TRAY_RESTORE; a separator's 0 is never
    // sent.
    if (chosen >= 1 && chosen <= commands.size() && commands[chosen - 1])
        SendMessage(WM_COMMAND, commands[chosen - 1], 0);
}

void CMainFrame::OnClose()
{
    CAurivoApp* app = GetAurivoApp();
    // Tested before everything else, so a close that is put off shows no box and changes nothing.
    if (app && app->PutOffCloseInNestedLoop())
        return;
    // A termination signal has cancelled the jobs already and asks nobody.
    const bool terminating = app && app->IsTerminating();
    if (app && app->RefusesToClose() && !terminating) {
        // A start that asked for the close learns before the box waits.
        app->RefuseClose();
        AskUser(LoadStringResource(IDS_FINISH_CURRENT_JOB), MB_OK, IDS_FINISH_CURRENT_JOB);
        return;
    }
    // Asked only when no job has refused the close; answering no is reported through RefuseClose
    // as well.
    if (!m_strCloseConfirmation.empty() && !terminating &&
        AskUser(m_strCloseConfirmation, MB_YESNO | MB_ICONINFORMATION, 0) == IDNO) {
        if (app)
            app->RefuseClose();
        return;
    }
    // From here on nothing calls the close off. The placement is read from the window, so it has
    // to be saved before DestroyWindow.
    if (app)
        app->m_bAcceptMessages = FALSE;
    SavePlacement();
    // A full disk that refused the settings so far is told while the
    // window is still there.
    TellOfUnsavedSettings();
    if (CIRadioForm* radio = CIRadioForm::GetInstance())
        radio->OnStop();
    if (m_pTasksPaneView && m_pTasksPaneView->GetVisualization())
        m_pTasksPaneView->GetVisualization()->Close();
    DestroyWindow();
}

void CMainFrame::SavePlacement() const
{
    CVRXWindowPlacement placement;
    placement.Read(m_hWnd);
    // Closed minimised or from the tray, it opens as a window next time.
    if (placement.showCmd != static_cast<UINT>(SW_SHOWMAXIMIZED))
        placement.showCmd = SW_SHOWNORMAL;
    placement.Save(kPlacementSection);
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    const SIZE minimum = MinimumSize(GetScreenDpi(LOGPIXELSX), GetScreenDpi(LOGPIXELSY));
    info->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
    MaximizeToWorkArea(info);
}

BOOL CMainFrame::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        case ID_TRAY_RESTORE:
            if (CVRXWinAppBase* app = GetVRXApp())
                app->ActivateMainWindow();
            break;
        case ID_TRAY_HELP:
            if (CVRXWinAppBase* app = GetVRXApp())
                app->OnHelp();
            break;
        case ID_TRAY_EXIT:
            // Posted, so that the menu's SendMessage returns before the window begins to close.
            PostMessage(WM_CLOSE);
            break;
        case ID_TRAY_RECORD:
        case ID_TRAY_STOP_RECORD:
            ToggleRadioRecording();
            break;
        default:
            return CWnd::OnWndMsg(message, wParam, lParam, result);
        }
        *result = 0;
        return TRUE;
    case WM_TIMER:
        // Other timers go on to the base class.
        if (wParam != ID_TRAY_TIMER)
            break;
        KillTimer(ID_TRAY_TIMER);
        // The timer was killed just before, so one click toggles once.
        ToggleRadioRecording();
        *result = 0;
        return TRUE;
    case WM_TRAY_CALLBACK: {
        const UINT mouse = static_cast<UINT>(lParam);
        OnTrayCallback(lParam);
        *result = mouse == WM_LBUTTONUP || mouse == WM_LBUTTONDBLCLK || mouse == WM_RBUTTONUP ||
                  mouse == WM_RBUTTONDBLCLK;
        return TRUE;
    }
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        *result = 0;
        return TRUE;
    case WM_CLOSE:
        // The base class does not see WM_CLOSE; the window goes away only if OnClose gets as far
        // as DestroyWindow.
        OnClose();
        *result = 0;
        return TRUE;
    // WM_SIZE can arrive while the frame is still being created, before there is a splitter, hence
    // the test. Returning FALSE leaves the message open to further handling.
    case WM_SIZE:
        // Minimised, only the tray icon shows, where the desktop has one.
        if (wParam == SIZE_MINIMIZED) {
            if (ui::IsNotificationAreaAvailable())
                ShowWindow(SW_HIDE);
        } else if (m_pSplitter && m_pSplitter->IsWindow()) {
            m_pSplitter->MoveWindow(0, 0, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        }
        return FALSE;
    // Reported as erased without painting, since the splitter fills the client area and erasing
    // first would only flicker.
    case WM_ERASEBKGND:
        *result = 1;
        return TRUE;
    case WM_DESTROY:
        if (CAurivoApp* app = GetAurivoApp()) {
            app->m_nid.uID = 0;
            Shell_NotifyIcon(NIM_DELETE, &app->m_nid);
        }
        return FALSE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

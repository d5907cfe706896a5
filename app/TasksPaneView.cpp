/*
 * Runs the task pane: it lists the tasks by group, shows the form of the chosen task in the
 * splitter's second pane, and starts the tasks that have no form. BuildTaskPane fills m_groups
 * from the task table and creates the forms; RefreshTaskPane then copies the tasks that are not
 * hidden into the visible pane. Commands arrive in OnWndMsg, go to OnCommand and end in a program
 * start, a hook, a dialog or SwitchToTask. SwitchToTask also remembers the task before, which
 * GoBack uses. OnSize shares the height between the pane and the visualisation below it.
 */
#include "app/TasksPaneView.h"

#include "app/Aurivo.h"
#include "app/AurivoAbout.h"
#include "app/IRadioForm.h"
#include "app/MainFrame.h"
#include "app/ShellHooks.h"
#include "app/StationDirectory.h"
#include "app/TaskForms.h"
#include "platform/ui/Resources.h"
#include "platform/win/Profile.h"
#include "platform/win/ShellOpen.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXVisualManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

CTasksPaneView* g_tasksPaneView = nullptr;

constexpr UINT kPaneId = 0xE000;
constexpr UINT kVisuId = 111;
constexpr int kClosedVisuHeight = 100;
constexpr int kClosedVisuShown = 20;

std::string ProgramFolder()
{
    CVRXWinAppBase* app = GetVRXApp();
    return app ? app->GetAppFolder() : std::string();
}

std::string Trim(std::string text)
{
    // The unsigned char parameter matters: isspace is undefined for negative values, which bytes
    // of UTF-8 text can be as plain char.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    // base() of the reverse iterator points just behind the last character that is not blank. Text
    // of blanks alone is already empty by now, and this erases nothing.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    return text;
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The one "Player/*play" of the program folder; empty for none or several.
std::string PlayerInProgramFolder()
{
    std::error_code ec;
    std::string found;
    int matches = 0;
    // With the error code passed in, a missing Player folder gives an empty range and not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder() + "/Player", ec)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first, because size() - 4 would wrap round for shorter names.
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, "play") == 0 && entry.is_regular_file(ec)) {
            found = entry.path().string();
            ++matches;
        }
    }
    // Two or more candidates give an empty result, so OpenPlayer turns to the registered audio-CD
    // player instead of picking one by chance.
    return matches == 1 ? found : std::string();
}

// The program of the audio-CD play command: the quoted part, else the text
// up to the first "%".
std::string ProgramOfCommand(std::string command)
{
    // Erasing the first quote moves the text up, so the search for the second starts at the same
    // position: "/opt/a/play" %1 becomes /opt/a/play" %1 and is then cut to /opt/a/play.
    if (std::size_t quote = command.find('"'); quote != std::string::npos) {
        command.erase(quote, 1);
        if (std::size_t end = command.find('"', quote); end != std::string::npos)
            command.resize(end);
    }
    // Handles commands without quotes: /usr/bin/play %1 is cut before the "%", and Trim takes off
    // the blank left at the end.
    if (std::size_t percent = command.find('%'); percent != std::string::npos)
        command.resize(percent);
    return Trim(command);
}

void StartPlayerOfClassesRoot()
{
    std::string command;
    CVRXRegistry::GetEntry(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command", "", &command);
    if (command.empty())
        return;
    std::string program = ProgramOfCommand(command);
    // Taken before the fallback may replace the program, so StartProgram gets the registered
    // command's folder in either case.
    const std::string folder = FolderOf(program);
    std::string stem = std::filesystem::path(program).stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
    // A registered program that does not exist, or one named "dummy" in upper or lower case, leads
    // to the wmplayer.exe entry.
    if (!std::filesystem::exists(program) || stem == "dummy") {
        std::string fallback;
        CVRXRegistry::GetEntry(HKEY_CLASSES_ROOT, "Applications\\wmplayer.exe\\shell\\open\\command", "", &fallback);
        program = FolderOf(Trim(fallback)) + "/wmplayer.exe";
    }
    StartProgram(program, folder);
}

} // namespace

// Splits the client area between the pane and the visualisation. For 200 by 600 an open one is 200
// * 3 / 4 = 150 high, which leaves the pane 450 and puts the visualisation at 450 to 600. A closed
// one (type -1) leaves the pane 580 and lies at 580 to 680, so its top 20 show and the rest falls
// below the edge. When it is switched off or in full screen the pane takes the full height.
TasksPaneLayout ComputeTasksPaneLayout(int cx, int cy, bool showVisu, int visuType, bool fullScreen)
{
    TasksPaneLayout layout;
    if (!showVisu || fullScreen) {
        layout.paneHeight = cy;
        return layout;
    }
    const bool closed = visuType == -1;
    const int height = closed ? kClosedVisuHeight : cx * 3 / 4;
    // The pane never gets a negative height.
    layout.paneHeight = std::max(cy - (closed ? kClosedVisuShown : height), 0);
    layout.visu = RECT{0, layout.paneHeight, cx, layout.paneHeight + height};
    return layout;
}

CTasksPaneView::CTasksPaneView(CMainFrame* frame, CVRXSplitterWnd* splitter)
    : m_pFrame(frame), m_pSplitter(splitter)
{
    g_tasksPaneView = this;
}

CTasksPaneView::~CTasksPaneView()
{
    // Compares first, so that destroying an older view does not clear the entry of a newer one.
    if (g_tasksPaneView == this)
        g_tasksPaneView = nullptr;
}

CTasksPaneView* CTasksPaneView::GetInstance()
{
    return g_tasksPaneView;
}

void CTasksPaneView::BuildTaskPane()
{
    RECT client;
    GetClientRect(&client);
    m_pane.Create(WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, client.right, client.bottom}, this, kPaneId);
    ImageResource icons;
    if (FindImageResource(IDB_TASK_ICONS, RT_PNG_NAME, icons) && icons.generator)
        m_pane.SetIcons(icons.generator(), 16, 0xFF00FF);
    // Needs both the setting and a module that filled in the hook; the hook may still return null,
    // and the pane then works without a visualisation.
    if (m_bShowVisualization && GetShellHooks().makeVisualization) {
        m_pVisu = GetShellHooks().makeVisualization();
        if (m_pVisu)
            m_pVisu->Create(this, RECT{0, 0, 10, 10}, kVisuId, [this] { return VisualizationSourceCallback(); });
    }
    // Checked once, while the pane is built: without Etikora.exe the label editor gets no entry at
    // all, whereas a hidden task keeps one.
    const bool labelEditor = std::filesystem::exists(ProgramFolder() + "/Etikora.exe");
    for (int group = 0; group < 4; ++group)
        for (int task : TaskGroupOrder(group))
            if (task != TASK_LABEL_EDITOR || labelEditor)
                AddTask(group, task);
    RefreshTaskPane();
}

// Returns 0 when the task was added, 1 when it has no row or no caption, and E_FAIL when the group
// already holds it. The group is made with its first task, so groups stand in the order of their
// first additions.
int CTasksPaneView::AddTask(int group, int task)
{
    const TaskInfo* info = FindTaskInfo(task);
    if (!info || !info->caption)
        return 1;
    auto it = std::find_if(m_groups.begin(), m_groups.end(), [group](const TaskPaneGroup& g) { return g.group == group; });
    if (it == m_groups.end()) {
        m_groups.push_back(TaskPaneGroup{LoadStringResource(TaskGroupCaption(group)), group, -1, {}});
        it = m_groups.end() - 1;
    }
    if (std::any_of(it->entries.begin(), it->entries.end(), [task](const TaskPaneEntry& e) { return e.task == task; }))
        return E_FAIL;
    TaskPaneEntry entry{LoadStringResource(info->caption), task, info->caption, -1, task, -1};
    if (info->hasForm && m_pSplitter) {
        // Set around AddView because the CRivoFormView constructor copies this index; a form made
        // outside the two calls would take -1 as its task.
        SetTaskBeingCreated(task);
        theTrace.Trace(1, "adding view %d\n", task);
        entry.viewIndex = m_pSplitter->AddView(1, [task](CWnd* parent, UINT id, const RECT& rect) {
            std::unique_ptr<CRivoFormView> form = MakeTaskForm(task);
            // A task without a factory, or a form whose window cannot be created, yields a null
            // view; a form object already made is destroyed on return.
            if (!form || !form->Create(parent, id))
                return std::unique_ptr<CWnd>();
            form->MoveWindow(rect);
            return std::unique_ptr<CWnd>(std::move(form));
        });
        theTrace.Trace(1, "adding view %d done\n", task);
        SetTaskBeingCreated(-1);
    }
    it->entries.push_back(entry);
    return 0;
}

// Help is hidden when there is no application object or no help file, whatever the profile says.
// Otherwise just the value 1 hides a task: a missing value reads as 0, and 2 would show it.
BOOL CTasksPaneView::IsTaskHidden(int task)
{
    const TaskInfo* info = FindTaskInfo(task);
    if (!info)
        return FALSE;
    if (task == TASK_HELP) {
        CVRXWinAppBase* app = GetVRXApp();
        if (!app || (!HasHelpFile(*app)))
            return TRUE;
    }
    return GetProfileInt("", info->hideKey, 0) == 1;
}

void CTasksPaneView::SetTaskHidden(int task, BOOL hidden)
{
    if (const TaskInfo* info = FindTaskInfo(task))
        WriteProfileInt("", info->hideKey, hidden ? 1 : 0);
}

// Rebuilds the visible pane from m_groups and stores the new positions, which differ from those in
// m_groups as soon as a task is hidden. The selection is cleared and not restored here; the next
// SwitchToTask frames a task again.
void CTasksPaneView::RefreshTaskPane()
{
    ShowWindow(SW_HIDE);
    m_pane.SelectTask(-1, -1, BDR_SUNKENOUTER);
    m_pane.RemoveAllGroups();
    for (TaskPaneGroup& group : m_groups) {
        group.paneGroup = -1;
        for (TaskPaneEntry& entry : group.entries) {
            // Stays -1 for a hidden task, which tells SwitchToTask that there is nothing to frame.
            entry.paneTask = -1;
            if (IsTaskHidden(entry.task))
                continue;
            // Added with the first visible task, so a group whose tasks are all hidden leaves no
            // empty caption.
            if (group.paneGroup < 0)
                group.paneGroup = m_pane.AddGroup(group.caption);
            entry.paneTask = m_pane.AddTask(group.paneGroup, entry.caption, entry.icon, entry.command);
        }
    }
    ShowWindow(SW_SHOW);
}

// Returns a pointer into m_groups, so adding tasks can make it invalid. When the task is not found
// the two outputs keep their old values, which is why SwitchToTask starts them at -1.
TaskPaneEntry* CTasksPaneView::FindTask(int task, int* groupPos, int* paneTask)
{
    for (TaskPaneGroup& group : m_groups)
        for (TaskPaneEntry& entry : group.entries)
            if (entry.task == task) {
                if (groupPos)
                    *groupPos = group.paneGroup;
                if (paneTask)
                    *paneTask = entry.paneTask;
                return &entry;
            }
    return nullptr;
}

HRESULT CTasksPaneView::SwitchToTask(int task)
{
    int groupPos = -1, paneTask = -1;
    TaskPaneEntry* entry = FindTask(task, &groupPos, &paneTask);
    if (!entry) {
        ReportError(theTrace, ".\\TasksPaneView.cpp", 634, E_FAIL);
        return E_FAIL;
    }
    // Both indexes move on even when the task has no form and S_FALSE follows. After going from 0
    // to 4, GoBack returns to 0 and makes 4 the previous task, so a second GoBack leads to 4
    // again.
    m_nPreviousTask = m_nCurrentTask;
    m_nCurrentTask = task;
    if (entry->viewIndex < 0 || !m_pSplitter) {
        // No form: task 0 is framed, the shown form stays.
        FindTask(TASK_RADIO, &groupPos, &paneTask);
        if (groupPos >= 0 && paneTask >= 0)
            m_pane.SelectTask(groupPos, paneTask, BDR_SUNKENOUTER);
        return S_FALSE;
    }
    // Reached just for tasks with a view, so the stored value names a task that had a form to
    // show.
    WriteProfileInt("", "LastProjectType", task);
    // The view is switched before the second pane is asked for, since that pane is what the frame
    // makes active.
    m_pSplitter->ShowView(entry->viewIndex, 1);
    if (m_pFrame)
        m_pFrame->SetActiveView(m_pSplitter->GetSecondPane());
    // A hidden task can still be switched to: its form appears, and no row is framed.
    if (groupPos >= 0 && paneTask >= 0)
        m_pane.SelectTask(groupPos, paneTask, BDR_SUNKENOUTER);
    return S_OK;
}

HRESULT CTasksPaneView::GoBack()
{
    if (m_nPreviousTask == -1) {
        ReportError(theTrace, ".\\TasksPaneView.cpp", 678, E_FAIL);
        return E_FAIL;
    }
    HRESULT hr = SwitchToTask(m_nPreviousTask);
    // S_FALSE is no failure code, so going back to a task without a form also ends in S_OK.
    if (FAILED(hr)) {
        ReportError(theTrace, ".\\TasksPaneView.cpp", 674, hr);
        return hr;
    }
    return S_OK;
}

CDSLibHttpRadio2* CTasksPaneView::VisualizationSourceCallback()
{
    // The radio form is looked up at each call and no pointer is kept; without the form there is
    // no source.
    CIRadioForm* radio = CIRadioForm::GetInstance();
    return radio ? radio->GetVisualizationSource() : nullptr;
}

void CTasksPaneView::OnSize(int cx, int cy)
{
    // A size message can arrive before BuildTaskPane has created the pane.
    if (!m_pane.IsWindow())
        return;
    // Without a visualisation window the type passed is -1. If the setting is on, the pane then
    // still ends 20 above the bottom, and Paint fills that strip.
    const TasksPaneLayout layout =
        ComputeTasksPaneLayout(cx, cy, m_bShowVisualization != FALSE,
                               m_pVisu ? m_pVisu->GetVisualizationType() : -1, m_pVisu && m_pVisu->IsFullScreen());
    m_pane.MoveWindow(0, 0, cx, layout.paneHeight);
    if (m_pVisu && m_pVisu->IsWindow())
        m_pVisu->SetWindowPos(nullptr, layout.visu.left, layout.visu.top, RectWidth(layout.visu),
                              RectHeight(layout.visu), SWP_NOACTIVATE | SWP_NOZORDER);
    Invalidate();
}

void CTasksPaneView::OpenPlayer()
{
    std::string player = PlayerInProgramFolder();
    if (!player.empty())
        StartProgram(player, ProgramFolder() + "/Player");
    else
        StartPlayerOfClassesRoot();
}

bool CTasksPaneView::OnCommand(UINT command)
{
    // Two second commands are turned into the captions of radio and capture, so the search at the
    // end finds their tasks.
    if (command == 2498)
        command = 2072;
    if (command == 32848)
        command = 2070;
    // These commands are dealt with before the table search. 2083 belongs to a task marked as
    // having a form, yet from here it opens the about box and does not reach SwitchToTask.
    switch (command) {
    case 2073:
        OpenPlayer();
        return true;
    case 2084:
        RunShellHook(GetShellHooks().onlineSearch, this, std::string());
        return true;
    case ID_STATION_DIRECTORY_SEARCH:
        RunShellHook(GetShellHooks().onlineSearch, this, StationDirectorySearchPage());
        return true;
    case ID_OPEN_STATION_DIRECTORY:
        ShellOpen(StationDirectoryHome());
        return true;
    case 2075:
        StartProgram(ProgramFolder() + "/Etikora.exe", ProgramFolder());
        return true;
    case 2079:
        if (CVRXWinAppBase* app = GetVRXApp())
            app->OnHelp();
        return true;
    case 2083:
        ShowProgramAbout(this);
        return true;
    }
    for (int task = 0; task < kTaskCount; ++task) {
        const TaskInfo* info = FindTaskInfo(task);
        // The caption test keeps command 0 from matching tasks 5 and 7. A match counts as handled
        // even if SwitchToTask fails.
        if (info && info->caption && info->caption == command && info->hasForm) {
            SwitchToTask(task);
            return true;
        }
    }
    return false;
}

void CTasksPaneView::Paint()
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint have to run even with nothing to draw: they validate the window, and
    // without them WM_PAINT would keep coming.
    HDC hdc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    // Under the pane: the strip of a closed visualisation.
    CVRXVisualManager::GetInstance().OnFillTasksPaneBackground(hdc, client);
    EndPaint(m_hWnd, &ps);
}

BOOL CTasksPaneView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_SIZE:
        OnSize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        // The layout is done, but the message is reported as not handled.
        return FALSE;
    case WM_PAINT:
        Paint();
        *result = 0;
        return TRUE;
    // Claims the background as erased, because Paint fills the whole client area; erasing it first
    // would make it flicker.
    case WM_ERASEBKGND:
        *result = 1;
        return TRUE;
    case WM_COMMAND:
        // Looks at the id alone and ignores the notification code; ids that OnCommand does not
        // know go on to CWnd.
        if (OnCommand(LOWORD(static_cast<DWORD>(wParam)))) {
            *result = 0;
            return TRUE;
        }
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

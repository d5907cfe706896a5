/*
 * Lets the user choose which tasks the menus show and which task the program starts with. The list
 * and the combo are filled once in OnInitialUpdate; each activation then sets them again from the
 * stored values, and leaving the page stores them, as Accept does. ComputeModified compares the
 * controls with the stored state to switch Undo and Accept on or off. The combo relies on
 * m_startEntries, which holds the task for each of its positions.
 */
#include "app/ManageViewsForm.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/TasksPaneView.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr UINT kLastView = 2065;
constexpr UINT kFunctionColumn = 2085;
constexpr UINT kShowColumn = 2086;

// Stands for the last view. Being -1, it becomes 0 in the profile, where task numbers are stored
// plus one.
constexpr int kLastTask = -1;
const int kStartTasks[] = {TASK_RADIO, TASK_CAPTURE, TASK_EDIT,   TASK_COPYCD,  TASK_CONVERT, TASK_BURN,
                           TASK_ONLINE_SEARCH, TASK_ERASE, TASK_RIPPER, TASK_GENERAL, TASK_VIEW};

bool HasCaption(int task)
{
    const TaskInfo* info = FindTaskInfo(task);
    // A task without a caption can be neither listed nor stored, so the loops here skip it.
    return info && info->caption;
}

std::string Caption(int task)
{
    return HasCaption(task) ? LoadStringResource(FindTaskInfo(task)->caption) : std::string();
}

int StoredStartValue()
{
    return static_cast<int>(GetProfileInt("", "StartWithProjectType", 0));
}

std::vector<int> TasksOfThisInstall()
{
    const CAurivoApp* app = GetAurivoApp();
    const std::string folder = app ? app->GetAppFolder() : std::string();
    std::error_code ec;
    // The error code keeps exists from throwing; a folder that cannot be read counts as having no
    // label editor. Without an application object the help task is left out and the update task is
    // kept.
    return ViewableTasks(std::filesystem::exists(folder + "/Etikora.exe", ec), app && HasHelpFile(*app),
                         !app || !app->m_bHideUpdates);
}

void RegisterManageViewsResources()
{
    RegisterStringTable({{kFunctionColumn, "Función"}, {kShowColumn, "Enseñar"}, {kLastView, "<Ultima vista>"}});
    using F = CManageViewsForm;
    constexpr DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Ver configuración", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_SHOW_SECTION, "Static", "Mostrar en menús", SS_LEFT, 8, 24, 275, 14},
            {F::IDC_TASK_LIST, "XListCtrl", "", WS_TABSTOP, 15, 42, 267, 150, WS_EX_CLIENTEDGE},
            {F::IDC_START_SECTION, "Static", "Iniciar con", SS_LEFT, 8, 200, 275, 14},
            {F::IDC_START_TASK, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 15, 218, 150, 120},
            {F::IDC_DEFAULTS, "Button", "&Carga por defecto", push, 96, 242, 72, 14},
            {F::IDC_UNDO, "Button", "&Volver atrás", push, 172, 242, 56, 14},
            {F::IDC_ACCEPT, "Button", "&Aceptar", push, 232, 242, 50, 14},
        }});
}

} // namespace

std::vector<int> ViewableTasks(bool labelEditor, bool helpFile, bool updatesShown)
{
    std::vector<int> tasks;
    for (int task = 0; task < kTaskCount; ++task) {
        // This page leaves itself out, so the user cannot hide the place where hidden tasks are
        // brought back.
        if (task == TASK_VIEW || !HasCaption(task))
            continue;
        if ((task == TASK_LABEL_EDITOR && !labelEditor) || (task == TASK_HELP && !helpFile) ||
            (task == TASK_UPDATE && !updatesShown))
            continue;
        tasks.push_back(task);
    }
    return tasks;
}

CManageViewsForm::CManageViewsForm() : CRivoFormView(IDD)
{
}

void CManageViewsForm::OnInitialUpdate()
{
    // Kept as a task number, so a stored 0 becomes kLastTask and a stored 1 becomes task 0.
    // ComputeModified later compares the combo with it.
    m_nStartTask = StoredStartValue() - 1;
    CRivoFormView::OnInitialUpdate();
    SetUpSkinButton(m_buttons[0], IDC_DEFAULTS, this);
    SetUpSkinButton(m_buttons[1], IDC_UNDO, this);
    SetUpSkinButton(m_buttons[2], IDC_ACCEPT, this);
    SetUpSectionLabel(m_sections[0], IDC_SHOW_SECTION, this, 216);
    SetUpSectionLabel(m_sections[1], IDC_START_SECTION, this, 215);
    m_list.SubclassDlgItem(IDC_TASK_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, LoadStringResource(kFunctionColumn), HDF_LEFT, 200);
    m_list.InsertColumn(1, LoadStringResource(kShowColumn), HDF_CENTER, 80);
    // The entries have to exist before one can be selected, so SelectStartEntry comes after both
    // fills.
    FillList();
    FillStartCombo();
    SelectStartEntry();
    BindCtl(IDC_SHOW_SECTION, 0, 0, 1, 0);
    BindCtl(IDC_TASK_LIST, 0, 0, 1, 1);
    BindCtl(IDC_START_SECTION, 0, 1, 1, 0);
    BindCtl(IDC_START_TASK, 0, 1, 1, 0);
    for (UINT id : {IDC_DEFAULTS, IDC_UNDO, IDC_ACCEPT})
        BindCtl(static_cast<int>(id), 1, 1, 0, 0);
    // Last, because it needs the buttons; the controls have just been set from the stored values,
    // so nothing has changed yet.
    SetModified(false);
}

void CManageViewsForm::FillList()
{
    m_list.DeleteAllRows();
    for (int task : TasksOfThisInstall()) {
        const int row = m_list.InsertRow(m_list.GetItemCount(), Caption(task));
        // The list shows the opposite of what is stored: a tick means shown, the setting means
        // hidden.
        m_list.SetCellCheck(row, 1, CTasksPaneView::IsTaskHidden(task) ? 0 : 1);
        // The task number travels with the row, because rows skip tasks and a row index is
        // therefore no task number.
        m_list.SetCellData(row, 1, static_cast<DWORD>(task));
    }
}

void CManageViewsForm::FillStartCombo()
{
    // Starts afresh with the last view at position 0. Each later entry is added to the vector and
    // the combo together, and the combo's template has no CBS_SORT, so both keep the same order.
    m_startEntries.assign(1, kLastTask);
    AddComboItem(this, IDC_START_TASK, LoadStringResource(kLastView));
    for (int task : kStartTasks) {
        m_startEntries.push_back(task);
        AddComboItem(this, IDC_START_TASK, Caption(task));
    }
}

void CManageViewsForm::SelectStartEntry()
{
    const int stored = StoredStartValue();
    auto it = std::find_if(m_startEntries.begin(), m_startEntries.end(),
                           [stored](int task) { return stored == 0 ? task == kLastTask : task + 1 == stored; });
    // A stored task that the combo does not offer leaves the selection as it was.
    if (it != m_startEntries.end())
        SelectComboItem(this, IDC_START_TASK, static_cast<int>(it - m_startEntries.begin()));
}

void CManageViewsForm::ShowStoredSwitches()
{
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_list.SetCellCheck(row, 1, CTasksPaneView::IsTaskHidden(static_cast<int>(m_list.GetCellData(row, 1))) ? 0 : 1);
    SelectStartEntry();
}

bool CManageViewsForm::ComputeModified() const
{
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        const int check = m_list.GetCellCheck(row, 1);
        // A negative value is no tick state, so no change is reported on the strength of it.
        if (check < 0)
            return false;
        // The tick and the hidden setting are opposites when nothing has changed, so equal values
        // mean a change: a ticked row (true) whose task is stored as hidden (true) counts as
        // modified.
        if ((check != 0) == (CTasksPaneView::IsTaskHidden(static_cast<int>(m_list.GetCellData(row, 1))) != FALSE))
            return true;
    }
    const int selected = ComboSelection(this, IDC_START_TASK);
    // Without a valid selection there is no start task to compare, and the index must not reach
    // the vector.
    if (selected < 0 || selected >= static_cast<int>(m_startEntries.size()))
        return false;
    return m_startEntries[static_cast<std::size_t>(selected)] != m_nStartTask;
}

void CManageViewsForm::Store()
{
    // Rows are matched to tasks by caption. A task that has no row, such as help without a help
    // file, keeps its stored setting. Any tick state other than 1 hides the task.
    for (int task = 0; task < kTaskCount; ++task) {
        if (task == TASK_VIEW || !HasCaption(task))
            continue;
        const std::string caption = Caption(task);
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            if (m_list.GetItemText(row, 0) == caption)
                CTasksPaneView::SetTaskHidden(task, m_list.GetCellCheck(row, 1) == 1 ? FALSE : TRUE);
    }
    const int selected = ComboSelection(this, IDC_START_TASK);
    if (selected < 0 || selected >= static_cast<int>(m_startEntries.size()))
        return;
    // The member is updated along with the profile, so ComputeModified sees no difference after a
    // save. The last view is written as 0, task 0 as 1.
    m_nStartTask = m_startEntries[static_cast<std::size_t>(selected)];
    WriteProfileInt("", "StartWithProjectType", m_nStartTask + 1);
}

void CManageViewsForm::SetModified(bool modified)
{
    m_bModified = modified;
    for (UINT id : {IDC_UNDO, IDC_ACCEPT})
        if (CWnd* button = GetDlgItem(static_cast<int>(id)))
            button->EnableWindow(modified ? TRUE : FALSE);
}

void CManageViewsForm::OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    if (activate) {
        // The controls are refreshed before the comparison, since the settings may have changed
        // while another view was active.
        ShowStoredSwitches();
        SetModified(ComputeModified());
    } else {
        // Leaving the page saves even without Accept, so Undo only helps while the page is still
        // open.
        Store();
    }
    CRivoFormView::OnActivateView(activate, activated, deactivated);
}

bool CManageViewsForm::OnCommand(UINT id, UINT code)
{
    // All notifications of the combo end here, but only a new selection can change the state of
    // the buttons.
    if (id == IDC_START_TASK) {
        if (code == CBN_SELCHANGE)
            SetModified(ComputeModified());
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_DEFAULTS:
        // Ticks each row and picks the last view; nothing is stored until Accept or until the page
        // is left. The buttons are switched on without a comparison, even if the defaults were
        // already in force.
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            m_list.SetCellCheck(row, 1, 1);
        SelectComboItem(this, IDC_START_TASK, 0);
        SetModified(true);
        return true;
    case IDC_UNDO:
        ShowStoredSwitches();
        SetModified(false);
        return true;
    case IDC_ACCEPT:
        Store();
        // The pane is refreshed after Store, so that it is rebuilt from the new settings.
        if (CTasksPaneView* pane = CTasksPaneView::GetInstance())
            pane->RefreshTaskPane();
        SetModified(false);
        return true;
    }
    return false;
}

BOOL CManageViewsForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_XLISTCTRL_CHECKBOX_CLICKED) {
        // Compared anew on each click, so ticking a box and clearing it again switches the buttons
        // back off.
        SetModified(ComputeModified());
        *result = 0;
        return TRUE;
    }
    if (message == WM_COMMAND &&
        OnCommand(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)))) {
        *result = 0;
        return TRUE;
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

void RegisterManageViewsForm()
{
    // The template is registered ahead of the factory, so it is there by the time a form is
    // created.
    RegisterManageViewsResources();
    RegisterTaskForm(TASK_VIEW, [] { return std::make_unique<CManageViewsForm>(); });
}

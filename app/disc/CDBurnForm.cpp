/*
 * Collects files into a compilation, measures them in the background and burns them as an audio or
 * data disc. Adding and deleting change m_compilation and then call ComputeSize, which queues
 * unmeasured paths; OnMeasured stores the results in m_sizes or throws refused files out, and
 * ShowSize turns the sum into m_ullTotalSize and the gauge level. OnStart waits for the open
 * measurements, applies the limits, builds m_fileTree and passes it to a task run by m_run. From
 * there until OnRunEnded, m_bRunning and the application's m_bDiscJobBusy stay set.
 */
#include "app/disc/CDBurnForm.h"

#include "app/AudioFileFailure.h"
#include "app/Aurivo.h"
#include "app/AurivoStrings.h"
#include "app/FormLook.h"
#include "app/MainFrame.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/TasksPaneView.h"
#include "app/disc/BurnFormRules.h"
#include "app/disc/CompilationMeasure.h"
#include "app/disc/TaskBurnCreatedTree.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/Menu.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/controls/VrxAnalysingFiles.h"
#include "vrx/controls/VrxBrowseForFilesDlg.h"
#include "vrx/discdevice/BurnerGrabber.h"
#include "vrx/discdevice/Devices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

const UINT CCDBurnForm::s_uiRegMsgStopWriting = RegisterWindowMessage("s_uiRegMsgStopWriting");

namespace {

// The WM_DEVICECHANGE events that can alter the drives or the medium in them; OnDeviceChange
// ignores the others.
constexpr WPARAM kDeviceArrival = 0x8000, kDeviceRemoveComplete = 0x8004, kDevNodesChanged = 7;
// Despite its name this is what SelectedDrive returns when the combo has no selection.
constexpr DWORD kNoSpeed = 0xFFFFFFFF;
// The header of the list of audio files refused, and the reason for a file
// of another type or whose audio data cannot be measured.
constexpr UINT kUnreadableHeader = 2492;
constexpr UINT kUnsupportedReason = 2494;
// Used as a printf format with one int in ShowSize, so a changed text must keep exactly one %d.
constexpr UINT kMegabytes = 2063;
constexpr UINT kStarting = 2263;
// Shown for an overfull disc and also for an audio disc of more than 99 tracks. The number has to
// equal the one StartRefusal returns.
constexpr UINT kTooMuchData = 2358;
// An entry asked for whose size has not come yet.
constexpr ULONGLONG kNotMeasured = ~0ULL;

void RegisterCDBurnFormResources()
{
    RegisterAudioFileFailureStrings();
    RegisterStringTable({
        {IDS_PATH_COLUMN, "Ruta"},
        {kMegabytes, "%d MB"},
        {kStarting, "Comenzando"},
        {2264, "Grabación cancelada"},
        {2265, "Grabación completada"},
        {kTooMuchData, "¡Muchos datos seleccionados!"},
        {2450, "Crear datos CD/DVD"},
        {2451, "Crear Audio CD"},
        {kUnreadableHeader, "No se pueden grabar estos ficheros:"},
        {kUnsupportedReason, "formato de flujo no soportado"},
        {30058, "No hay seleccionado un fichero"},
    });
    using F = CCDBurnForm;
    // The entries carry the IDs that OnWndMsg carries out and OnUpdateCommand enables or greys.
    RegisterMenuResource(F::IDR_LIST_MENU, "IDR_BURN_LIST",
                         {{F::IDC_ADD, "Añadir ficheros"},
                          {F::IDC_DELETE, "Borrar ficheros"},
                          {F::IDC_UP, "Mover arriba"},
                          {F::IDC_DOWN, "Mover abajo"}});
    constexpr DWORD push = BS_PUSHBUTTON | WS_TABSTOP, check = BS_AUTOCHECKBOX | WS_TABSTOP,
                    radio = BS_AUTORADIOBUTTON | WS_TABSTOP, list = CBS_DROPDOWNLIST | WS_TABSTOP,
                    edit = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
    // The file system combo and its label lie where the progress bar appears; OnInitialUpdate
    // hides both. IDC_TOOLBAR is an empty static that only marks the place of the toolbar.
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Grabar CD/DVD", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_FORMAT_SECTION, "Static", "Formato de destino", SS_LEFT, 8, 24, 275, 14},
            {F::IDC_AUDIO, "Button", "Crear Audio CD", radio | WS_GROUP, 15, 42, 110, 10},
            {F::IDC_DATA, "Button", "Crear CD/DVD Multimedia", radio, 135, 42, 140, 10},
            {F::IDC_FILES_SECTION, "Static", "Ficheros/Carpetas", SS_LEFT, 8, 58, 275, 14},
            {F::IDC_TOOLBAR, "Static", "", SS_LEFT, 203, 58, 80, 14},
            {F::IDC_LIST, "SysListView32", "", LVS_REPORT | WS_TABSTOP, 15, 76, 268, 70},
            {F::IDC_SIZE_LABEL, "Static", "Tamaño del CD/DVD", SS_LEFT, 15, 150, 120, 10},
            {F::IDC_SIZE, "Static", "0 MB", SS_RIGHT, 203, 150, 80, 10},
            {F::IDC_GAUGE, CVrxMediaLevelCtrl::kClassName, "", 0, 15, 161, 268, 24},
            {F::IDC_SETUP_SECTION, "Static", "Configuración de grabación del CD/DVD", SS_LEFT, 8, 190, 275, 14},
            {F::IDC_DRIVE, "ComboBox", "", list, 15, 208, 170, 80},
            {F::IDC_SPEED, "ComboBox", "", list, 190, 208, 45, 80},
            {F::IDC_MORE, "Button", "Más…", push, 240, 207, 43, 14},
            {F::IDC_EJECT, "Button", "Expulsar disco", check, 15, 227, 80, 10},
            {F::IDC_VOLUME_LABEL, "Static", "Nombre del CD/DVD:", SS_LEFT, 100, 227, 72, 10},
            {F::IDC_VOLUME, "Edit", "", edit, 174, 225, 109, 13, WS_EX_CLIENTEDGE},
            {F::IDC_FILE_SYSTEM, "ComboBox", "", list, 100, 244, 60, 60},
            {F::IDC_FILE_SYSTEM_LABEL, "Static", "", SS_LEFT, 100, 244, 30, 10},
            {F::IDC_STATUS, "Static", "", SS_LEFT, 15, 246, 95, 10},
            {F::IDC_PROGRESS, CVRXTextProgressCtrl::kClassName, "", 0, 112, 244, 115, 12},
            {F::IDC_START, "Button", "&Inicio", push, 232, 242, 51, 14},
        }});
}

// With the error code a missing or unreadable path gives false instead of an exception, so it
// counts as no folder.
bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

CAurivoApp& App()
{
    return *GetAurivoApp();
}

} // namespace

// Both window classes are named in the template and must exist before the form's window is
// created. The observer registration is kept in m_deviceChanges so that the destructor can cancel
// it.
CCDBurnForm::CCDBurnForm() : CRivoFormView(IDD)
{
    CVrxMediaLevelCtrl::RegisterClass();
    CVRXTextProgressCtrl::RegisterClass();
    if (CAurivoApp* app = GetAurivoApp())
        m_deviceChanges = app->m_DeviceChangeHandler.AddObserver(*this);
}

// Notifications are cut off first, so no device change reaches a form being torn down. The run is
// then finished while the members it was given, such as m_progress, still exist.
CCDBurnForm::~CCDBurnForm()
{
    m_deviceChanges.Cancel();
    m_run.Finish();
}

void CCDBurnForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    SetChecked(this, IDC_EJECT, true);
    // Only the button is set here; OnDataMode at the end of this method does what a click on it
    // would do.
    SetChecked(this, IDC_DATA, true);
    SetUpSkinButton(m_start, IDC_START, this);
    SetUpSkinButton(m_more, IDC_MORE, this);
    GetDlgItem(IDC_FILE_SYSTEM)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_FILE_SYSTEM_LABEL)->ShowWindow(SW_HIDE);
    SetUpSectionLabel(m_sections[0], IDC_FORMAT_SECTION, this, 184);
    SetUpSectionLabel(m_sections[1], IDC_FILES_SECTION, this, 210);
    SetUpSectionLabel(m_sections[2], IDC_SETUP_SECTION, this, 185);
    CreateToolBarAtPlaceholder(m_toolBar, this, IDC_TOOLBAR, 164, 2, 2);
    // Attaches m_list and fills the drive combo. RefreshList, RefreshDriveState and the drop
    // target below depend on one or the other, so this has to come before them.
    SetUpControls();
    RefreshList();
    RefreshDriveState();
    m_dropTarget = std::make_unique<CVRXFileDropTarget>(m_list.Wnd(), this, WM_FILES_DROPPED);
    // Hidden until the first start. OnRunEnded leaves them visible so that the outcome can be
    // read.
    GetDlgItem(IDC_STATUS)->ShowWindow(SW_HIDE);
    m_progress.ShowWindow(SW_HIDE);
    BindCtl(IDC_FORMAT_SECTION, 0, 0, 1, 0);
    BindCtl(IDC_FILES_SECTION, 0, 0, 1, 0);
    // The path column takes what the list grows by.
    std::vector<double> columnShares{0, 1};
    BindCtl(IDC_LIST, columnShares, 0, 0, 1, 1);
    for (UINT id : {IDC_GAUGE, IDC_SETUP_SECTION, IDC_DRIVE})
        BindCtl(static_cast<int>(id), 0, 1, 1, 0);
    for (UINT id : {IDC_SIZE_LABEL, IDC_EJECT, IDC_STATUS, IDC_PROGRESS})
        BindCtl(static_cast<int>(id), 0, 1, 0, 0);
    // The volume name's label stays beside its field.
    for (UINT id : {IDC_SIZE, IDC_SPEED, IDC_MORE, IDC_VOLUME_LABEL, IDC_VOLUME, IDC_START})
        BindCtl(static_cast<int>(id), 1, 1, 0, 0);
    BindCtl(IDC_TOOLBAR, 1, 0, 0, 0);
    // Setting the text raises EN_CHANGE and so OnVolumeChanged, which finds nothing to filter in
    // this name and returns.
    SetDlgItemText(IDC_VOLUME, "MyDisc");
    OnDataMode();
}

void CCDBurnForm::SetUpControls()
{
    m_list.Attach(GetDlgItem(IDC_LIST));
    m_gauge.SubclassDlgItem(IDC_GAUGE, this);
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    m_progress.SetTextVisible(true);
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);
    CDataExchange dx(this, FALSE);
    DDX_PhyDriveCombo(&dx, IDC_DRIVE, m_drives, m_driveDoc, Dravix::Devices::OpticalWriters);
}

void CCDBurnForm::OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    TraceActivation("CCDBurnForm", activate, activated, deactivated);
    // Coming here from another view puts the selection on the first row; activation while the form
    // was already the active view keeps the user's selection.
    if (activate && activated == this && deactivated != this && !m_compilation.empty())
        m_list.SelectOnly(0);
    CRivoFormView::OnActivateView(activate, activated, deactivated);
}

// The radio button is the only record of the mode. Callers that need one steady answer through a
// method read it once into a local.
bool CCDBurnForm::IsAudioMode() const
{
    return IsChecked(this, IDC_AUDIO);
}

DWORD CCDBurnForm::SelectedDrive() const
{
    const int sel = m_drives.GetCurSel();
    return sel < 0 ? kNoSpeed : m_drives.GetItemData(sel);
}

// Without drives the type is 0, which GaugeScale maps to the CD scale.
int CCDBurnForm::SelectedDriveMediaType() const
{
    return m_drives.GetCount() ? Dravix::theDevices().GetMediaType(Dravix::UnpackAddress(SelectedDrive())) : 0;
}

// Audio is measured on the CD scale whatever medium is in the drive; only a data disc follows the
// medium.
void CCDBurnForm::SetGaugeScale()
{
    m_gauge.SetMediaType(IsAudioMode() ? CVrxMediaLevelCtrl::CD : BurnFormRules::GaugeScale(SelectedDriveMediaType()),
                         TRUE);
}

void CCDBurnForm::RefreshDriveState()
{
    // During a run a refresh would enable Start again and empty the speed combo, so drive events
    // are ignored until the run is over.
    if (m_bRunning)
        return;
    SetGaugeScale();
    OnDriveChanged();
    const bool drives = m_drives.GetCount() > 0;
    m_start.EnableWindow(drives);
    if (!drives)
        ComputeSize();
}

void CCDBurnForm::OnDeviceChange(WPARAM event, LPARAM /*data*/)
{
    if (event != kDeviceArrival && event != kDeviceRemoveComplete && event != kDevNodesChanged)
        return;
    // Device events can arrive while the main frame or its task pane does not exist, so each
    // pointer is tested. The refresh is made only while the burn task is the current one.
    const CAurivoApp* app = GetAurivoApp();
    if (app && app->m_pMainFrame && app->m_pMainFrame->GetTasksPaneView() &&
        app->m_pMainFrame->GetTasksPaneView()->GetCurrentTask() == TASK_BURN)
        RefreshDriveState();
}

void CCDBurnForm::RefreshList()
{
    m_list.Fill(m_compilation);
}

void CCDBurnForm::ShowBox(const std::string& text)
{
    AfxMessageBox(text, MB_OK);
}

// On the measuring worker. A FIFO, socket or device is refused and never
// opened (an open would wait for a writer). An audio disc takes a file of
// the list's types whose audio size can be read and that the audio-file
// component reads (damaged files would fail the burn midway); a data disc
// takes any other file, and a folder, whose walk ends with the stop.
CCompilationMeasure::Entry CCDBurnForm::MeasureEntry(const std::string& path, bool audio, std::stop_token stop)
{
    CCompilationMeasure::Entry entry{path, audio};
    if (IsSpecialFile(path)) {
        entry.refusal = kNotRegularFileReason;
        return entry;
    }
    if (!audio) {
        std::error_code ec;
        if (IsFolder(path))
            entry.bytes = CVRXFileTool::GetFolderSize(path, TRUE, stop);
        else if (std::filesystem::is_regular_file(path, ec))
            entry.bytes = std::filesystem::file_size(path, ec);
        return entry;
    }
    if (BurnFormRules::AcceptsPath(path, true))
        entry.bytes = Dravix::BurnerGrabber::GetWAVSize(path);
    // A file of a type not on the list was never measured and still has 0 bytes, so it gets the
    // same reason as one without measurable audio. The read check, the last hurdle, runs only for
    // files that have a size.
    entry.refusal = entry.bytes == 0 ? kUnsupportedReason : AudioFileReadFailure(path);
    return entry;
}

// The entries not measured yet for the disc's kind are measured; the size
// shown counts those measured so far.
void CCDBurnForm::ComputeSize()
{
    const bool audio = IsAudioMode();
    std::vector<std::string> unknown;
    // insert succeeds only for a path the map does not hold yet. The kNotMeasured mark therefore
    // makes each path be asked for once, even if it is listed twice or this runs again before the
    // result arrives. Sizes are kept apart for audio and data, because the same file measures
    // differently in each.
    for (const std::string& path : m_compilation)
        if (m_sizes[audio].insert({path, kNotMeasured}).second)
            unknown.push_back(path);
    m_measure.Add(unknown, audio);
    ShowSize();
}

void CCDBurnForm::ShowSize()
{
    const bool audio = IsAudioMode();
    ULONGLONG total = 0;
    // The sum goes by rows, not by map entries: a file listed twice counts twice. Entries still
    // marked kNotMeasured add nothing, so the total can grow as results come in.
    for (const std::string& path : m_compilation) {
        const auto size = m_sizes[audio].find(path);
        if (size != m_sizes[audio].end() && size->second != kNotMeasured)
            total += size->second;
    }
    // 235,200,000 bytes of CD audio, for example, become 204,800,000 here, which makes them
    // comparable with the gauge's data megabytes.
    m_ullTotalSize = audio ? BurnFormRules::AudioDiscBytes(total) : total;
    // The shift cuts off fractions: 1,048,575 bytes show as 0 MB, one more as 1 MB.
    const int megabytes = static_cast<int>(m_ullTotalSize >> 20);
    m_gauge.SetLevel(megabytes, TRUE);
    char text[64];
    std::snprintf(text, sizeof text, LoadStringResource(kMegabytes).c_str(), megabytes);
    SetDlgItemText(IDC_SIZE, text);
}

// Every file the disc does not take leaves the list with each of its rows,
// and all of a batch's are named in one box with their reasons.
void CCDBurnForm::OnMeasured(std::vector<CCompilationMeasure::Entry> entries)
{
    std::vector<AudioFileFailure> refused;
    for (const CCompilationMeasure::Entry& entry : entries) {
        if (!entry.refusal) {
            // Stored even if the entry has left the list or the mode has changed meanwhile; the
            // size is then ready should the path be needed again.
            m_sizes[entry.audio][entry.path] = entry.bytes;
            continue;
        }
        // Dropping the mark lets ComputeSize ask again if the user adds the same file later,
        // perhaps after repairing it.
        m_sizes[entry.audio].erase(entry.path);
        // A refusal matters only in the mode it was measured for and while the file is still
        // listed. As the rows are erased below, a path occurring twice in the batch is reported
        // once.
        if (entry.audio != IsAudioMode() || std::find(m_compilation.begin(), m_compilation.end(), entry.path) ==
                                                m_compilation.end())
            continue;
        std::erase(m_compilation, entry.path);
        refused.push_back({entry.path, entry.refusal});
    }
    ShowSize();
    if (refused.empty())
        return;
    // The list is redrawn before the modal box opens, so the rows named in it are already gone.
    RefreshList();
    ShowBox(AudioFailureReport(kUnreadableHeader, refused));
}

// A folder stays a folder (of a data disc); an audio disc leaves folders
// out.
void CCDBurnForm::AddPaths(const std::vector<std::string>& paths)
{
    // Files of unsuitable types are let in at this point; the measuring refuses them later and
    // OnMeasured takes them out. A path already listed is added again as a further row.
    for (const std::string& path : paths)
        if (!(IsAudioMode() && IsFolder(path)))
            m_compilation.push_back(path);
    RefreshList();
    ComputeSize();
}

void CCDBurnForm::OnAddFiles()
{
    const bool audio = IsAudioMode();
    CVrxBrowseForFilesDlg dialog(audio ? BurnFormRules::kAudioExtensions : "", this, false, IDD);
    // Folders can be picked for a data disc only, in line with AddPaths, which would drop them for
    // audio.
    if (!audio) {
        dialog.m_bFoldersMode = true;
        dialog.m_dwShellItemTypes = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
    }
    if (dialog.DoModal() == IDOK)
        AddPaths(dialog.m_results);
}

void CCDBurnForm::OnDeleteSelected()
{
    if (m_bBusy)
        return;
    const std::vector<int> rows = m_list.SelectedRows();
    if (rows.empty())
        return;
    // Refreshing and reselecting must not set off a second deletion or a mode change on a
    // half-updated list; OnAudioMode and OnDataMode test the same flag.
    m_bBusy = true;
    // Rows are marked by their original numbers first, since erasing one at a time would shift
    // those after it. Row numbers beyond the compilation are ignored.
    std::vector<bool> marked(m_compilation.size());
    for (int row : rows)
        if (row < static_cast<int>(marked.size()))
            marked[static_cast<std::size_t>(row)] = true;
    std::size_t index = 0;
    // The predicate ignores the text and counts its calls, which works because the entries are
    // visited in order, once each. The index is captured by reference, so copies of the predicate
    // share it. With rows 0 and 2 of A, B, C, D marked, B and D remain.
    std::erase_if(m_compilation, [&](const std::string&) { return marked[index++]; });
    RefreshList();
    if (!m_compilation.empty())
        m_list.SelectOnly(0);
    ComputeSize();
    m_bBusy = false;
}

// Swaps the marked row with its neighbour, step being -1 for up and 1 for down. At either end the
// neighbour falls outside the list and nothing happens: row 0 moved up would give -1. The total
// does not depend on the order, so no new size is computed.
void CCDBurnForm::OnMove(int step)
{
    const int row = m_list.SelectionMark(), other = row + step;
    const int count = static_cast<int>(m_compilation.size());
    if (count < 2 || row < 0 || row >= count || other < 0 || other >= count)
        return;
    std::swap(m_compilation[static_cast<std::size_t>(row)], m_compilation[static_cast<std::size_t>(other)]);
    RefreshList();
    // The selection follows the moved entry, so pressing the button again moves the same one
    // further.
    m_list.SelectOnly(other);
}

void CCDBurnForm::OnListNotify(const NMHDR& header)
{
    if (header.code == LVN_KEYDOWN) {
        const WORD key = reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey;
        if (key == VK_DELETE)
            OnDeleteSelected();
        else if (CCompilationList::IsSelectAllKey(key))
            m_list.SelectAll();
    } else if (header.code == NM_RCLICK) {
        ShowListMenu();
    } else if (header.code == LVN_BEGINDRAG) {
        m_dragOut.Begin(*this, *m_list.Wnd(), reinterpret_cast<const NMLISTVIEW&>(header).ptAction);
    }
}

void CCDBurnForm::ShowListMenu()
{
    CPopupMenu menu;
    if (!menu.LoadMenu(IDR_LIST_MENU))
        return;
    // With this form as owner, the chosen entry comes back as WM_COMMAND and takes the same path
    // through OnWndMsg as a button.
    menu.TrackPopupMenuAtPointer(0, m_hWnd);
}

// Deleting needs a selection, moving exactly one selected row.
void CCDBurnForm::OnUpdateCommand(CCmdUI& cmdUI)
{
    const UINT id = cmdUI.m_nID;
    // Other commands are left as they are; setting their state here would override whoever looks
    // after them.
    if (id != IDC_DELETE && id != IDC_UP && id != IDC_DOWN)
        return;
    const std::size_t selected = m_list.SelectedRows().size();
    cmdUI.Enable(id == IDC_DELETE ? selected > 0 : selected == 1);
}

void CCDBurnForm::OnAudioMode()
{
    if (m_bBusy)
        return;
    m_sections[1].SetPngImage(209);
    GetDlgItem(IDC_VOLUME_LABEL)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_VOLUME)->ShowWindow(SW_HIDE);
    m_gauge.SetMediaType(CVrxMediaLevelCtrl::CD, TRUE);
    // Folders leave the compilation for good: going back to data mode does not bring them back.
    std::erase_if(m_compilation, IsFolder);
    RefreshList();
    ComputeSize();
}

void CCDBurnForm::OnDataMode()
{
    if (m_bBusy || m_drives.GetCount() == 0)
        return;
    m_sections[1].SetPngImage(210);
    GetDlgItem(IDC_VOLUME_LABEL)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_VOLUME)->ShowWindow(SW_SHOW);
    SetGaugeScale();
    // Sizes measured earlier as data are still in the map, so only paths new to this mode are
    // queued.
    ComputeSize();
}

// Reads the chosen drive into m_driveDoc and refills the speed combo and gauge scale from it. It
// also runs from RefreshDriveState, because another medium changes both even if the drive stays
// the same.
void CCDBurnForm::OnDriveChanged()
{
    CDataExchange dx(this, TRUE);
    DDX_PhyDriveCombo(&dx, IDC_DRIVE, m_drives, m_driveDoc, Dravix::Devices::OpticalWriters);
    Dravix::DeviceInfo info;
    // With no drive, or one the device list does not know, the failure is traced and the speed
    // combo keeps its contents.
    if (m_drives.GetCount() == 0 ||
        FAILED(Dravix::theDevices().FindDevice(Dravix::UnpackAddress(m_driveDoc.m_dwSelection), info))) {
        ReportError(theTrace, "CDBurnForm", 1114, E_FAIL);
        return;
    }
    CWnd* speeds = GetDlgItem(IDC_SPEED);
    // Emptying the combo also clears its selection, and nothing is selected afterwards. Until the
    // user picks a speed, StartTask passes -1.
    speeds->SendMessage(CB_RESETCONTENT);
    for (const BurnFormRules::SpeedItem& item :
         BurnFormRules::SpeedItems(info.writeSpeeds, SelectedDriveMediaType())) {
        const LRESULT index = speeds->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
        // The speed itself travels as item data, so StartTask need not parse a rounded text such
        // as "40x".
        speeds->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(item.speed));
    }
    SetGaugeScale();
}

void CCDBurnForm::OnVolumeChanged()
{
    const std::string text = GetDlgItemText(IDC_VOLUME);
    const std::string filtered = BurnFormRules::FilterVolumeName(text);
    // This also ends the recursion: SetDlgItemText below raises EN_CHANGE again, and the filtered
    // name then passes unchanged.
    if (filtered == text)
        return;
    CWnd* edit = GetDlgItem(IDC_VOLUME);
    DWORD start = 0, end = 0;
    edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SetDlgItemText(IDC_VOLUME, filtered.c_str());
    // The caret is counted in characters while the string is UTF-8, so continuation bytes (binary
    // 10xxxxxx) are left out. "Año" has 4 bytes but a length of 3.
    const DWORD length = static_cast<DWORD>(
        std::count_if(filtered.begin(), filtered.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // Setting the text loses the caret, so it is put back, drawn in to the new end if the name
    // became shorter.
    edit->SendMessage(EM_SETSEL, std::min(start, length), std::min(end, length));
}

// The list and the volume name are not among these controls. A run works from the tree and the
// name taken at its start, so later edits do not reach it.
void CCDBurnForm::SetJobControlsEnabled(bool enabled)
{
    for (UINT id : {IDC_AUDIO, IDC_DATA, IDC_EJECT, IDC_DRIVE, IDC_SPEED})
        GetDlgItem(static_cast<int>(id))->EnableWindow(enabled);
    m_start.EnableWindow(enabled);
    m_toolBar.EnableWindow(enabled);
}

void CCDBurnForm::OnStart()
{
    // Start stays disabled while a run is on.
    if (m_bRunning)
        return;
    // Has to come before the checks, because m_ullTotalSize counts only entries already measured.
    // A cancelled wait leaves nothing to undo, as no flag is set yet.
    if (!WaitForMeasures())
        return;
    const UINT refusal = BurnFormRules::StartRefusal(m_ullTotalSize, m_gauge.GetMediaType(), m_compilation.size(),
                                                     App().m_bDiscJobBusy != FALSE);
    // The gauge's own verdict takes precedence: if it is overfull, the message is about too much
    // data whatever StartRefusal returned.
    if (m_gauge.IsOverfull() || refusal) {
        ShowBox(LoadStringResource(m_gauge.IsOverfull() ? kTooMuchData : refusal));
        return;
    }
    // An audio CD holds at most 99 tracks.
    if (IsAudioMode() && m_compilation.size() > 99) {
        ShowBox(LoadStringResource(kTooMuchData));
        return;
    }
    // From here both flags must be cleared on each way out: by the failure branch below or by
    // OnRunEnded.
    App().m_bDiscJobBusy = TRUE;
    m_bRunning = true;
    GetDlgItem(IDC_STATUS)->ShowWindow(SW_SHOW);
    m_progress.ShowWindow(SW_SHOW);
    SetDlgItemText(IDC_STATUS, LoadStringResource(kStarting).c_str());
    m_progress.SetPos(0);
    m_progress.SetWindowText("0 %");
    SetJobControlsEnabled(false);
    // No run exists at this point, so the state is put back by hand instead of through OnRunEnded,
    // which would ask m_run for an outcome.
    if (!BuildFileTree()) {
        ShowBox(LoadStringResource(IDS_IMAGE_FAILED));
        SetDlgItemText(IDC_STATUS, "");
        m_bRunning = false;
        SetJobControlsEnabled(true);
        App().m_bDiscJobBusy = FALSE;
        return;
    }
    StartTask();
}

// The entries still being measured are waited for in the program's
// progress window: its Cancel, or a close of the program, ends the wait.
bool CCDBurnForm::WaitForMeasures()
{
    CVrxAnalysingFiles progress(this);
    const bool measured =
        m_measure.Finish([&](std::size_t done, std::size_t total, const std::string& underWay) {
            // Set on each call, so the window follows the total that the measuring reports.
            progress.m_nTotal = static_cast<int>(total);
            // Steps until the count is one ahead of the finished entries, so the entry under way
            // is the one named. With 2 done and a step count of 0 it steps three times.
            while (progress.GetStepCount() <= static_cast<int>(done))
                progress.Step(underWay);
            const CAurivoApp* app = GetAurivoApp();
            // Returning false ends the wait, and OnStart then gives up without a message.
            return progress.Poll() && !(app && app->IsCloseRequested());
        });
    progress.Finish(false);
    return measured;
}

// Entries are added in list order under their last path component, "/music/a.mp3" as "a.mp3", with
// no folder above them. The first failure ends the build, and OnStart reports it.
bool CCDBurnForm::BuildFileTree()
{
    if (!m_fileTree.Create(1, 0, 0, 1, false))
        return false;
    for (const std::string& path : m_compilation)
        if (!m_fileTree.AddItem(path, std::filesystem::path(path).filename().string(), nullptr,
                                DRAVIX_ITEM_FROM_PATH))
            return false;
    return true;
}

void CCDBurnForm::StartTask()
{
    auto* task = new TaskBurnCreatedTree(Dravix::theDevices());
    task->m_strVolumeName = GetDlgItemText(IDC_VOLUME);
    // The task gets the tree built just before; BuildFileTree creates a new one for each start.
    task->m_fileTree.TakeHandle(m_fileTree);
    task->m_dwTargetDrive = SelectedDrive();
    task->m_bBufferUnderrunProtection = App().m_bBUP != FALSE;
    task->m_bEjectWhenDone = IsChecked(this, IDC_EJECT);
    const int speed = ComboSelection(this, IDC_SPEED);
    // The item data set by OnDriveChanged, in KB/s, or -1 when no speed is selected.
    task->m_nWriteSpeed =
        speed < 0 ? -1 : static_cast<int>(GetDlgItem(IDC_SPEED)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(speed)));
    const bool audio = IsAudioMode();
    if (audio) {
        task->m_bAudioDisc = true;
        // One track per row, which holds because AddPaths and OnAudioMode keep folders out of an
        // audio compilation.
        task->m_nTrackCount = static_cast<int>(m_compilation.size());
        task->m_nPregapSeconds = App().m_nAudioCDTrackPregap;
    }
    m_strTaskName = WithoutAmpersands(LoadStringResource(IDS_TASK_BURN));
    // A failed Start is closed like a finished run. Otherwise the form would stay locked and the
    // busy flag set, waiting for a closing message.
    if (!m_run.Start(this, task, WithoutAmpersands(LoadStringResource(audio ? 2451 : 2450)), m_strTaskName,
                     m_progress))
        OnRunEnded();
}

// Ends a run however it went: Finish supplies the state, from which the completed text (2265), the
// cancelled text (2264) or another outcome is chosen.
void CCDBurnForm::OnRunEnded()
{
    const CVRXTaskProgressDialog::RunState state = m_run.Finish();
    SetDlgItemText(IDC_STATUS, RunOutcomeText(state, 2265, 2264, m_strTaskName).c_str());
    m_bRunning = false;
    SetJobControlsEnabled(true);
    App().m_bDiscJobBusy = FALSE;
}

BOOL CCDBurnForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_TASK_PROGRESS_CLOSED) {
        OnRunEnded();
        *result = 0;
        return TRUE;
    }
    // Asks for the stop only; the flags and controls are restored in OnRunEnded.
    if (message == s_uiRegMsgStopWriting) {
        m_run.Stop();
        *result = 0;
        return TRUE;
    }
    // The drag helper sees messages before the list and command handling below. Rows dragged out
    // of the list and dropped outside are deleted like those removed with the Delete key.
    if (bool droppedOutside = false; m_dragOut.OnMessage(message, wParam, lParam, droppedOutside)) {
        if (droppedOutside)
            OnDeleteSelected();
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY && wParam == IDC_LIST) {
        OnListNotify(*reinterpret_cast<const NMHDR*>(lParam));
        *result = 0;
        return TRUE;
    }
    // The drop target has already gathered the paths in m_Names; they take the same way in as
    // files chosen in the dialog.
    if (message == WM_FILES_DROPPED) {
        CVRXWaitCursor wait;
        AddPaths(m_dropTarget->m_Names);
        *result = 0;
        return TRUE;
    }
    if (message != WM_COMMAND)
        return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
    const UINT id = LOWORD(static_cast<DWORD>(wParam)), code = HIWORD(static_cast<DWORD>(wParam));
    switch (id) {
    // Each of the four list commands answers to two IDs, its named one and one from 1360 to 1363;
    // both must keep leading to the same method.
    case IDC_ADD: case 1360: OnAddFiles(); break;
    case IDC_DELETE: case 1361: OnDeleteSelected(); break;
    case IDC_UP: case 1362: OnMove(-1); break;
    case IDC_DOWN: case 1363: OnMove(1); break;
    case IDC_START: OnStart(); break;
    case IDC_MORE: App().SwitchToTask(TASK_GENERAL); break;
    case IDC_AUDIO: OnAudioMode(); break;
    case IDC_DATA: OnDataMode(); break;
    case IDC_DRIVE:
        // A combo sends several notifications; only a changed selection should reload the speeds,
        // as reloading discards the chosen one.
        if (code != CBN_SELCHANGE)
            return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
        OnDriveChanged();
        break;
    case IDC_VOLUME:
        // Other edit notifications, such as focus changes, go to the base class.
        if (code != EN_CHANGE)
            return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
        OnVolumeChanged();
        break;
    default:
        return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
    }
    *result = 0;
    return TRUE;
}

// The resources are registered along with the factory, so template, menu and texts are there when
// the factory first creates the form.
void RegisterCDBurnForm()
{
    RegisterCDBurnFormResources();
    RegisterTaskForm(TASK_BURN, [] { return std::make_unique<CCDBurnForm>(); });
}

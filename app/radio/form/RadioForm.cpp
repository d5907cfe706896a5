/*
 * Shows the radio page and connects its controls to the station list, the controller and the
 * profile section "Settings". OnInitialUpdate builds the controls, loads the stations and starts a
 * one-second timer. From then on OnWndMsg hands commands to OnCommand, and stream events and timer
 * ticks to the controller, which received the form itself in the constructor. The favourites box
 * and the list's filter share one kind of mask: 0 for all stations, one bit for a favourite group.
 */
#include "app/radio/form/RadioForm.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/MainFrame.h"
#include "app/ShellHooks.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/audio/ScheduleDlg.h"
#include "app/radio/AddStationDlg.h"
#include "app/radio/DlgInternetUpdatePlaylist.h"
#include "app/radio/DlgRadioFilter.h"
#include "app/radio/DlgSearchStation.h"
#include "app/radio/FavoritesDlg.h"
#include "app/radio/RadioSettings.h"
#include "app/radio/RadioStrings.h"
#include "app/radio/StationList.h"
#include "app/radio/StationPlayer.h"
#include "app/radio/StationPropertyDlg.h"
#include "app/radio/form/RadioFormResources.h"
#include "app/radio/form/RadioKeys.h"
#include "app/radio/form/StationOnlineSearchDlg.h"
#include "medialib/DSLibHttpRadio2.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Profile.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXDataFolder.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTime.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VRXWndTools.h"
#include "vrx/VrxMessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kSection = "Settings";
constexpr UINT kShowAll = 2345;
constexpr UINT kShowResults = 2360;
constexpr UINT kPlaylistFilter = 2349;
constexpr UINT kRecordTitle = 2408;
constexpr UINT kStopTitle = 2409;
constexpr UINT kCancelQuestion = 2255;
// Image 166 is on the button after muting, 165 after unmuting and at the start.
constexpr UINT kMuteImage = 166;
constexpr UINT kUnmuteImage = 165;
// The radio object's status bytes.
constexpr int kStatusConnected = 1;
constexpr int kStatusMuted = 2;

std::string MyMusic()
{
    std::string folder;
    CVRXFileTool::GetFolderPath(nullptr, CSIDL_MYMUSIC, nullptr, 0, folder);
    return folder;
}

// The folder recordings are saved in: the text without surrounding blanks,
// or the music folder when that names no folder that exists.
std::string SaveFolder(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return MyMusic();
    // The last index minus the first plus one is the length: for "  /music " that is 7 - 2 + 1 =
    // 6, giving "/music".
    const std::string folder = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    return IsDirectory(folder) ? folder : MyMusic();
}

bool Down(int key)
{
    return GetKeyState(key) < 0;
}

CMainFrame* MainFrame()
{
    CAurivoApp* app = GetAurivoApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

} // namespace

// Has to run before the radio task's form is asked for: the form and its dialogs use the texts and
// resources registered here.
void RegisterRadioForm()
{
    RegisterRadioStrings();
    RegisterRadioFormResources();
    RegisterStationListResources();
    RegisterSearchStationDialog();
    RegisterAddStationDialog();
    RegisterStationPropertyDialog();
    RegisterFavoritesDialog();
    RegisterRadioFilterDialog();
    RegisterScheduleDialog();
    RegisterUpdatePlaylistDialog();
    RegisterOnlineSearchDialog();
    RegisterTaskForm(TASK_RADIO, [] { return std::make_unique<CRadioForm>(); });
}

CRadioForm::CRadioForm()
    : m_settings(std::make_unique<CSettings>()), m_filter(std::make_unique<RadioFilterList>()),
      m_controller(*this, *this, m_list), m_folderEdit(TRUE, 0)
{
    m_settings->Read();
    m_controller.musicFolder = SaveFolder(GetProfileString(kSection, "MusicFolder", MyMusic().c_str()));
}

CRadioForm::~CRadioForm()
{
    CWnd::KillTimer(CRadioFormController::kTimerRecordings);
}

// The order matters: the stations are loaded before the favourites box is filled, since the group
// names come from the station file, and before the schedule looks up its station by URL. The box
// is created before it is filled.
void CRadioForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    const UINT sections[] = {IDC_STATUS_CAPTION, IDC_LIST_CAPTION, IDC_RECORD_CAPTION};
    const UINT icons[] = {213, 212, 211};
    // A section, its label and its icon share one index, so both arrays need an entry for each
    // element of m_sections.
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        SetUpSectionLabel(m_sections[i], sections[i], this, icons[i]);
    SetUpSkinButton(m_recordTitle, IDC_RECORD_TITLE, this);
    for (auto [button, id] : {std::pair{&m_schedule, IDC_SCHEDULE}, {&m_filterButton, IDC_FILTER}, {&m_more, IDC_MORE}})
        SetUpSkinButton(*button, id, this);
    SetUpLinkButton(m_stationButton, IDC_STATION, this);
    SetStationFont();
    SetUpSkinButton(m_mute, IDC_MUTE, this);
    SetMuteImage(kUnmuteImage);
    if (CWnd* hidden = GetDlgItem(IDC_HIDDEN))
        hidden->ShowWindow(SW_HIDE);
    CreateToolBarAtPlaceholder(m_toolBar, this, IDC_TOOLBAR, IDR_RADIO_TOOLBAR, 0, 2);
    m_favorites.Create(this, IDC_FAVORITES_BOX);
    // Sends the box's posts straight to this form, whose OnWndMsg handles them; without a target
    // they would go to the top-level frame.
    m_favorites.GetBox().target = m_hWnd;
    if (m_volume.SubclassDlgItem(IDC_VOLUME, this) && !m_volume.Init())
        m_volume.ShowWindow(SW_HIDE);
    m_list.CreateOverPlaceholder(WS_VISIBLE | WS_TABSTOP, this, IDC_STATION_LIST);
    m_list.AcceptDroppedFiles();
    if (const CAurivoApp* app = GetAurivoApp())
        m_list.SetSelectedRowBackground(Gdiplus::ColorrefFromArgb(app->m_argbHeadingBand));
    m_list.onClick = [this] {
        if (StationRecord* station = m_list.GetStation())
            m_settings->SelectUrl(station->url);
        UpdateCommands();
    };
    m_list.onDoubleClick = [this] {
        m_controller.Stop();
        m_controller.Play();
        UpdateCommands();
    };
    m_list.onKey = [this](UINT key) { return OnListKey(key); };
    const DWORD favorite = GetProfileInt(kSection, "Favorite", 0);
    m_list.LoadStations(GetDataFilePath("Station.pls", FALSE), favorite);
    if (m_settings->m_startWithLastSettings)
        m_list.SelectUrl(m_settings->m_selectedUrl);
    FillFavorites();
    // Posted, so the filter is applied after this function; SelectFavorite then brings box and
    // list to the same group, or to all stations if the stored group is gone.
    PostMessage(WM_RADIO_SELECT_FAVORITE, favorite);
    m_controller.scheduledStation = GetStationList().FindStationByUrl(m_controller.schedule.m_url);
    SetDlgItemText(IDC_SCHEDULE_TEXT, m_controller.schedule.GetDescription().c_str());
    SetDlgItemText(IDC_FILTER_TEXT, m_filter->GetDescription().c_str());
    m_folderEdit.AttachToDialogItem(this, IDC_MUSIC_FOLDER);
    SetDlgItemText(IDC_MUSIC_FOLDER, m_controller.musicFolder.c_str());
    m_recordTitle.EnableWindow(FALSE);
    for (UINT id : {IDC_STATUS_CAPTION, IDC_TITLE, IDC_INFO, IDC_LIST_CAPTION, IDC_RECORD_CAPTION, IDC_MUSIC_FOLDER})
        BindCtl(static_cast<int>(id), 0, 0, 1, 0);
    for (UINT id : {IDC_MUTE, IDC_VOLUME, IDC_FAVORITES_BOX})
        BindCtl(static_cast<int>(id), 1, 0, 0, 0);
    // The shares of the first three columns add up to the whole, 0.3 + 0.5 + 0.2 = 1; the last
    // three get none.
    std::vector<double> columns{0.3, 0.5, 0.2, 0, 0, 0};
    BindCtl(IDC_STATION_LIST, columns, 0, 0, 1, 1);
    for (UINT id : {IDC_TOOLBAR, IDC_RECORD_CAPTION, IDC_MUSIC_FOLDER, IDC_SCHEDULE_TEXT, IDC_SCHEDULE})
        BindCtl(static_cast<int>(id), 0, 1, id == IDC_RECORD_CAPTION || id == IDC_MUSIC_FOLDER ? 1 : 0, 0);
    for (UINT id : {IDC_MORE, IDC_FILTER_TEXT, IDC_FILTER})
        BindCtl(static_cast<int>(id), 1, 1, 0, 0);
    // Each tick reaches the controller through WM_TIMER and also refreshes the tool bar, about
    // once a second. The destructor ends the timer.
    CWnd::SetTimer(CRadioFormController::kTimerRecordings, 1000);
    UpdateCommands();
}

// The station's name in the labels' font (the form's, else the toolkit's
// default), bold like a link: the link look's own font is smaller.
void CRadioForm::SetStationFont()
{
    LOGFONT lf{};
    // GetObject gives 0 when the form has no font; the toolkit's default is then tried, and when
    // that fails too the button keeps the font it has.
    if (!GetObject(GetFont(), sizeof lf, &lf) && !GetDefaultGuiLogFont(&lf))
        return;
    lf.lfWeight = FW_BOLD;
    // The window does not take over the font it is given, so m_stationFont has to live as long as
    // the button uses it.
    if (m_stationFont.CreateFontIndirect(&lf))
        m_stationButton.SetFont(m_stationFont);
}

// Groups count from 1 and their bits from 0: group 3 gets 1 << 2 = 4. Filling drops the box's
// selection, so SelectFavorite has to follow, at once or through a posted message.
void CRadioForm::FillFavorites()
{
    std::vector<std::pair<std::string, DWORD>> entries{{LoadStringResource(kShowAll), 0},
                                                       {LoadStringResource(kShowResults), kSearchResultsMask}};
    const CPlsFile& file = GetStationList().GetPlsFile();
    for (int group = 1; group <= file.GetFavoriteCount(); ++group)
        entries.emplace_back(file.GetFavoriteName(group), DWORD{1} << (group - 1));
    m_favorites.Fill(entries);
}

void CRadioForm::SelectFavorite(DWORD mask)
{
    // Select returns the mask it really found: for a group that no longer exists that is 0, and
    // the list then shows all stations just as the box says.
    m_list.Filter(m_favorites.Select(mask));
    UpdateCommands();
}

void CRadioForm::UpdateCommands()
{
    if (m_toolBar.m_hWnd)
        m_toolBar.UpdateCommands();
}

// The tool bar's buttons and the station list's menu.
void CRadioForm::OnUpdateCommand(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_controller.IsEnabled(cmdUI.m_nID));
}

std::string CRadioForm::GetPathPattern()
{
    return m_settings->GetPathPattern();
}

void CRadioForm::ShowErrorMessage(UINT stringId)
{
    AfxMessageBox(stringId, MB_OK | MB_ICONERROR);
}

int CRadioForm::OnIdle()
{
    return static_cast<int>(GetStationList().SaveIfModified());
}

HRESULT CRadioForm::OpenStationFile(const std::string& path)
{
    if (FAILED(m_list.ImportFile(path)))
        return E_FAIL;
    m_controller.Play();
    UpdateCommands();
    return S_OK;
}

CDSLibHttpRadio2* CRadioForm::GetVisualizationSource()
{
    StationPlayer* player = m_controller.GetCurrentPlayer();
    // A current player without a radio does not count while others run: the first running one is
    // taken instead. If that has no radio either, the result is null.
    if ((!player || !player->GetRadio()) && !m_controller.Running().empty())
        player = m_controller.Running().front();
    return player && player->GetRadio() ? player->GetRadio()->GetHttpRadio() : nullptr;
}

void CRadioForm::ShowStation(const std::string& text)
{
    SetDlgItemTextIfChanged(this, IDC_STATION, text.c_str());
}

void CRadioForm::ShowTitle(const std::string& text)
{
    SetDlgItemTextIfChanged(this, IDC_TITLE, text.c_str());
}

void CRadioForm::ShowInfo(const std::string& text)
{
    SetDlgItemTextIfChanged(this, IDC_INFO, text.c_str());
}

void CRadioForm::EnableTitleButton(bool enable)
{
    m_recordTitle.EnableWindow(enable ? TRUE : FALSE);
}

void CRadioForm::ShowTitleRecording(bool on)
{
    if (on)
        m_recordTitle.StartBlinking(0, 500);
    else
        m_recordTitle.StopBlinking();
    // The button names what the next click does: the stop text while a title is being recorded,
    // else the record text.
    SetDlgItemText(IDC_RECORD_TITLE, LoadStringResource(on ? kStopTitle : kRecordTitle).c_str());
}

int CRadioForm::GetRadioState() const
{
    const CAurivoApp* app = GetAurivoApp();
    return app ? app->m_nRadioState : 0;
}

void CRadioForm::SetRadioState(int state)
{
    if (CAurivoApp* app = GetAurivoApp())
        app->m_nRadioState = state;
}

void CRadioForm::SetCloseQuestion(const std::string& text)
{
    if (CMainFrame* frame = MainFrame())
        frame->m_strCloseConfirmation = text;
}

void CRadioForm::SetTrayRecording(bool recording)
{
    if (CAurivoApp* app = GetAurivoApp())
        app->SetTrayIcon(recording ? TRUE : FALSE);
}

void CRadioForm::ShowTrayTip(const std::string& tip, const std::string& windowTitle)
{
    CAurivoApp* app = GetAurivoApp();
    if (!app)
        return;
    std::strncpy(app->m_nid.szTip, tip.c_str(), sizeof app->m_nid.szTip - 1);
    // NIM_MODIFY changes just the parts named in uFlags, so the icon stays as it is. The flags
    // remain in m_nid afterwards: code that changes another part has to set its own.
    app->m_nid.uFlags = NIF_TIP;
    Shell_NotifyIcon(NIM_MODIFY, &app->m_nid);
    if (app->m_pMainWnd)
        app->m_pMainWnd->SetWindowText(windowTitle.c_str());
}

bool CRadioForm::AskCancelRecording()
{
    return AfxMessageBox(kCancelQuestion, MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

// Posted: the box's own loop would run the next stream events inside the
// one that asked for it.
void CRadioForm::Tell(const std::string& text)
{
    // The text is captured by value, as the caller's string may be gone when the box opens.
    ui::Post([text] { AfxMessageBox(text, MB_OK | MB_ICONERROR); });
}

void CRadioForm::LetMessagesThrough()
{
    PumpWaitingMessages(nullptr, 50);
}

void CRadioForm::Import()
{
    FileDialogRequest request;
    request.owner = m_hWnd;
    request.mustExist = true;
    request.filter = LoadStringResource(kPlaylistFilter) + "|";
    std::string path;
    if (RunFileDialog(request, path))
        m_list.ImportFile(path);
}

void CRadioForm::Export(bool selection)
{
    FileDialogRequest request;
    request.owner = m_hWnd;
    request.filter = LoadStringResource(kPlaylistFilter) + "|";
    // A group's mask is one bit: 4 equals 1 << 2 and picks the name of group 3. Mask 0 equals none
    // of them, so the proposed file is Station.pls.
    const DWORD mask = m_favorites.GetSelectedMask();
    const CPlsFile& file = GetStationList().GetPlsFile();
    std::string name;
    for (int group = 1; group <= file.GetFavoriteCount(); ++group)
        if (mask == DWORD{1} << (group - 1))
            name = file.GetFavoriteName(group);
    // The group's name comes from the station file: it names a file in the
    // chooser's folder, never another folder.
    std::replace_if(name.begin(), name.end(), [](unsigned char c) { return c == '/' || c < 0x20; }, '_');
    // A group named "Rock/Pop" is "Rock_Pop" by now. One or two dots alone are directory names and
    // count as no name.
    if (name == "." || name == "..")
        name.clear();
    request.path = (name.empty() ? std::string("Station") : name) + ".pls";
    std::string path;
    if (!RunFileDialog(request, path))
        return;
    // Looks for a dot in the file name alone: "/a.b/list" has its last slash at 4, so the search
    // starts at 5 and ".pls" is added. Without a slash npos + 1 is 0, the start of the text.
    if (path.find('.', path.rfind('/') + 1) == std::string::npos)
        path += ".pls";
    if (selection)
        m_list.ExportSelection(path);
    else
        m_list.ExportAll(path);
}

void CRadioForm::AddByUrl()
{
    CAddStationDlg dialog(this);
    if (dialog.DoModal() == IDOK)
        m_list.AddUrl(dialog.GetUrl());
}

void CRadioForm::OrganizeFavorites(bool newGroup)
{
    CFavoritesDlg dialog(this, GetStationList(), newGroup);
    if (dialog.DoModal() != IDOK)
        return;
    if (newGroup && dialog.GetCreatedGroup())
        m_list.AddSelectionToFavorite(dialog.GetCreatedGroup());
    FillFavorites();
    // Puts back the group shown before, as refilling emptied the box.
    SelectFavorite(m_list.GetFilter());
}

void CRadioForm::RemoveFromFavorites()
{
    // Clears the shown group's bit in each selected station: favorites 6 with filter 2 leaves 4.
    // With filter 0 the inverted mask keeps every bit, so nothing is removed.
    for (StationRecord* station : m_list.GetSelectedStations())
        station->favorites &= ~m_list.GetFilter();
    GetStationList().SetModified();
    // Filters again by the box's mask once this command is over, so the stations taken out leave
    // the group shown.
    PostMessage(WM_COMMAND, MAKEWPARAM(ID_FAVORITE_SELECT, 0));
}

void CRadioForm::ChangeSchedule()
{
    CScheduleDlg dialog(this, m_controller.schedule, GetStationList());
    if (dialog.DoModal() == IDOK) {
        m_controller.scheduledStation = GetStationList().FindStationByUrl(m_controller.schedule.m_url);
        SetDlgItemText(IDC_SCHEDULE_TEXT, m_controller.schedule.GetDescription().c_str());
    }
    // Runs after Cancel too, not just after a change.
    m_controller.ScheduleTick();
}

void CRadioForm::ChangeFilter()
{
    CDlgRadioFilter dialog(this, *m_filter);
    if (dialog.DoModal() == IDOK)
        SetDlgItemText(IDC_FILTER_TEXT, m_filter->GetDescription().c_str());
}

// Does nothing without a connected radio. The present state is read from the radio itself, not
// kept in the form, so picture and sound are both switched from the same value.
void CRadioForm::ToggleMute()
{
    StationPlayer* player = m_controller.GetCurrentPlayer();
    CDSLibHttpRadio2* radio = player && player->GetRadio() ? player->GetRadio()->GetHttpRadio() : nullptr;
    RadioStatus status{};
    if (!radio || FAILED(radio->GetStatus(&status)) || !status.bytes[kStatusConnected])
        return;
    const bool muted = status.bytes[kStatusMuted] != 0;
    radio->Mute(!muted);
    SetMuteImage(muted ? kUnmuteImage : kMuteImage);
}

void CRadioForm::SetMuteImage(UINT imageId)
{
    m_mute.SetSkin(CVRXVisualManager::GetInstance().GetButtonSkinId(), 7, imageId);
}

void CRadioForm::MoveAndPlay(int step)
{
    // At either end the selection stays: from row 0 a step of -1 gives -1, which is no row. The
    // controller is asked to play all the same.
    const int row = m_list.GetSelectedRow() + step;
    if (row >= 0 && row < m_list.GetItemCount())
        m_list.SelectRow(row, TRUE);
    // Lets waiting messages, such as those of the new selection, be handled before playing starts.
    PumpWaitingMessages(nullptr, 300);
    m_controller.Play();
}

// The genre download fills the whole list, not the group shown: its
// stations join no group, and the list and the favourites box show all
// stations, the new ones with them. A cancelled download changes nothing.
void CRadioForm::DownloadGenres()
{
    const DWORD shown = m_list.GetFilter();
    SelectFavorite(0);
    CDlgInternetUpdatePlaylist dialog(this, m_list);
    if (dialog.DoModal() != IDOK)
        SelectFavorite(shown);
}

void CRadioForm::ShowCurrentStation()
{
    StationPlayer* player = m_controller.GetCurrentPlayer();
    // SelectPlayer can fail because the player's station is not among those shown; with all
    // stations shown it is tried a second time.
    if (!player || SUCCEEDED(m_list.SelectPlayer(player)))
        return;
    SelectFavorite(0);
    m_list.SelectPlayer(player);
}

bool CRadioForm::OnCommand(UINT id)
{
    CRadioFormController& c = m_controller;
    // These commands add the selection to a group, the bit being the distance from 100: 103 gives
    // 1 << 3 = 8, the mask FillFavorites gives group 4.
    if (id >= 100 && id < 200) {
        m_list.AddSelectionToFavorite(DWORD{1} << (id - 100));
        return true;
    }
    switch (id) {
    case 32803: c.Play(); break;
    case 32804: c.Stop(); break;
    case 32805: c.Record(); break;
    case 32806: c.StopRecordings(Down(VK_SHIFT)); break;
    case 32807: Import(); break;
    case 32808: AddByUrl(); break;
    case 32809: { CVRXWaitCursor wait; c.DeleteSelected(); } break;
    case 32810: m_list.ShowProperties(m_list.GetSelectedRow()); break;
    case 32812: DownloadGenres(); break;
    case 32819: m_list.ShowSearch(); break;
    case 32823: OrganizeFavorites(false); break;
    case 32824: c.Previous(); break;
    case 32825: c.Next(); break;
    // Stores the mask for the next start. SelectFavorite does not, so a switch made by the
    // program, as in DownloadGenres, is not remembered.
    case ID_FAVORITE_SELECT: {
        const DWORD mask = m_favorites.GetSelectedMask();
        m_list.Filter(mask);
        WriteProfileInt(kSection, "Favorite", static_cast<int>(mask));
        break;
    }
    case 32828: OrganizeFavorites(true); break;
    case 32831: RemoveFromFavorites(); break;
    case 32832: Export(false); break;
    case 32833: Export(true); break;
    case 32834: RunShellHook(GetShellHooks().onlineSearch, static_cast<CWnd*>(this), std::string()); break;
    case 32811: break;
    case IDC_MUTE: ToggleMute(); break;
    case IDC_RECORD_TITLE: ToggleRecording(); break;
    case IDC_SCHEDULE: ChangeSchedule(); break;
    case IDC_FILTER: ChangeFilter(); break;
    case IDC_STATION: ShowCurrentStation(); break;
    case IDC_MORE:
        if (CAurivoApp* app = GetAurivoApp())
            app->SwitchToTask(TASK_GENERAL);
        break;
    default:
        return false;
    }
    return true;
}

// The result tells whether the key was used; false means it was not handled here. A key without a
// case of its own below comes as an ordinary command number and goes through OnCommand, like the
// same command from the tool bar.
bool CRadioForm::OnListKey(UINT key)
{
    const UINT command = RadioKeyCommand(key, Down(VK_CONTROL), Down(VK_MENU));
    switch (command) {
    case kKeyNone:
        return false;
    case kKeySaveList: {
        CVRXWaitCursor wait;
        GetStationList().Save();
        return true;
    }
    case kKeyFindNext:
        m_list.FindNext();
        return true;
    case kKeyScan:
        m_controller.ToggleScan(GetProfileInt(kSection, "ScanInterval", 10000));
        return true;
    case kKeySelectAll:
        m_list.SelectAllRows();
        UpdateCommands();
        return true;
    case kKeyRecordToggle: {
        StationPlayer* player = m_list.GetPlayer(-1, false);
        return OnCommand(player && player->IsRecording() ? 32806 : 32805);
    }
    case kKeyStopAll:
        m_controller.Stop();
        m_controller.StopUntimedRecordings();
        return true;
    case kKeyRowUp:
    case kKeyRowDown:
        MoveAndPlay(command == kKeyRowUp ? -1 : 1);
        return true;
    default:
        OnCommand(command);
        UpdateCommands();
        return true;
    }
}

// The text as typed is kept; recordings go to the folder it names.
void CRadioForm::OnMusicFolderTyped()
{
    const std::string text = GetDlgItemText(IDC_MUSIC_FOLDER);
    WriteProfileString(kSection, "MusicFolder", text.c_str());
    // Runs at each change of the text: while "/music" is being typed, "/mus" may name no folder
    // yet, and musicFolder is the user's music folder until the path is complete.
    m_controller.musicFolder = SaveFolder(text);
}

// Once the user leaves the edit (or chose a folder with its button), it shows
// and keeps the folder recordings go to.
void CRadioForm::ShowMusicFolder()
{
    m_controller.musicFolder = SaveFolder(GetDlgItemText(IDC_MUSIC_FOLDER));
    SetDlgItemTextIfChanged(this, IDC_MUSIC_FOLDER, m_controller.musicFolder.c_str());
    WriteProfileString(kSection, "MusicFolder", m_controller.musicFolder.c_str());
}

BOOL CRadioForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == CVRXEditFileOrFolder::s_uiRegMsgId_Clicked && reinterpret_cast<CWnd*>(wParam) == &m_folderEdit) {
        ShowMusicFolder();
        *result = 0;
        return TRUE;
    }
    switch (message) {
    case WM_COMMAND: {
        const UINT id = LOWORD(static_cast<DWORD>(wParam)), code = HIWORD(static_cast<DWORD>(wParam));
        if (id == IDC_MUSIC_FOLDER) {
            if (code == EN_CHANGE)
                OnMusicFolderTyped();
            if (code == EN_KILLFOCUS)
                ShowMusicFolder();
            return CIRadioForm::OnWndMsg(message, wParam, lParam, result);
        }
        // BN_CLICKED is 0, the code that menu commands and the posted ID_FAVORITE_SELECT carry as
        // well, so all of these pass; other notifications go to the base class. The box's own are
        // left out, as its choice arrives as ID_FAVORITE_SELECT.
        if (id == IDC_FAVORITES_BOX || code != BN_CLICKED || !OnCommand(id))
            break;
        UpdateCommands();
        *result = 0;
        return TRUE;
    }
    case WM_RADIO_STREAM_INFO:
        // The controller takes the event first, so the commands are updated from the state after
        // it.
        m_controller.OnStreamEvent(reinterpret_cast<StreamInfoRecord*>(wParam), reinterpret_cast<StationPlayer*>(lParam));
        WakeVisualization();
        UpdateCommands();
        *result = 0;
        return TRUE;
    case WM_RADIO_SELECT_FAVORITE:
        SelectFavorite(static_cast<DWORD>(wParam));
        *result = 0;
        return TRUE;
    // Each timer message of this window goes to the controller and none to the base class: a timer
    // added to the form has to be handled in the controller's OnTimer.
    case WM_TIMER:
        m_controller.OnTimer(static_cast<UINT>(wParam));
        UpdateCommands();
        *result = 0;
        return TRUE;
    default:
        break;
    }
    return CIRadioForm::OnWndMsg(message, wParam, lParam, result);
}

/*
 * Lets the user tick genres and fetches the playlist of each ticked one into the station list.
 * Genres() is the shared table: its order gives the list rows, and the row number is used as the
 * index back into it. OnInitDialog fills the rows from the stored ticks; OnOK runs Download, which
 * stores the ticks, fetches one genre after another and gathers the failures into a single
 * message.
 */
#include "app/radio/DlgInternetUpdatePlaylist.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/radio/StationListCtrl.h"
#include "platform/ui/WindowIcon.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXWndTools.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/controls/VrxAnalysingFiles.h"

namespace {

constexpr UINT kGenreColumn = 2316;
constexpr UINT kUpdateColumn = 2319;

constexpr const char* kSection = "Settings";
// The built-in playlist folder, used when the machine-wide value is not set.
constexpr const char* kDefaultFolder = "https://playlists.varnholt-media.example/genres/";
// Download puts the playlist folder in %1 and the names of the failed genres, separated by commas,
// in %2.
constexpr const char* kFailedText = "No se han podido descargar de «%1» las listas de estos géneros:\n%2\n"
                                    "Compruebe la conexión a Internet y vuelva a intentarlo.";

// Without an application object the program counts as not closing, so the download can run on its
// own.
bool ProgramClosing()
{
    const CAurivoApp* app = GetAurivoApp();
    return app && app->IsCloseRequested();
}

} // namespace

const std::array<Genre, kGenreCount>& Genres()
{
    // Rows and entries must stay in step, so the list is never to be sorted or filtered without
    // changing Download. kGenreCount must equal the number of entries: one too many does not
    // compile, while one too few leaves an entry with null strings. The last field names the
    // setting that holds the tick; renaming it drops the user's stored choice.
    static const std::array<Genre, kGenreCount> genres{{
        {2055, "70s", "70s.pls", "Update70s"},
        {2268, "80s", "80s.pls", "Update80s"},
        {2061, "Alternativo", "alternative.pls", "UpdateAlternative"},
        {2056, "Ambiental", "ambient.pls", "UpdateAmbient"},
        {2269, "clásica", "classical.pls", "UpdateClassical"},
        {2278, "Comedia", "comedy.pls", "UpdateComedy"},
        {2304, "country", "country.pls", "UpdateCountry"},
        {2305, "Dance", "dance.pls", "UpdateDance"},
        {2057, "Electronica", "electronic.pls", "UpdateElectronic"},
        {2306, "Funk", "funk.pls", "UpdateFunk"},
        {2058, "Industrial", "industrial.pls", "UpdateIndustrial"},
        {2307, "jazz", "jazz.pls", "UpdateJazz"},
        {2308, "Metal", "metal.pls", "UpdateMetal"},
        {2309, "Mixed", "mixed.pls", "UpdateMixed"},
        {2310, "Pop", "pop.pls", "UpdatePop"},
        {2059, "Punk", "punk.pls", "UpdatePunk"},
        {2311, "Rap", "rap.pls", "UpdateRap"},
        {2312, "RnB", "rnb.pls", "UpdateRnb"},
        {2313, "rock", "rock.pls", "UpdateRock"},
        {2314, "Talk", "talk.pls", "UpdateTalk"},
        {2315, "Techno", "techno.pls", "UpdateTechno"},
        {2060, "Wave", "wave.pls", "UpdateWave"},
        {2277, "Mundo", "world.pls", "UpdateWorld"},
    }};
    return genres;
}

std::string PlaylistFolder()
{
    std::string folder;
    // An empty value counts as not set. That also keeps folder.back() below valid, since it needs
    // at least one character.
    if (FAILED(CVRXRegistry::GetMachineEntry(kSection, "PlaylistURL", &folder)) || folder.empty())
        folder = kDefaultFolder;
    // Download appends the bare file name, so the separator has to be there: a folder ending in
    // "genres" becomes "genres/", and then "genres/70s.pls".
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

void RegisterUpdatePlaylistDialog()
{
    // The genre names go into the string table because the dialog reads them back by textId, for
    // the rows and for the failure message.
    for (const Genre& genre : Genres())
        RegisterStringTable({{genre.textId, genre.text}});
    RegisterStringTable({{kGenreColumn, "Genero"}, {kUpdateColumn, "Actualización"}});
    constexpr DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
    RegisterDialogTemplate({IDD_UPDATE_PLAYLIST,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                            0,
                            0,
                            // Wide enough for the whole caption in the title bar.
                            260,
                            230,
                            "Actualización de la lista de reproducción por Internet",
                            {
                                {IDC_GENRE_PROMPT, "Static", "Seleccionar los géneros que deseas descargar ahora",
                                 SS_LEFT, 7, 7, 246, 10},
                                {IDC_GENRE_LIST, "Static", "", SS_LEFT, 7, 20, 246, 168},
                                {IDC_SELECT_ALL, "Button", "Seleccionar &todo", push, 7, 191, 118, 14},
                                {IDC_SELECT_NONE, "Button", "No seleccionar &ninguno", push, 135, 191, 118, 14},
                                {IDOK, "Button", "&Descarga", BS_DEFPUSHBUTTON | WS_TABSTOP, 149, 210, 50, 14},
                                {IDCANCEL, "Button", "&Cancelar", push, 203, 210, 50, 14},
                            }});
}

// The dialog keeps a reference to the station list, which must outlive it. The message box is only
// the default for showMessage; a caller may replace it before Download runs.
CDlgInternetUpdatePlaylist::CDlgInternetUpdatePlaylist(CWnd* parent, CStationListCtrl& stations)
    : CVRXResizeableDialog(IDD_UPDATE_PLAYLIST, parent),
      showMessage([](const std::string& text) { AfxMessageBox(text, MB_OK | MB_ICONWARNING); }), m_stations(stations)
{
}

BOOL CDlgInternetUpdatePlaylist::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    if (CAurivoApp* app = GetAurivoApp())
        SetWindowIcon(m_hWnd, app->m_hAppIcon);
    // Matched by index with m_buttons, so the array needs as many ids as there are buttons.
    const UINT buttons[] = {IDOK, IDCANCEL, IDC_SELECT_ALL, IDC_SELECT_NONE};
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        SetUpSkinButton(m_buttons[i], buttons[i], this);
    m_list.CreateOverPlaceholder(WS_VISIBLE | WS_TABSTOP, this, IDC_GENRE_LIST);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, LoadStringResource(kGenreColumn), HDF_LEFT, 200);
    // Wide enough for its heading in the toolkit's font (60 held it in a
    // smaller one).
    m_list.InsertColumn(1, LoadStringResource(kUpdateColumn), HDF_CENTER, 100);
    for (const Genre& genre : Genres()) {
        const int row = m_list.InsertRow(m_list.GetItemCount(), LoadStringResource(genre.textId));
        // A tick that was never stored reads as 1, so at first use all genres are ticked.
        m_list.SetCellCheck(row, 1, GetProfileInt(kSection, genre.tickValue, 1) ? 1 : 0);
    }
    CreateChildToolTips(this, &m_toolTip, -1, 10000);
    BindCtl(IDC_GENRE_LIST, 0, 0, 1, 1);
    BindCtl(IDC_SELECT_ALL, 0, 1, 0, 0);
    BindCtl(IDC_SELECT_NONE, 0, 1, 0, 0);
    BindCtl(IDOK, 1, 1, 0, 0);
    BindCtl(IDCANCEL, 1, 1, 0, 0);
    return TRUE;
}

// Changes the boxes only. Nothing is stored until Download, so cancelling the dialog forgets the
// change.
void CDlgInternetUpdatePlaylist::TickAll(bool tick)
{
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_list.SetCellCheck(row, 1, tick ? 1 : 0);
}

void CDlgInternetUpdatePlaylist::Download()
{
    CWnd* top = GetParent() ? GetParent() : this;
    const std::string folder = PlaylistFolder();
    int ticked = 0;
    for (int row = 0; row < kGenreCount; ++row) {
        const bool on = m_list.GetCellCheck(row, 1) == 1;
        // Written for unticked genres as well, and before the first transfer, so that the choice
        // is kept even if the user cancels the download.
        WriteProfileInt(kSection, Genres()[static_cast<std::size_t>(row)].tickValue, on ? 1 : 0);
        ticked += on ? 1 : 0;
    }
    CVrxAnalysingFiles progress(top);
    // The total counts the ticked genres only, matching the one Step for each of them below: with
    // 3 of 23 ticked it is 3.
    progress.m_nTotal = ticked;
    // The user's cancel, and a close of the program, end the transfer under way.
    const auto keepGoing = [&progress] { return progress.Poll() && !ProgramClosing(); };
    std::string failed;
    for (int row = 0; row < kGenreCount && keepGoing(); ++row) {
        if (m_list.GetCellCheck(row, 1) != 1)
            continue;
        const Genre& genre = Genres()[static_cast<std::size_t>(row)];
        const std::string url = folder + genre.file;
        progress.Step(url);
        // Polled again after the step, so that a cancel made by then starts no new transfer.
        // AddUrl gets the same check to use during the transfer.
        const bool added = keepGoing() && m_stations.AddUrl(url, keepGoing) == S_OK;
        // This has to come before the test of added: a transfer cut short by the user is not a
        // failure and must not be listed as one. Genres that failed earlier are still reported.
        if (!keepGoing())
            break;
        // Two failures give, for example, "70s, jazz"; the loop goes on with the next genre.
        if (!added)
            failed += (failed.empty() ? "" : ", ") + LoadStringResource(genre.textId);
        if (afterGenre)
            afterGenre(progress, row);
    }
    progress.Finish(false);
    // Shown once after the loop rather than per genre, and left out while the program is closing,
    // when a message box would hold it up.
    if (!failed.empty() && !ProgramClosing())
        showMessage(FormatInsert(kFailedText, {folder, failed}));
}

void CDlgInternetUpdatePlaylist::OnOK()
{
    // Runs while the dialog is still open, because Download reads the ticks from the list control.
    Download();
    CVRXResizeableDialog::OnOK();
}

BOOL CDlgInternetUpdatePlaylist::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The high word of wParam holds the notification and the low word the control. Only the two
    // selection buttons are handled here; the rest, OK and Cancel included, goes to the base
    // class.
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        const UINT id = LOWORD(static_cast<DWORD>(wParam));
        if (id == IDC_SELECT_ALL || id == IDC_SELECT_NONE) {
            TickAll(id == IDC_SELECT_ALL);
            *result = 0;
            return TRUE;
        }
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}

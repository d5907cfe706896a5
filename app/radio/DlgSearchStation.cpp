/*
 * Searches the station list for a text, either stepping to the next matching row or marking the
 * matches and having them shown. Both ways start from ReadValues, which turns the controls into a
 * StationSearch, and both compare through StationSearch::Matches. The window is modeless:
 * CreateAndShow builds it, Find leaves it open, ShowAll hides it, and closing runs SaveAndClose.
 * The DestroyWindow there leads to PostNcDestroy, which deletes the object, so it has to live on
 * the heap.
 */
#include "app/radio/DlgSearchStation.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/radio/StationList.h"
#include "app/radio/StationListCtrl.h"
#include "platform/ui/WindowIcon.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VRXWindowPlacement.h"
#include "vrx/VRXWndTools.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kPlacement = "PosDlgSearchStation";
constexpr UINT kFindNext = 2324;
// List columns in the order of the ticked array in RowMatches: name 1, genre 3, bitrate 4, type 5.
// The two arrays are paired by index and must change together.
constexpr int kColumnOf[] = {1, 3, 4, 5};

// Ties a check box to its profile value and, through a pointer to member, to the StationSearch
// flag it sets. OnInitDialog, ReadValues and SaveAndClose loop over the table, so a new row is
// loaded, read and saved without touching them.
struct Option {
    UINT id;
    const char* value;
    bool StationSearch::*field;
};
constexpr Option kOptions[] = {
    {IDC_SEARCH_NAME, "StationSearchByName", &StationSearch::name},
    {IDC_SEARCH_GENRE, "StationSearchByGenre", &StationSearch::genre},
    {IDC_SEARCH_BITRATE, "StationSearchByBitrate", &StationSearch::bitrate},
    {IDC_SEARCH_TYPE, "StationSearchByType", &StationSearch::type},
    {IDC_SEARCH_IGNORE_CASE, "StationSearchIgnoreCase", &StationSearch::ignoreCase},
};

// Brings a text into the form that is compared. With both switches on, "Radio 5 Live" becomes
// "RADIO5LIVE".
std::string Prepared(std::string text, const StationSearch& search)
{
    // strchr also finds the terminating null of its list, so the test of c keeps a null character
    // from counting as a blank.
    if (search.ignoreBlanks)
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::strchr(" \t\v\f\n\r", c) && c; }),
                   text.end());
    if (search.ignoreCase)
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

bool StationSearch::Matches(const std::string& candidate) const
{
    // Both sides go through the same preparation, otherwise an upper-cased search text would miss
    // a lower-case candidate. An empty search text, or one of blanks while blanks are ignored, is
    // found in any candidate.
    return Prepared(candidate, *this).find(Prepared(text, *this)) != std::string::npos;
}

void RegisterSearchStationDialog()
{
    RegisterStringTable({{kFindNext, "&Encontrar el siguiente"}});
    constexpr DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    RegisterDialogTemplate({IDD_SEARCH_STATION,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                            0,
                            0,
                            250,
                            150,
                            "Buscar una emisora",
                            {
                                {IDC_SEARCH_CATEGORIES, "Static", "Categorias", SS_LEFT, 7, 7, 236, 12},
                                {IDC_SEARCH_NAME, "Button", "&Nombre de la emisora", check, 14, 22, 110, 10},
                                {IDC_SEARCH_GENRE, "Button", "&Genero", check, 130, 22, 100, 10},
                                {IDC_SEARCH_BITRATE, "Button", "&Bitrate", check, 14, 36, 110, 10},
                                {IDC_SEARCH_TYPE, "Button", "Stream &tipo", check, 130, 36, 100, 10},
                                {IDC_SEARCH_IGNORE_CASE, "Button", "&Ignorar proceso", check, 14, 50, 110, 10},
                                {IDC_SEARCH_IGNORE_BLANKS, "Button", "Ignorar &espacio en blanco", check, 130, 50,
                                 110, 10},
                                {IDC_SEARCH_FOR, "Static", "Buscar para", SS_LEFT, 7, 68, 236, 12},
                                {IDC_SEARCH_TEXT, "Edit", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, 14, 84, 229, 13,
                                 WS_EX_CLIENTEDGE},
                                {IDC_SEARCH_SHOW_ALL, "Button", "&Mostrar todos los resultados",
                                 BS_PUSHBUTTON | WS_TABSTOP, 7, 129, 104, 14},
                                {IDOK, "Button", "Enc&ontrar", BS_DEFPUSHBUTTON | WS_TABSTOP, 115, 129, 78, 14},
                                {IDCANCEL, "Button", "&Cancelar", BS_PUSHBUTTON | WS_TABSTOP, 197, 129, 46, 14},
                            }});
}

CDlgSearchStation::CDlgSearchStation(CStationListCtrl& list) : CVRXResizeableDialog(IDD_SEARCH_STATION, nullptr), m_list(list)
{
}

BOOL CDlgSearchStation::CreateAndShow()
{
    if (!Create(IDD_SEARCH_STATION, m_list.GetParent()))
        return FALSE;
    if (!m_placed) {
        // Centring comes first so that a restored placement has the last word.
        CentreOnOwner(this, &m_list);
        CVRXWindowPlacement placement;
        placement.Restore(m_hWnd, kPlacement);
        m_placed = true;
    }
    // A placement kept from a larger screen may reach past this one.
    KeepInWorkArea(this);
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDlgSearchStation::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    if (CAurivoApp* app = GetAurivoApp())
        SetWindowIcon(m_hWnd, app->m_hAppIcon);
    SetUpSectionLabel(m_categories, IDC_SEARCH_CATEGORIES, this, 212);
    SetUpSectionLabel(m_searchFor, IDC_SEARCH_FOR, this, 222);
    SetUpSkinButton(m_find, IDOK, this);
    SetUpSkinButton(m_cancel, IDCANCEL, this);
    SetUpSkinButton(m_showAll, IDC_SEARCH_SHOW_ALL, this);
    for (const Option& option : kOptions)
        SetChecked(this, option.id, GetProfileInt(kSection, option.value, 1) != 0);
    // This box has no row in kOptions: it starts ticked each time and its state is not saved.
    SetChecked(this, IDC_SEARCH_IGNORE_BLANKS, true);
    SetDlgItemText(IDC_SEARCH_TEXT, GetProfileString(kSection, "StationSearchLastSearch", "").c_str());
    for (UINT id : {IDC_SEARCH_CATEGORIES, IDC_SEARCH_FOR, IDC_SEARCH_TEXT})
        BindCtl(static_cast<int>(id), 0, 0, 1, 0);
    BindCtl(IDC_SEARCH_SHOW_ALL, 0, 1, 0, 0);
    BindCtl(IDOK, 1, 1, 0, 0);
    BindCtl(IDCANCEL, 1, 1, 0, 0);
    return TRUE;
}

StationSearch CDlgSearchStation::ReadValues() const
{
    StationSearch search;
    for (const Option& option : kOptions)
        search.*option.field = IsChecked(this, option.id);
    search.ignoreBlanks = IsChecked(this, IDC_SEARCH_IGNORE_BLANKS);
    search.text = GetDlgItemText(IDC_SEARCH_TEXT);
    return search;
}

bool CDlgSearchStation::RowMatches(const StationSearch& search, int row) const
{
    const bool ticked[] = {search.name, search.genre, search.bitrate, search.type};
    for (int i = 0; i < 4; ++i)
        if (ticked[i] && search.Matches(m_list.GetItemText(row, kColumnOf[i])))
            return true;
    return false;
}

void CDlgSearchStation::Find()
{
    const StationSearch search = ReadValues();
    if (m_firstFind) {
        SetDlgItemText(IDOK, LoadStringResource(kFindNext).c_str());
        m_firstFind = false;
    }
    const int rows = m_list.GetItemCount();
    // The search begins below the selection. With five rows and row 3 selected, start is 4 and the
    // rows are tried as 4, 0, 1, 2, 3, so the selected row comes last and is found again if it is
    // the sole match.
    int start = m_list.GetSelectedRow() + 1;
    if (start <= 0 || start >= rows)
        start = 0;
    // With an empty list the loop body never runs, so the remainder by zero is not reached.
    for (int i = 0; i < rows; ++i) {
        const int row = (start + i) % rows;
        if (RowMatches(search, row)) {
            m_list.SelectRow(row, TRUE);
            return;
        }
    }
}

void CDlgSearchStation::ShowAll()
{
    CVRXWaitCursor wait;
    const StationSearch search = ReadValues();
    // Goes through the stations themselves rather than the list rows, so the result does not
    // depend on which rows the list shows.
    CStationList& stations = m_list.GetStationList();
    for (int i = 0; i < stations.GetCount(); ++i) {
        StationRecord* station = stations.GetStationAt(i);
        // The mark of an earlier search is cleared first; otherwise old matches would be shown
        // with the new ones.
        station->favorites &= ~kSearchResultsMask;
        const bool found = (search.name && search.Matches(station->title)) ||
                           (search.genre && search.Matches(station->genre)) ||
                           (search.bitrate && search.Matches(station->bitrate)) ||
                           (search.type && search.Matches(station->type));
        if (found)
            station->favorites |= kSearchResultsMask;
    }
    HWND target = m_notifyWindow ? m_notifyWindow : (m_list.GetParent() ? m_list.GetParent()->m_hWnd : nullptr);
    if (target)
        ::PostMessage(target, WM_RADIO_SELECT_FAVORITE, kSearchResultsMask, 0);
    else
        m_list.Filter(kSearchResultsMask);
    ShowWindow(SW_HIDE);
}

void CDlgSearchStation::SaveAndClose()
{
    CVRXWindowPlacement placement;
    // Placement and controls are read while the window exists. After DestroyWindow there is
    // nothing left to read and the object itself may be gone, so that call stays last.
    placement.Read(m_hWnd);
    placement.Save(kPlacement);
    const StationSearch search = ReadValues();
    for (const Option& option : kOptions)
        WriteProfileInt(kSection, option.value, search.*option.field ? 1 : 0);
    WriteProfileString(kSection, "StationSearchLastSearch", search.text.c_str());
    DestroyWindow();
}

void CDlgSearchStation::OnOK()
{
    // The base OnOK is not called, so the dialog stays open for the next search.
    Find();
}

void CDlgSearchStation::OnCancel()
{
    SaveAndClose();
}

void CDlgSearchStation::PostNcDestroy()
{
    // The list has to be told before the delete, since m_list is a member of this object.
    m_list.OnSearchDialogGone();
    delete this;
}

BOOL CDlgSearchStation::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == IDC_SEARCH_SHOW_ALL &&
        HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        ShowAll();
        *result = 0;
        return TRUE;
    }
    // VK_F1 + 2 is F3: it repeats the search when the key is released.
    if (message == WM_KEYUP && wParam == VK_F1 + 2) {
        Find();
        *result = 0;
        return TRUE;
    }
    if (message == WM_CLOSE) {
        // The object may be deleted on return from here; what follows touches only the caller's
        // result, no member.
        SaveAndClose();
        *result = 0;
        return TRUE;
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}

/*
 * Shows the stations of one station list as rows, with row r of the control standing for
 * m_rowStations[r]; the two must change together. Adding, importing and sorting change the data
 * first and then call Filter, which rebuilds both from the list, while DeleteRow edits both in
 * place. Selecting a station means finding its pointer in m_rowStations, so it works only after
 * the rebuild. Window messages enter through OnWndMsg, which answers drops, header presses and the
 * context menu itself and leaves the rest to the base class. Message boxes and the form's
 * reactions are replaceable function members.
 */
#include "app/radio/StationListCtrl.h"

#include "app/radio/DlgSearchStation.h"
#include "app/radio/StationList.h"
#include "app/radio/StationOrder.h"
#include "app/radio/StationPlayer.h"
#include "app/radio/StationPropertyDlg.h"
#include "app/radio/StationText.h"
#include "vrx/controls/VRXFileDropTarget.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PopupMenu.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTextLines.h"
#include "vrx/VRXTime.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VrxMessageBox.h"

#include <algorithm>
#include <numeric>
#include <cstring>
#include <strings.h>

namespace {

// These three arrays run in parallel by column, 0 to 5. FillRow, RefreshRow and CompareStations
// use the same numbers, and the loops count to a literal 6, so a new column has to be added in all
// these places.
constexpr UINT kColumnTitles[] = {2094, 2096, 2097, 2098, 2099, 2100};
constexpr int kColumnWidths[] = {100, 120, 120, 75, 60, 52};
constexpr int kColumnAlign[] = {HDF_LEFT, HDF_LEFT, HDF_LEFT, HDF_CENTER, HDF_LEFT, HDF_LEFT};
constexpr UINT kInvalidUrl = 2297;
constexpr COLORREF kEvenRowBack = 0xD8E6E8; // red E8, green E6, blue D8
constexpr COLORREF kSelectedRowText = 0x202020;
constexpr COLORREF kSelectedRowBack = 0xCDCDCD;
// Favourite groups count from 1, so group g has command 100 + g - 1: group 3 is command 102.
constexpr UINT kFirstGroupCommand = 100;
constexpr UINT kNewFavorite = 32828;
constexpr UINT kRemoveFromFavorites = 32831;
constexpr const char* kSaveFailedText =
    "No se ha podido guardar la lista de emisoras en «%1».\n"
    "Compruebe que queda espacio en el disco y que se puede escribir en la carpeta, y pulse Reintentar.\n"
    "Con Cancelar se pierden los cambios de esta sesión.";

constexpr const char* kLeftOutText = "Entradas de la lista que no son direcciones válidas y no se han añadido: %1";

bool StartsWithNoCase(const std::string& text, const char* start)
{
    return ::strncasecmp(text.c_str(), start, std::char_traits<char>::length(start)) == 0;
}

std::string Trimmed(std::string text)
{
    const char* blanks = " \t\r\n";
    // A text of blanks alone gives npos, and then the whole text is erased.
    text.erase(0, text.find_first_not_of(blanks) == std::string::npos ? text.size() : text.find_first_not_of(blanks));
    while (!text.empty() && (std::strchr(blanks, text.back()) || text.back() == '/'))
        text.pop_back();
    return text;
}

} // namespace

void RegisterStationListResources()
{
    RegisterStringTable({
        {2094, "Estado"},
        {2096, "Nombre"},
        {2097, "URL"},
        {2098, "Genero"},
        {2099, "Bit rate"},
        {2100, "Tipo"},
        {2297, "La URL introducida no es valida"},
    });
    // An entry with id 0 is a separator; ShowContextMenu tests the id, not the text.
    RegisterMenuResource(IDR_STATION_CONTEXT_MENU, "CONTEXTMENU",
                         {{32803, "&Reproducir"},
                          {32804, "&Parar Reproducción"},
                          {0, ""},
                          {32805, "&Grabar"},
                          {32806, "P&arar Grabación"},
                          {0, ""},
                          {32809, "&Borrar emisora"},
                          {0, ""},
                          {kNewFavorite, "Aña&dir a favoritos: &Nuevo favorito"},
                          {kRemoveFromFavorites, "Borrar de &favoritos"},
                          {0, ""},
                          {32807, "&Importar"},
                          {32832, "&Exportar"},
                          {32833, "Exportar &selección"},
                          {0, ""},
                          {32810, "Pr&opiedades"}});
}

// The three handlers start as message boxes and may be assigned anew. The destructor can still
// call askRetrySave, so whatever a replacement captures has to outlive the control.
CStationListCtrl::CStationListCtrl()
    : showError([](UINT id) { AfxMessageBox(id, MB_OK | MB_ICONERROR); }),
      showNotice([](const std::string& text) { AfxMessageBox(text, MB_OK | MB_ICONINFORMATION); }),
      askRetrySave([](const std::string& path) {
          return AfxMessageBox(FormatInsert(kSaveFailedText, {path}), MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
      })
{
    EnableMultipleSelection(true);
    SetSelectedRowBackground(kSelectedRowBack);
}

void CStationListCtrl::SetSelectedRowBackground(COLORREF back)
{
    SetSelectedRowColors(kSelectedRowText, back);
}

void CStationListCtrl::AcceptDroppedFiles()
{
    // The control registers one target however often this is called. OnWndMsg recognises a drop by
    // this object's address in wParam.
    if (!m_dropTarget)
        m_dropTarget = std::make_unique<CVRXFileDropTarget>(this, this, WM_DROPFILES);
}

// Each file in drop order; the names are copied first, since an import
// lets messages through.
void CStationListCtrl::OnFilesDropped(const CVRXFileDropTarget& target)
{
    const std::vector<std::string> names = target.m_Names;
    for (const std::string& name : names)
        ImportFile(name);
}

CStationListCtrl::~CStationListCtrl()
{
    // The dialog was constructed with a reference to this control, so it is destroyed while the
    // control is still whole.
    if (m_search)
        m_search->DestroyWindow();
    SaveBeforeClosing();
}

void CStationListCtrl::SaveBeforeClosing()
{
    // The condition does all the work: each pass tries to save and asks only after a failure. The
    // loop ends when a save succeeds or the user gives up, and without a list it does not start.
    while (m_list && FAILED(m_list->SaveIfModified()) && askRetrySave(m_list->GetPlsFile().GetPath())) {
    }
}

void CStationListCtrl::InsertColumns()
{
    // LoadStations calls this on each load; without the flag a second load would insert six more
    // columns.
    if (m_hasColumns)
        return;
    m_hasColumns = true;
    SetExtendedStyle(LVS_EX_FULLROWSELECT);
    for (int c = 0; c < 6; ++c)
        InsertColumn(c, LoadStringResource(kColumnTitles[c]), kColumnAlign[c], kColumnWidths[c]);
    // No heading is cut: a column is widened where the font needs it.
    KeepHeadingsWhole(true);
}

void CStationListCtrl::LoadStations(const std::string& path, DWORD mask)
{
    InsertColumns();
    if (path.empty())
        return;
    // The order matters. Rows and station pointers go before the list they came from, and the old
    // list is destroyed before the new one is constructed. With the assignment alone, the new list
    // would read its file before the old one had been destroyed, which is when the old one saves.
    DeleteAllRows();
    m_rowStations.clear();
    m_list.reset();
    m_list = std::make_unique<CStationList>(path);
    Filter(mask);
}

void CStationListCtrl::Filter(DWORD mask)
{
    CVRXWaitCursor wait;
    DeleteAllRows();
    m_rowStations.clear();
    // The mask is kept even when there is no list yet, since AddUrl, ImportFile and SortStations
    // filter again with m_filter.
    m_filter = mask;
    if (!m_list)
        return;
    std::vector<StationRecord*> shown;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        StationRecord* station = m_list->GetStationAt(i);
        // One shared bit is enough: mask 5 shows stations that have bit 1, bit 4 or both.
        if (mask == 0 || (station->favorites & mask))
            shown.push_back(station);
    }
    // Descending order turns the test round instead of reversing the result, so stations that
    // compare equal keep their list order in both directions. The test has to stay strict (< or >,
    // not <= or >=), as the sort requires.
    if (m_sortColumn >= 0)
        std::stable_sort(shown.begin(), shown.end(), [this](const StationRecord* a, const StationRecord* b) {
            const int c = CompareStations(*a, *b, m_sortColumn);
            return m_sortAscending ? c < 0 : c > 0;
        });
    for (StationRecord* station : shown)
        AddStationRow(station);
    Invalidate();
}

void CStationListCtrl::SortStations(int column, bool ascending)
{
    if (column < 0 || column >= GetColumns())
        return;
    // Filter deletes the rows and the selection with them. The selection is therefore remembered
    // as stations, whose pointers outlast the rebuild, and not as row numbers, which the sort
    // changes.
    const std::vector<StationRecord*> selected = GetSelectedStations();
    m_sortColumn = column;
    m_sortAscending = ascending;
    Filter(m_filter);
    for (const StationRecord* station : selected)
        SetRowSelected(FindRow(station), TRUE);
    if (GetSelectedRow() >= 0)
        EnsureVisible(GetSelectedRow());
}

int CStationListCtrl::AddStationRow(StationRecord* station)
{
    // The row goes in at the end, where push_back puts the station too; this keeps the row number
    // equal to the index in m_rowStations.
    const int row = InsertRow(GetItemCount(), "");
    m_rowStations.push_back(station);
    FillRow(row, *station);
    return row;
}

void CStationListCtrl::FillRow(int row, const StationRecord& station)
{
    // Once a station has a player, the player's values are shown instead of the record's. The
    // status appears only during a recording; otherwise column 0 gets a single blank.
    const StationPlayer* player = station.player;
    const std::string texts[] = {player && player->IsRecording() ? station.statusText : " ",
                                 player ? player->m_title : station.title,
                                 player ? player->m_url : station.url,
                                 player ? player->m_genre : station.genre,
                                 player ? player->m_bitrate : station.bitrate,
                                 player ? player->m_type : station.type};
    // The stripe depends on the row number, so a row that moves has to be filled again.
    const COLORREF back = row % 2 == 0 ? kEvenRowBack : static_cast<COLORREF>(-1);
    for (int c = 0; c < 6; ++c)
        SetCellTextAndColors(row, c, texts[c].c_str(), static_cast<COLORREF>(-1), back);
}

HRESULT CStationListCtrl::AddUrl(const std::string& text, const std::function<bool()>& keepGoing)
{
    // Trimming comes before the tests below, so that a playlist address ending in a blank or a
    // slash is still recognised by its extension.
    const std::string url = Trimmed(CleanStationUrl(text));
    if (!StartsWithNoCase(url, "http") && !StartsWithNoCase(url, "ftp")) {
        showError(kInvalidUrl);
        return 1;
    }
    if (EndsWithNoCase(url, ".pls") || EndsWithNoCase(url, ".m3u"))
        return ImportFile(url, keepGoing);
    // A known station is not added twice. It gains the bits of the current filter, so the rebuild
    // gives it a row that can be selected; E_FAIL here means that nothing new was added.
    if (StationRecord* known = m_list->FindStationByUrl(url)) {
        known->favorites |= m_filter;
        m_list->SetModified();
        Filter(m_filter);
        SelectStation(known);
        return E_FAIL;
    }
    StationValues values;
    values.url = url;
    // Taking the filter's bits makes the new station pass that same filter, so it has a row when
    // SelectStation looks for it.
    values.favorites = m_filter;
    StationRecord* added = m_list->AddStation(values, false, false);
    m_list->SetModified();
    Filter(m_filter);
    SelectStation(added);
    return 0;
}

HRESULT CStationListCtrl::ImportFile(const std::string& source, const std::function<bool()>& keepGoing)
{
    CVRXWaitCursor wait;
    StationRecord* known = nullptr;
    const int before = m_list->GetCount();
    int leftOut = 0;
    const int added = ImportStationSource(*m_list, source, m_filter, &known, &leftOut, keepGoing);
    if (leftOut > 0)
        showNotice(FormatInsert(kLeftOutText, {std::to_string(leftOut)}));
    if (added > 0)
        m_list->SetModified();
    Filter(m_filter);
    // New stations are taken to stand behind those already there: with 10 before and 3 added, the
    // last one has index 12. If none was added, the known station that the import reported is
    // chosen, if there is one.
    const StationRecord* chosen = added > 0 ? m_list->GetStationAt(before + added - 1) : known;
    return chosen && SelectStation(chosen) == S_OK ? 0 : E_FAIL;
}

HRESULT CStationListCtrl::Export(const std::string& path, const std::vector<int>& rows)
{
    CPlsFile file(path);
    file.ResetEntries(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The favourites are cleared in a copy, so the station in the list keeps its groups. The
        // rows passed in must be valid indexes, as they are not checked here.
        StationValues values = *m_rowStations[static_cast<std::size_t>(rows[i])];
        values.favorites = 0;
        StationValuesToEntry(values, file, static_cast<int>(i));
    }
    return file.Write();
}

HRESULT CStationListCtrl::ExportAll(const std::string& path)
{
    // "All" means the rows shown: the current filter decides which stations are written, and the
    // sort decides their order.
    std::vector<int> rows(m_rowStations.size());
    std::iota(rows.begin(), rows.end(), 0);
    return Export(path, rows);
}

HRESULT CStationListCtrl::ExportSelection(const std::string& path)
{
    CVRXWaitCursor wait;
    return Export(path, GetSelectedRows());
}

int CStationListCtrl::FindRow(const StationRecord* station) const
{
    auto it = std::find(m_rowStations.begin(), m_rowStations.end(), station);
    // A null station gives -1, as does a station that the filter keeps out.
    return station && it != m_rowStations.end() ? static_cast<int>(it - m_rowStations.begin()) : -1;
}

HRESULT CStationListCtrl::RefreshRow(StationPlayer* player, bool full)
{
    // Stream events can concern a station that the current filter hides; E_FAIL then only says
    // that there is no row to refresh.
    const int row = player ? FindRow(player->GetStation()) : -1;
    if (row < 0)
        return E_FAIL;
    if (full || GetItemText(row, 1).empty())
        SetCellText(row, 1, player->m_title);
    if (full)
        SetCellText(row, 2, player->m_url);
    SetCellText(row, 3, player->m_genre);
    SetCellText(row, 4, player->m_bitrate);
    SetCellText(row, 5, player->m_type);
    return S_OK;
}

HRESULT CStationListCtrl::RefreshStatus(StationPlayer* player)
{
    const int row = player ? FindRow(player->GetStation()) : -1;
    if (row < 0)
        return E_FAIL;
    // The text is shown here whether or not the station is recording. The next FillRow puts a
    // blank in its place unless a recording runs.
    SetCellText(row, 0, player->GetStation()->statusText);
    return S_OK;
}

int CStationListCtrl::DeleteRow(int row)
{
    StationRecord* station = GetStation(row);
    if (!station || (station->player && station->player == m_list->GetCurrentPlayer()))
        return 1;
    // The control's row goes first because this step can fail, and then nothing else has changed.
    // The pointer leaves m_rowStations before the station leaves the list, so no row refers to a
    // removed station.
    if (!CXListCtrl::DeleteRow(row))
        return E_FAIL;
    m_rowStations.erase(m_rowStations.begin() + row);
    m_list->RemoveStation(station);
    m_list->SetModified();
    // The rows below have moved up by one and need the other stripe: after row 4 is deleted, the
    // former row 5 is row 4 and takes the even background.
    for (int r = row; r < GetItemCount(); ++r)
        FillRow(r, *m_rowStations[static_cast<std::size_t>(r)]);
    if (GetParent())
        GetParent()->Invalidate();
    // A selection that is left stays as it is. Otherwise the row that moved into the gap is
    // selected, or the new last one: deleting row 9 of 10 selects row 8.
    if (GetSelectedRow() < 0 && GetItemCount() > 0)
        SelectRow(std::min(row, GetItemCount() - 1), TRUE);
    return 0;
}

HRESULT CStationListCtrl::SelectRowOf(int row)
{
    if (row < 0)
        return E_FAIL;
    SelectRow(row, TRUE);
    return S_OK;
}

HRESULT CStationListCtrl::SelectStation(const StationRecord* station)
{
    // A null or hidden station turns into row -1 in FindRow, and SelectRowOf answers that with
    // E_FAIL.
    return SelectRowOf(FindRow(station));
}

HRESULT CStationListCtrl::SelectPlayer(const StationPlayer* player)
{
    return player ? SelectStation(player->GetStation()) : E_FAIL;
}

HRESULT CStationListCtrl::SelectUrl(const std::string& url)
{
    if (url.empty())
        return 1;
    return SelectStation(FindByUrl(url));
}

StationRecord* CStationListCtrl::GetStation(int row) const
{
    // With nothing selected the row stays negative, and the range check below returns null.
    if (row == -1)
        row = GetSelectedRow();
    return row >= 0 && row < static_cast<int>(m_rowStations.size()) ? m_rowStations[static_cast<std::size_t>(row)]
                                                                     : nullptr;
}

std::vector<StationRecord*> CStationListCtrl::GetSelectedStations() const
{
    std::vector<StationRecord*> stations;
    for (int row : GetSelectedRows())
        stations.push_back(m_rowStations[static_cast<std::size_t>(row)]);
    return stations;
}

StationPlayer* CStationListCtrl::GetPlayer(int row, bool create)
{
    StationRecord* station = GetStation(row);
    if (!station)
        return nullptr;
    // The record holds the player from here on; the player's destructor sets this pointer back to
    // null.
    if (!station->player && create)
        station->player = new StationPlayer(station);
    return station->player;
}

StationRecord* CStationListCtrl::FindByUrl(const std::string& url) const
{
    // Only the shown rows are searched, and the text must match exactly, case included.
    for (StationRecord* station : m_rowStations)
        if (station->url == url)
            return station;
    return nullptr;
}

HRESULT CStationListCtrl::ShowProperties(int row)
{
    StationRecord* station = GetStation(row);
    // The negative row is refused here because GetStation would take -1 for the selected row.
    if (row < 0 || !station)
        return E_FAIL;
    CStationPropertyDlg dialog(GetParent(), *station);
    dialog.DoModal();
    const int shown = FindRow(station);
    FillRow(shown, *station);
    m_list->SetModified();
    return S_OK;
}

void CStationListCtrl::AddSelectionToFavorite(DWORD bit)
{
    // Adding a bit cannot make a row fail the current filter, so the rows need no rebuild.
    for (StationRecord* station : GetSelectedStations())
        station->favorites |= bit;
    m_list->SetModified();
}

void CStationListCtrl::ShowSearch()
{
    if (m_search) {
        m_search->ShowWindow(SW_SHOW);
        return;
    }
    m_search = new CDlgSearchStation(*this);
    if (!m_search->CreateAndShow())
        m_search = nullptr;
}

void CStationListCtrl::FindNext()
{
    if (!m_search)
        return;
    m_search->ShowWindow(SW_SHOW);
    m_search->Find();
}

std::vector<std::pair<UINT, std::string>> CStationListCtrl::ContextMenuItems() const
{
    CPopupMenu menu;
    menu.LoadMenu(IDR_STATION_CONTEXT_MENU);
    std::vector<std::pair<UINT, std::string>> items;
    const std::string groupPrefix = "Aña&dir a favoritos: ";
    for (const CPopupMenu::Item& item : menu.Items()) {
        // With filter 0 or the search results there is no favourite group on show to remove a
        // station from.
        if (item.id == kRemoveFromFavorites && (m_filter == 0 || m_filter == kSearchResultsMask))
            continue;
        items.emplace_back(item.id, item.text);
        // The group items follow directly after "new favourite", in group order.
        if (item.id != kNewFavorite || !m_list)
            continue;
        const CPlsFile& file = m_list->GetPlsFile();
        for (int group = 1; group <= file.GetFavoriteCount(); ++group)
            items.emplace_back(kFirstGroupCommand + static_cast<UINT>(group - 1),
                               groupPrefix + file.GetFavoriteName(group));
    }
    return items;
}

void CStationListCtrl::ShowContextMenu(LPARAM at)
{
    // The casts to short keep the sign: a screen left of the main one has negative coordinates,
    // and 0xFFF6 must be read as -10.
    POINT p{static_cast<short>(LOWORD(static_cast<DWORD>(at))), static_cast<short>(HIWORD(static_cast<DWORD>(at)))};
    // A context menu asked for by keyboard carries -1 for both coordinates. It opens near the
    // list's top left corner, converted because TrackPopupMenu expects screen coordinates.
    if (at == static_cast<LPARAM>(-1) || (p.x == -1 && p.y == -1)) {
        p = {5, 5};
        ClientToScreen(&p);
    }
    CPopupMenu menu;
    for (const auto& [id, text] : ContextMenuItems())
        menu.AppendMenu(id ? MF_STRING : MF_SEPARATOR, id, text.c_str());
    // The chosen command goes to the parent window, so without a parent no menu is shown.
    if (CWnd* parent = GetParent())
        menu.TrackPopupMenu(0, p.x, p.y, parent->m_hWnd);
}

// A right press selects the row under it, as a left one does, unless the
// row is selected already: the menu that follows then acts on the rows the
// user sees selected.
void CStationListCtrl::SelectRowUnder(POINT p)
{
    SetFocus();
    const int row = RowAt(p);
    if (row < 0 || IsRowSelected(row))
        return;
    SelectRow(row, FALSE);
    if (onClick)
        onClick();
}

bool CStationListCtrl::OnHeaderPress(POINT p)
{
    for (int c = 0; c < GetColumns(); ++c) {
        const RECT r = GetHeaderRect(c);
        // The right and bottom edges are excluded, so a press on the border of two headings
        // belongs to one column only.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
            // A press on the sorted column turns the order round; another column starts ascending.
            // m_sortColumn starts at -1, so the first press sorts ascending as well.
            SortStations(c, c == m_sortColumn ? !m_sortAscending : true);
            return true;
        }
    }
    return false;
}

BOOL CStationListCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Only a message that carries this control's own target is taken; another WM_DROPFILES goes on
    // to the base class.
    if (message == WM_DROPFILES && m_dropTarget && wParam == reinterpret_cast<WPARAM>(m_dropTarget.get())) {
        OnFilesDropped(*m_dropTarget);
        *result = 0;
        return TRUE;
    }
    // There is no return here: the base class still gets the right press afterwards.
    if (message == WM_RBUTTONDOWN)
        SelectRowUnder(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    if (message == WM_CONTEXTMENU) {
        ShowContextMenu(lParam);
        *result = 0;
        return TRUE;
    }
    if (message == WM_LBUTTONDOWN && OnHeaderPress(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        SetFocus();
        *result = 0;
        return TRUE;
    }
    // The key is kept from the base class only when the handler says that it took it.
    if (message == WM_KEYDOWN && onKey && onKey(static_cast<UINT>(wParam))) {
        *result = 1;
        return TRUE;
    }
    if (message == WM_LBUTTONDBLCLK && onDoubleClick) {
        onDoubleClick();
        *result = 0;
        return TRUE;
    }
    // The base class handles the button release first, so onClick runs after any change it makes
    // to the selection.
    const BOOL handled = CXListCtrl::OnWndMsg(message, wParam, lParam, result);
    if (message == WM_LBUTTONUP && onClick)
        onClick();
    return handled;
}

// The radio form's station list (control 1098): one row per station that
// passes the favourites filter, with its status, name, URL, genre, bitrate
// and type. It owns the station list and carries the station operations:
// loading, filtering, adding a URL, importing and exporting playlists,
// deleting rows, refreshing rows from stream events, sorting, the context
// menu and the station search dialog. Several rows may be selected; files
// dropped on the list are imported.
#pragma once

#include "vrx/controls/XListCtrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDlgSearchStation;
class CVRXFileDropTarget;
class CStationList;
class StationPlayer;
class StationRecord;

constexpr UINT IDC_STATION_LIST = 1098;
constexpr UINT IDR_STATION_CONTEXT_MENU = 229;
// The favourites mask of the search results.
constexpr DWORD kSearchResultsMask = 0x80000000;

// Registers the list's texts and menu 229 (once at start-up).
void RegisterStationListResources();

class CStationListCtrl : public CXListCtrl {
public:
    CStationListCtrl();
    // Deletes the station list, which saves it.
    ~CStationListCtrl() override;

    // The six columns (once).
    void InsertColumns();
    // Registers the list as a drop target of files (once its window exists).
    void AcceptDroppedFiles();
    // The selected rows' background (their text is dark grey).
    void SetSelectedRowBackground(COLORREF back);
    // A new station list from the file, filtered by the mask; an empty path
    // inserts the columns only.
    void LoadStations(const std::string& path, DWORD mask);
    // One row per station sharing a bit with the mask (every station for
    // 0), in list order or sorted by the sort column.
    void Filter(DWORD mask);
    DWORD GetFilter() const { return m_filter; }

    // 1 for a text that is no http or ftp URL (message 2297); a playlist URL
    // is imported; E_FAIL when the station exists (it joins the filtered
    // group and is selected); 0 for a new station, selected.
    HRESULT AddUrl(const std::string& text);
    // Imports a playlist file or URL into the filtered group, telling the
    // user how many entries were left out as no addresses; 0 when a
    // station was selected afterwards, else E_FAIL.
    HRESULT ImportFile(const std::string& source);
    // A station file of every row (of the selected rows), favourites 0; the
    // group names of a file already there stay.
    HRESULT ExportAll(const std::string& path);
    HRESULT ExportSelection(const std::string& path);

    // The player's row from the player (full: name and URL too, else the
    // name only when empty); E_FAIL without a row.
    HRESULT RefreshRow(StationPlayer* player, bool full);
    // Column 0 of the player's row from its station's status text.
    HRESULT RefreshStatus(StationPlayer* player);
    // 1 when the row does not exist or plays; otherwise the station goes
    // and a neighbour row is selected: 0.
    int DeleteRow(int row);

    HRESULT SelectStation(const StationRecord* station);
    HRESULT SelectPlayer(const StationPlayer* player);
    // 1 for an empty URL.
    HRESULT SelectUrl(const std::string& url);
    // The row's station (-1: the first selected one), or null.
    StationRecord* GetStation(int row = -1) const;
    // The selected rows' stations in row order.
    std::vector<StationRecord*> GetSelectedStations() const;
    // The row's player (-1: the first selected one), made when asked and
    // missing.
    StationPlayer* GetPlayer(int row, bool create);
    StationRecord* FindByUrl(const std::string& url) const;
    int FindRow(const StationRecord* station) const;

    // The station property dialog of the row; E_FAIL for a negative row.
    HRESULT ShowProperties(int row);
    void AddSelectionToFavorite(DWORD bit);
    // The station search dialog (modeless), and its find-next.
    void ShowSearch();
    void FindNext();
    CDlgSearchStation* GetSearchDialog() const { return m_search; }
    void OnSearchDialogGone() { m_search = nullptr; }
    CVRXFileDropTarget* GetDropTarget() const { return m_dropTarget.get(); }

    // Sorts the rows by the column (what a header click does).
    void SortStations(int column, bool ascending);
    CStationList& GetStationList() { return *m_list; }
    // The context menu's items for the current filter and groups.
    std::vector<std::pair<UINT, std::string>> ContextMenuItems() const;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Shows a string-table message with the error icon (a message box).
    std::function<void(UINT)> showError;
    // Tells the user something worth knowing (a message box).
    std::function<void(const std::string& text)> showNotice;
    // Tells the user that the station file could not be written when the
    // list goes; true asks for another try (a message box).
    std::function<bool(const std::string& path)> askRetrySave;
    // The form's handling of a click, a double click and a key on the
    // rows (the key handler says whether it took the key).
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<bool(UINT key)> onKey;

private:
    int AddStationRow(StationRecord* station);
    void FillRow(int row, const StationRecord& station);
    HRESULT Export(const std::string& path, const std::vector<int>& rows);
    HRESULT SelectRowOf(int row);
    void ShowContextMenu(LPARAM at);
    void SelectRowUnder(POINT p);
    bool OnHeaderPress(POINT p);
    void OnFilesDropped(const CVRXFileDropTarget& target);
    // The last save, tried again as long as the user asks.
    void SaveBeforeClosing();

    std::unique_ptr<CStationList> m_list;
    // The station of each row, in row order.
    std::vector<StationRecord*> m_rowStations;
    DWORD m_filter = 0;
    bool m_hasColumns = false;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    CDlgSearchStation* m_search = nullptr;
    std::unique_ptr<CVRXFileDropTarget> m_dropTarget;
};

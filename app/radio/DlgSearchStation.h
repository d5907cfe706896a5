// The dialog "Buscar una emisora" (template 149), modeless: finds the next
// station of the list whose name, genre, bitrate or type holds a text, or
// marks every match (bit 31 of the favourites) and shows them. Its choices
// and last text are kept in "Settings", its placement in
// "PosDlgSearchStation". Closing destroys it; the object deletes itself.
#pragma once

#include "vrx/VRXLabel.h"
#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXSkinButton.h"

#include <string>

class CStationListCtrl;

constexpr UINT IDD_SEARCH_STATION = 149;
constexpr UINT IDC_SEARCH_NAME = 1228;
constexpr UINT IDC_SEARCH_GENRE = 1231;
constexpr UINT IDC_SEARCH_BITRATE = 1232;
constexpr UINT IDC_SEARCH_TYPE = 1233;
constexpr UINT IDC_SEARCH_IGNORE_CASE = 1238;
constexpr UINT IDC_SEARCH_IGNORE_BLANKS = 1240;
constexpr UINT IDC_SEARCH_TEXT = 1235;
constexpr UINT IDC_SEARCH_SHOW_ALL = 1278;
constexpr UINT IDC_SEARCH_CATEGORIES = 1226;
constexpr UINT IDC_SEARCH_FOR = 1234;
// Posted to the radio form: select the favourites entry of the mask in
// wParam and filter by it.
constexpr UINT WM_RADIO_SELECT_FAVORITE = WM_USER + 11;

void RegisterSearchStationDialog();

// What the search looks for and how it compares.
struct StationSearch {
    std::string text;
    bool name = true, genre = true, bitrate = true, type = true;
    bool ignoreCase = true, ignoreBlanks = true;

    // The text prepared like the search text, then whether it holds it.
    bool Matches(const std::string& candidate) const;
};

class CDlgSearchStation : public CVRXResizeableDialog {
public:
    explicit CDlgSearchStation(CStationListCtrl& list);

    // Creates and shows the window; false when it cannot be made.
    BOOL CreateAndShow();
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The next matching row after the selection, wrapping; none: nothing.
    void Find();
    // Marks every matching station with bit 31 and shows the marks.
    void ShowAll();
    StationSearch ReadValues() const;
    // The window the show-all message goes to (the list's parent when null).
    HWND m_notifyWindow = nullptr;

protected:
    void PostNcDestroy() override;

private:
    bool RowMatches(const StationSearch& search, int row) const;
    void SaveAndClose();

    CStationListCtrl& m_list;
    bool m_firstFind = true;
    bool m_placed = false;
    CVRXLabel m_categories;
    CVRXLabel m_searchFor;
    CVRXSkinButton m_find;
    CVRXSkinButton m_cancel;
    CVRXSkinButton m_showAll;
};

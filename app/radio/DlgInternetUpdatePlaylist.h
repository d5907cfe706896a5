// The dialog "Actualización de la lista de reproducción por Internet"
// (template 148): one row per genre with a tick; the download fetches the
// playlist of every ticked genre from the playlist folder into the station
// list, showing each URL in the progress window, whose cancel (or a close
// of the program) also ends the transfer under way. The ticks are kept in
// "Settings".
#pragma once

#include "platform/ui/ToolTipCtrl.h"
#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/XListCtrl.h"

#include <array>
#include <functional>
#include <string>

class CStationListCtrl;
class CVrxAnalysingFiles;

constexpr UINT IDD_UPDATE_PLAYLIST = 148;
constexpr UINT IDC_GENRE_LIST = 1215;
constexpr UINT IDC_GENRE_PROMPT = 1216;
constexpr UINT IDC_SELECT_ALL = 3;
constexpr UINT IDC_SELECT_NONE = 5;
constexpr int kGenreCount = 23;

void RegisterUpdatePlaylistDialog();

struct Genre {
    UINT textId;
    const char* text;
    const char* file;
    const char* tickValue;
};
const std::array<Genre, kGenreCount>& Genres();

// The playlist folder: machine-wide "Settings" "PlaylistURL", else the
// built-in folder; always ending in "/".
std::string PlaylistFolder();

class CDlgInternetUpdatePlaylist : public CVRXResizeableDialog {
public:
    CDlgInternetUpdatePlaylist(CWnd* parent, CStationListCtrl& stations);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    void TickAll(bool tick);
    // Stores the ticks, then fetches the ticked genres' playlists.
    void Download();
    CXListCtrl& GetList() { return m_list; }
    // Called after each genre with the progress window (tests cancel there).
    std::function<void(CVrxAnalysingFiles&, int genre)> afterGenre;
    // Tells the user which genres could not be fetched (a message box).
    std::function<void(const std::string& text)> showMessage;

private:
    CStationListCtrl& m_stations;
    CXListCtrl m_list;
    CToolTipCtrl m_toolTip;
    std::array<CVRXSkinButton, 4> m_buttons;
};

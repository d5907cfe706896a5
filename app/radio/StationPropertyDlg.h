// The dialog "Propiedades de la emisora" (template 144): one station's name,
// URL and recording settings (how its recordings are split into files, the
// track start offset, the title overlap and the titles to ignore). OK
// stores them in the station and its player; the caller marks the list
// modified.
#pragma once

#include "vrx/VRXLabel.h"
#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXDriveSizesCombo.h"

#include <string>

class StationRecord;

constexpr UINT IDD_STATION_PROPERTIES = 144;
constexpr UINT IDC_STATION_CAPTION = 1185;
constexpr UINT IDC_STATION_NAME = 1192;
constexpr UINT IDC_STATION_URL = 1193;
constexpr UINT IDC_SPLIT_CAPTION = 1288;
constexpr UINT IDC_SPLIT_NONE = 1289;
constexpr UINT IDC_SPLIT_TIME = 1290;
constexpr UINT IDC_SPLIT_SIZE = 1291;
constexpr UINT IDC_SPLIT_TRACK = 1292;
constexpr UINT IDC_SPLIT_DURATION = 1293;
constexpr UINT IDC_SPLIT_SIZES = 1295;
constexpr UINT IDC_TRACK_OFFSET = 1251;
constexpr UINT IDC_TRACK_OFFSET_SIGN = 1241;
constexpr UINT IDC_TRACK_OVERLAP = 1254;
constexpr UINT IDC_TRACK_IGNORE = 1287;

// Registers template 144 (once at start-up).
void RegisterStationPropertyDialog();

// Streams of Windows Media ("mms://", ".wma") carry no track information.
bool IsWindowsMediaUrl(const std::string& url);

class CStationPropertyDlg : public CVRXResizeableDialog {
public:
    CStationPropertyDlg(CWnd* parent, StationRecord& station);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The split mode of the checked radio button (-1: none checked).
    int CheckedSplitMode() const;

private:
    void EnableByMode();
    // The number in the edit when it lies in 0 to 300; else a message,
    // the focus on the edit, and false.
    bool ReadSeconds(UINT id, LONG& value);

    StationRecord& m_station;
    CVRXLabel m_stationCaption;
    CVRXLabel m_splitCaption;
    CVRXDriveSizesCombo m_sizes;
    CVRXSkinButton m_ok;
    CVRXSkinButton m_cancel;
};

// The dialog "Programar" (template 142) in which the user edits a recording
// schedule: off, a quick recording of a duration, or a recording from a
// start to an end of the station (radio) or the source (capture) chosen in
// its combo. OK checks and saves the schedule; Cancel leaves it as it was.
#pragma once

#include "app/audio/ScheduleData.h"
#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXSkinButton.h"

class CStationList;

constexpr UINT IDD_SCHEDULE = 142;
constexpr UINT IDC_SCHEDULE_OFF = 1164;
constexpr UINT IDC_SCHEDULE_QUICK = 1166;
constexpr UINT IDC_SCHEDULE_TIMED = 1167;
constexpr UINT IDC_SCHEDULE_SOURCE = 1168;
constexpr UINT IDC_SCHEDULE_START_DATE = 1169;
constexpr UINT IDC_SCHEDULE_END_DATE = 1170;
constexpr UINT IDC_SCHEDULE_START_TIME = 1171;
constexpr UINT IDC_SCHEDULE_DURATION = 1172;
constexpr UINT IDC_SCHEDULE_END_TIME = 1184;
constexpr UINT IDC_SCHEDULE_SOURCE_LABEL = 1279;

// Registers template 142 (once at start-up).
void RegisterScheduleDialog();

class CScheduleDlg : public CVRXResizeableDialog {
public:
    // Radio: the combo offers the stations of the list.
    CScheduleDlg(CWnd* parent, CScheduleData& schedule, CStationList& stations);
    // Capture: the combo offers the entries of the recording form's source
    // combo, in its order.
    CScheduleDlg(CWnd* parent, CScheduleData& schedule, CWnd& sourceCombo);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool OnDrawBackgroundImages(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect) override;

    int GetWorkingMode() const { return m_mode; }

private:
    CScheduleDlg(CWnd* parent, CScheduleData& schedule, CStationList* stations, CWnd* sourceCombo);
    void FillStations();
    void FillSources();
    // The working mode and the controls it enables.
    void SetMode(int mode);
    SYSTEMTIME ReadDateTime(UINT dateId, UINT timeId) const;
    void TakeSource();

    CScheduleData& m_schedule;
    CStationList* m_stations;
    CWnd* m_sourceCombo;
    int m_mode;
    SYSTEMTIME m_start;
    SYSTEMTIME m_end;
    CWnd m_combo;
    CVRXSkinButton m_ok;
    CVRXSkinButton m_cancel;
};

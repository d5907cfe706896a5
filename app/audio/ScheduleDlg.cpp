/*
 * Lets the user edit a recording schedule and stores it on OK. The source list comes either from
 * the stations or from another window's combo; one of m_stations and m_sourceCombo is set, and the
 * methods branch on m_stations. OnInitDialog fills the controls, and clicks on the mode buttons
 * pass through OnWndMsg to SetMode, which enables the matching fields. Mode, start and end are
 * edited as the dialog's own copies, and m_schedule changes after OnOK has accepted the span.
 */
#include "app/audio/ScheduleDlg.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/radio/StationList.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/DateTimePicker.h"
#include "platform/ui/WindowIcon.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXWndTools.h"
#include "vrx/VrxMessageBox.h"

namespace {

constexpr UINT kEndBeforeStart = 2325;
constexpr UINT kDeviceLabel = 2362;
constexpr LONGLONG kHour = 3600;
constexpr LONGLONG kDay = 24 * kHour;

constexpr DWORD kDatePicker = DTS_SHORTDATEFORMAT | WS_TABSTOP;
constexpr DWORD kTimePicker = DTS_TIMEFORMAT | WS_TABSTOP;

std::string ComboText(HWND combo, int index)
{
    // The reported length leaves out the terminating null that CB_GETLBTEXT writes, so the buffer
    // gets one character more and is trimmed afterwards. An invalid index such as -1 gives an
    // empty text, which TakeSource relies on.
    LRESULT length = ::SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

int AddComboEntry(HWND combo, const std::string& text, LPARAM data)
{
    // The data must go to the index CB_ADDSTRING returns, since a sorted combo may insert the text
    // anywhere. In such a combo a later addition can shift that index.
    auto index = static_cast<int>(::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    return index;
}

// The first entry whose data is the value, or -1.
int FindComboData(HWND combo, LPARAM data)
{
    auto count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index)
        if (::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0) == data)
            return index;
    return -1;
}

} // namespace

void RegisterScheduleDialog()
{
    // WS_GROUP on the first mode button starts the group in which the automatic radio buttons
    // clear one another. The source combo is created with CBS_SORT, which suits the station
    // titles; FillSources has to deal with it for devices.
    RegisterDialogTemplate({IDD_SCHEDULE,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                            0,
                            0,
                            262,
                            162,
                            "Programar",
                            {
                                {IDC_SCHEDULE_OFF, "Button", "Apagar", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10,
                                 8, 180, 12},
                                {IDC_SCHEDULE_QUICK, "Button", "Grabación rápida", BS_AUTORADIOBUTTON, 10, 24, 180, 12},
                                {IDC_SCHEDULE_TIMED, "Button", "Programar", BS_AUTORADIOBUTTON, 10, 62, 180, 12},
                                {0, "Static", "Grabar por:", SS_LEFT, 24, 42, 52, 10},
                                {IDC_SCHEDULE_DURATION, DATETIMEPICK_CLASS, "", kTimePicker, 80, 39, 84, 15},
                                {IDC_SCHEDULE_SOURCE_LABEL, "Static", "&Emisora:", SS_LEFT, 24, 82, 52, 10},
                                {IDC_SCHEDULE_SOURCE, "ComboBox", "",
                                 CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 80, 79, 172, 80},
                                {0, "Static", "Co&menzar", SS_LEFT, 24, 102, 52, 10},
                                {IDC_SCHEDULE_START_DATE, DATETIMEPICK_CLASS, "", kDatePicker, 80, 99, 84, 15},
                                {IDC_SCHEDULE_START_TIME, DATETIMEPICK_CLASS, "", kTimePicker, 168, 99, 84, 15},
                                {0, "Static", "&Fin", SS_LEFT, 24, 121, 52, 10},
                                {IDC_SCHEDULE_END_DATE, DATETIMEPICK_CLASS, "", kDatePicker, 80, 118, 84, 15},
                                {IDC_SCHEDULE_END_TIME, DATETIMEPICK_CLASS, "", kTimePicker, 168, 118, 84, 15},
                                {IDOK, "Button", "&Aceptar", BS_DEFPUSHBUTTON | WS_TABSTOP, 148, 142, 50, 14},
                                {IDCANCEL, "Button", "&Cancelar", BS_PUSHBUTTON | WS_TABSTOP, 202, 142, 50, 14},
                            }});
}

CScheduleDlg::CScheduleDlg(CWnd* parent, CScheduleData& schedule, CStationList& stations)
    : CScheduleDlg(parent, schedule, &stations, nullptr)
{
}

CScheduleDlg::CScheduleDlg(CWnd* parent, CScheduleData& schedule, CWnd& sourceCombo)
    : CScheduleDlg(parent, schedule, nullptr, &sourceCombo)
{
}

CScheduleDlg::CScheduleDlg(CWnd* parent, CScheduleData& schedule, CStationList* stations, CWnd* sourceCombo)
    : CVRXResizeableDialog(IDD_SCHEDULE, parent), m_schedule(schedule), m_stations(stations),
      m_sourceCombo(sourceCombo), m_mode(schedule.m_mode), m_start(schedule.m_start), m_end(schedule.m_end)
{
    // Equal times, as a fresh schedule has them, become a one-hour span. Adding in seconds carries
    // over midnight: 23:30 gives an end of 00:30 on the next day.
    if (CScheduleData::Seconds(m_end) == CScheduleData::Seconds(m_start))
        m_end = CScheduleData::FromSeconds(CScheduleData::Seconds(m_start) + kHour);
}

BOOL CScheduleDlg::OnInitDialog()
{
    HWND duration = ::GetDlgItem(m_hWnd, IDC_SCHEDULE_DURATION);
    DateTime_SetFormat(duration, "HH:mm:ss");
    // The picker shows the part of the length below one day; OnOK puts the whole days back.
    SYSTEMTIME length = TimeOfDayToSystemTime(m_schedule.m_duration);
    DateTime_SetSystemtime(duration, &length);
    // Both pickers of a pair receive the full date and time, though each displays one half;
    // ReadDateTime joins the halves again.
    for (auto [id, value] : {std::pair{IDC_SCHEDULE_START_DATE, &m_start}, std::pair{IDC_SCHEDULE_START_TIME, &m_start},
                             std::pair{IDC_SCHEDULE_END_DATE, &m_end}, std::pair{IDC_SCHEDULE_END_TIME, &m_end}})
        DateTime_SetSystemtime(::GetDlgItem(m_hWnd, static_cast<int>(id)), value);

    CVRXResizeableDialog::OnInitDialog();
    if (CAurivoApp* app = GetAurivoApp())
        SetWindowIcon(m_hWnd, app->m_hAppIcon);
    SetUpSkinButton(m_ok, IDOK, this);
    SetUpSkinButton(m_cancel, IDCANCEL, this);
    if (m_stations)
        FillStations();
    else
        FillSources();
    BindCtl(IDC_SCHEDULE_SOURCE, 0, 0, 1, 0);
    BindCtl(IDOK, 1, 1, 0, 0);
    BindCtl(IDCANCEL, 1, 1, 0, 0);
    // The order follows the Mode values 0, 1 and 2, so the array index is the mode itself.
    const UINT modeButtons[] = {IDC_SCHEDULE_OFF, IDC_SCHEDULE_QUICK, IDC_SCHEDULE_TIMED};
    for (int mode = 0; mode < 3; ++mode)
        SetChecked(this, modeButtons[mode], mode == m_mode);
    SetMode(m_mode);
    return TRUE;
}

// Each row carries its StationRecord pointer as item data, so the records must stay alive while
// the dialog is open. The first station with the saved URL is preselected.
void CScheduleDlg::FillStations()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_SCHEDULE_SOURCE);
    StationRecord* chosen = nullptr;
    for (int position = 0; position < m_stations->GetCount(); ++position) {
        StationRecord* station = m_stations->GetStationAt(position);
        AddComboEntry(combo, station->title, reinterpret_cast<LPARAM>(station));
        if (!chosen && station->url == m_schedule.m_url)
            chosen = station;
    }
    // The row is looked up after filling, because sorting separates row numbers from list
    // positions. Without a match row 0 is taken; in an empty list nothing gets selected, and
    // TakeSource then keeps the old URL.
    int index = chosen ? FindComboData(combo, reinterpret_cast<LPARAM>(chosen)) : 0;
    ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CScheduleDlg::FillSources()
{
    SetDlgItemText(IDC_SCHEDULE_SOURCE_LABEL, LoadModuleString(kDeviceLabel).c_str());
    // Rows must keep the source combo's order, because TakeSource uses this combo's index to read
    // from the source combo. Sorting would pair a chosen name with another device.
    if (m_combo.SubclassDlgItem(IDC_SCHEDULE_SOURCE, this))
        RecreateCtrlWithStyle(&m_combo, this, CBS_SORT, 0);
    HWND sources = m_sourceCombo->m_hWnd;
    auto count = static_cast<int>(::SendMessage(sources, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index)
        AddComboEntry(m_combo.m_hWnd, ComboText(sources, index),
                      ::SendMessage(sources, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    // A saved device of -1 means none was stored, so the source combo's current row is used. A
    // stored device that is no longer listed gives -1, which clears the selection.
    int index = m_schedule.m_device == -1 ? static_cast<int>(::SendMessage(sources, CB_GETCURSEL, 0, 0))
                                          : FindComboData(m_combo.m_hWnd, m_schedule.m_device);
    ::SendMessage(m_combo.m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Off disables all the fields, Quick leaves just the length enabled, and Scheduled the source and
// the four date and time pickers.
void CScheduleDlg::SetMode(int mode)
{
    m_mode = mode;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SCHEDULE_DURATION), mode == CScheduleData::Quick);
    for (UINT id : {IDC_SCHEDULE_SOURCE, IDC_SCHEDULE_START_DATE, IDC_SCHEDULE_END_DATE, IDC_SCHEDULE_START_TIME,
                    IDC_SCHEDULE_END_TIME})
        ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), mode == CScheduleData::Scheduled);
}

SYSTEMTIME CScheduleDlg::ReadDateTime(UINT dateId, UINT timeId) const
{
    SYSTEMTIME date{}, time{};
    DateTime_GetSystemtime(::GetDlgItem(m_hWnd, static_cast<int>(dateId)), &date);
    DateTime_GetSystemtime(::GetDlgItem(m_hWnd, static_cast<int>(timeId)), &time);
    // The date picker's own time of day is replaced by the time picker's; milliseconds are cleared
    // so that spans compare in whole seconds.
    date.wHour = time.wHour;
    date.wMinute = time.wMinute;
    date.wSecond = time.wSecond;
    date.wMilliseconds = 0;
    return date;
}

// Called by OnOK in each mode, so the shown source is stored even when its combo is disabled.
void CScheduleDlg::TakeSource()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_SCHEDULE_SOURCE);
    auto index = static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
    if (m_stations) {
        if (index < 0)
            return;
        auto* station = reinterpret_cast<StationRecord*>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        m_schedule.m_url = station->url;
        m_schedule.m_station = station;
        return;
    }
    // No entry chosen stands as the entry at -1: no device and no name.
    HWND sources = m_sourceCombo->m_hWnd;
    // For index -1 CB_GETITEMDATA answers CB_ERR, which is itself -1, the value that stands for no
    // device.
    m_schedule.m_device = static_cast<int>(::SendMessage(sources, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    m_schedule.m_deviceName = ComboText(sources, index);
}

void CScheduleDlg::OnOK()
{
    m_start = ReadDateTime(IDC_SCHEDULE_START_DATE, IDC_SCHEDULE_START_TIME);
    m_end = ReadDateTime(IDC_SCHEDULE_END_DATE, IDC_SCHEDULE_END_TIME);
    // The span matters in Scheduled mode alone. An end equal to the start is refused too, and
    // returning without the base call keeps the dialog open with m_schedule untouched.
    if (m_mode == CScheduleData::Scheduled && CScheduleData::Seconds(m_end) <= CScheduleData::Seconds(m_start)) {
        AfxMessageBox(kEndBeforeStart, MB_OK);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_SCHEDULE_START_DATE));
        return;
    }
    TakeSource();
    // With 90000 seconds stored and the picker set to 02:00:00, the new length is 86400 + 7200 =
    // 93600.
    SYSTEMTIME length{};
    DateTime_GetSystemtime(::GetDlgItem(m_hWnd, IDC_SCHEDULE_DURATION), &length);
    m_schedule.m_mode = m_mode;
    // The picker holds the time of day: the whole days it cannot show are kept.
    m_schedule.m_duration = m_schedule.m_duration / kDay * kDay + SystemTimeOfDay(length);
    m_schedule.m_start = m_start;
    m_schedule.m_end = m_end;
    m_schedule.Save();
    CVRXResizeableDialog::OnOK();
}

BOOL CScheduleDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        const UINT id = LOWORD(static_cast<DWORD>(wParam));
        // Off has the value 0, so -1 marks a click on some other control, which goes on to the
        // base class.
        const int mode = id == IDC_SCHEDULE_OFF     ? CScheduleData::Off
                         : id == IDC_SCHEDULE_QUICK ? CScheduleData::Quick
                         : id == IDC_SCHEDULE_TIMED ? CScheduleData::Scheduled
                                                    : -1;
        if (mode >= 0) {
            SetMode(mode);
            *result = 0;
            return TRUE;
        }
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}

bool CScheduleDlg::OnDrawBackgroundImages(Gdiplus::Graphics*, const Gdiplus::Rect&)
{
    return true;
}

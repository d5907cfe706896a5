/*
 * Edits one station's name, URL and recording settings in a dialog whose template must be
 * registered before it opens. Opening copies the station's values into the controls; OK checks the
 * two second counts first, then writes to the station and to its player, if there is one. The
 * checked split button ties the parts together: it decides which controls are enabled and what
 * splitSize holds, a time of day in mode 1 and the combo's size divided by 1024 in mode 2. The
 * titles to ignore are edited as lines but kept as one string.
 */
#include "app/radio/StationPropertyDlg.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/radio/StationPlayer.h"
#include "app/radio/StationRecord.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/DateTimePicker.h"
#include "platform/ui/WindowIcon.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTextLines.h"
#include "vrx/VRXTrace.h"
#include "vrx/VrxMessageBox.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {

constexpr UINT kStationImage = 217;
constexpr UINT kSplitImage = 231;
constexpr UINT kBefore = 2329;
constexpr UINT kAfter = 2330;
constexpr UINT kIntegerRange = 61716;
// Used for both the check and the text of the message, so the two agree.
constexpr LONG kMaxSeconds = 300;

// The index of a button here is the splitMode value stored in the station, so the order must stay:
// 0 none, 1 time, 2 size, 3 track.
constexpr UINT kModeButtons[] = {IDC_SPLIT_NONE, IDC_SPLIT_TIME, IDC_SPLIT_SIZE, IDC_SPLIT_TRACK};
constexpr UINT kTrackControls[] = {IDC_TRACK_OFFSET, IDC_TRACK_OFFSET_SIGN, IDC_TRACK_OVERLAP, IDC_TRACK_IGNORE};

// The list's lines, without empty ones, with "|" between them.
std::string JoinLines(const std::string& text)
{
    std::string joined, line;
    auto take = [&] {
        // A line may end in "\r\n" or "\n"; the '\r' must go before the test for emptiness, or a
        // blank line would count as a title. "A\r\n\r\nB" gives "A|B".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            joined += (joined.empty() ? "" : "|") + line;
        line.clear();
    };
    for (char c : text) {
        if (c == '\n')
            take();
        else
            line += c;
    }
    // The last line has no '\n' after it and would be lost without this call.
    take();
    return joined;
}

std::string SplitLines(const std::string& list)
{
    std::string text = list;
    std::replace(text.begin(), text.end(), '|', '\n');
    return text;
}

} // namespace

bool IsWindowsMediaUrl(const std::string& url)
{
    return url.find("mms://") != std::string::npos || url.find("MMS://") != std::string::npos ||
           EndsWithNoCase(url, ".wma");
}

void RegisterStationPropertyDialog()
{
    // Order and styles matter here: a static text's "&" letter leads to the control after it, and
    // WS_GROUP on the first split button puts the four in one group, where checking one clears the
    // others.
    RegisterDialogTemplate(
        {IDD_STATION_PROPERTIES,
         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
         0,
         0,
         280,
         274,
         "Propiedades de la emisora",
         {
             {IDC_STATION_CAPTION, "Static", "Emisora", SS_LEFT, 10, 6, 260, 14},
             {0, "Static", "&Nombre", SS_LEFT, 16, 26, 50, 10},
             {IDC_STATION_NAME, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 24, 200, 14},
             {0, "Static", "&URL", SS_LEFT, 16, 44, 50, 10},
             {IDC_STATION_URL, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 42, 200, 14},
             {IDC_SPLIT_CAPTION, "Static", "Dividiendo fichero", SS_LEFT, 10, 62, 260, 14},
             {IDC_SPLIT_NONE, "Button", "N&o Dividir", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 16, 80, 110, 12},
             {IDC_SPLIT_TIME, "Button", "Dividir por &Tiempo", BS_AUTORADIOBUTTON, 16, 97, 110, 12},
             {IDC_SPLIT_SIZE, "Button", "&Dividir por Tamaño", BS_AUTORADIOBUTTON, 16, 115, 110, 12},
             {IDC_SPLIT_TRACK, "Button", "Dividir por Pista &Información", BS_AUTORADIOBUTTON, 16, 133, 200, 12},
             {IDC_SPLIT_DURATION, DATETIMEPICK_CLASS, "", DTS_TIMEFORMAT | WS_TABSTOP, 130, 95, 84, 15},
             {1294, "Static", "hh:mm:ss", SS_LEFT, 218, 98, 50, 10},
             {IDC_SPLIT_SIZES, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 130, 113, 140, 80},
             {0, "Static", "Co&mienzo Pista:", SS_LEFT, 28, 153, 70, 10},
             {IDC_TRACK_OFFSET, "Edit", "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 100, 151, 30, 14},
             {1252, "Static", "segundos", SS_LEFT, 134, 153, 40, 10},
             {IDC_TRACK_OFFSET_SIGN, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 176, 151, 60, 60},
             {1253, "Static", "recibiendo información de pista", SS_LEFT, 100, 169, 170, 10},
             {0, "Static", "Títu&lo overlapping:", SS_LEFT, 28, 186, 70, 10},
             {IDC_TRACK_OVERLAP, "Edit", "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 100, 184, 30, 14},
             {1255, "Static", "segundos", SS_LEFT, 134, 186, 40, 10},
             {0, "Static", "Ignorar información de la pista:", SS_LEFT, 28, 204, 200, 10},
             {IDC_TRACK_IGNORE, "Edit", "", ES_MULTILINE | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 28, 216, 242, 32},
             {IDOK, "Button", "&Aceptar", BS_DEFPUSHBUTTON | WS_TABSTOP, 166, 254, 50, 14},
             {IDCANCEL, "Button", "&Cancelar", BS_PUSHBUTTON | WS_TABSTOP, 220, 254, 50, 14},
         }});
}

// Keeps a reference, so the station must outlive the dialog. Nothing is written to it before OnOK,
// and cancelling leaves it as it was.
CStationPropertyDlg::CStationPropertyDlg(CWnd* parent, StationRecord& station)
    : CVRXResizeableDialog(IDD_STATION_PROPERTIES, parent), m_station(station)
{
}

BOOL CStationPropertyDlg::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    if (CAurivoApp* app = GetAurivoApp())
        SetWindowIcon(m_hWnd, app->m_hAppIcon);
    SetUpSkinButton(m_ok, IDOK, this);
    SetUpSkinButton(m_cancel, IDCANCEL, this);
    SetUpSectionLabel(m_stationCaption, IDC_STATION_CAPTION, this, kStationImage);
    SetUpSectionLabel(m_splitCaption, IDC_SPLIT_CAPTION, this, kSplitImage);

    SetDlgItemText(IDC_STATION_NAME, m_station.title.c_str());
    SetDlgItemText(IDC_STATION_URL, m_station.url.c_str());
    // A stored mode outside 0 to 3 checks no button, and CheckedSplitMode then gives -1.
    for (int mode = 0; mode < 4; ++mode)
        SetChecked(this, kModeButtons[mode], mode == m_station.splitMode);
    HWND duration = ::GetDlgItem(m_hWnd, IDC_SPLIT_DURATION);
    DateTime_SetFormat(duration, "HH:mm:ss");
    // splitSize is a time only in mode 1; in the other modes the picker starts at 0 rather than
    // showing a size as a time.
    SYSTEMTIME time = TimeOfDayToSystemTime(m_station.splitMode == 1 ? m_station.splitSize : 0);
    DateTime_SetSystemtime(duration, &time);
    // The stored size is in units of 1024: 2048 is handed over as 2097152. A negative value is
    // raised to 0 before the cast, which would otherwise make it huge, and the cast comes before
    // the product because 4194304 * 1024 no longer fits 32 bits.
    if (m_sizes.SubclassDlgItem(IDC_SPLIT_SIZES, this))
        m_sizes.FillSizes(IDS_DRIVE_SIZES,
                          m_station.splitMode == 2 ? static_cast<ULONGLONG>(std::max<LONG>(m_station.splitSize, 0)) * 1024
                                                   : 0,
                          true);
    // The edit takes digits only, so the sign is split off into the combo below: -5 shows as 5
    // with the second item selected.
    SetDlgItemText(IDC_TRACK_OFFSET, std::to_string(std::abs(m_station.offset)).c_str());
    // The order of the two items is relied on by the selection below and by OnOK: index 0 is a
    // positive offset, index 1 a negative one. An offset of 0 selects index 1, which does no harm
    // as its negation is 0 too.
    AddComboItem(this, IDC_TRACK_OFFSET_SIGN, LoadModuleString(kBefore));
    AddComboItem(this, IDC_TRACK_OFFSET_SIGN, LoadModuleString(kAfter));
    SelectComboItem(this, IDC_TRACK_OFFSET_SIGN, m_station.offset >= 1 ? 0 : 1);
    SetDlgItemText(IDC_TRACK_OVERLAP, std::to_string(m_station.overlap).c_str());
    SetDlgItemText(IDC_TRACK_IGNORE, SplitLines(m_station.blackList).c_str());

    BindCtl(IDC_STATION_CAPTION, 0, 0, 1, 0);
    BindCtl(IDC_SPLIT_CAPTION, 0, 0, 1, 0);
    BindCtl(IDC_STATION_NAME, 0, 0, 1, 0);
    BindCtl(IDC_STATION_URL, 0, 0, 1, 0);
    BindCtl(IDC_TRACK_IGNORE, 0, 0, 1, 1);
    BindCtl(IDOK, 1, 1, 0, 0);
    BindCtl(IDCANCEL, 1, 1, 0, 0);
    // Must follow the checking of the split buttons, since it reads the mode from them and not
    // from the station.
    EnableByMode();
    return TRUE;
}

int CStationPropertyDlg::CheckedSplitMode() const
{
    for (int mode = 0; mode < 4; ++mode)
        if (IsChecked(this, kModeButtons[mode]))
            return mode;
    return -1;
}

void CStationPropertyDlg::EnableByMode()
{
    const int mode = CheckedSplitMode();
    // Goes by the URL stored in the station; text typed into the URL edit has no effect here until
    // OK has stored it.
    const bool tracks = !IsWindowsMediaUrl(m_station.url);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SPLIT_TRACK), tracks);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SPLIT_DURATION), mode == 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SPLIT_SIZES), mode == 2);
    // The track fields need both the track mode and a stream that can carry track information.
    for (UINT id : kTrackControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), tracks && mode == 3);
}

bool CStationPropertyDlg::ReadSeconds(UINT id, LONG& value)
{
    const std::string text = GetDlgItemText(static_cast<int>(id));
    LONG number = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be the number: empty text and an overflow give an error, and "12a" stops
    // before the end. 300 passes, 301 does not. The caller's value is written only on success.
    if (error == std::errc() && end == text.data() + text.size() && number >= 0 && number <= kMaxSeconds) {
        value = number;
        return true;
    }
    AfxMessageBox(FormatInsert(LoadModuleString(kIntegerRange), {"0", std::to_string(kMaxSeconds)}), MB_OK);
    ::SetFocus(::GetDlgItem(m_hWnd, static_cast<int>(id)));
    return false;
}

void CStationPropertyDlg::OnOK()
{
    LONG offset = 0, overlap = 0;
    // Both numbers are checked before the first field is stored, so a refused one leaves the
    // station unchanged and the dialog open. The second is not read when the first fails, so one
    // message appears at a time.
    if (!ReadSeconds(IDC_TRACK_OFFSET, offset) || !ReadSeconds(IDC_TRACK_OVERLAP, overlap))
        return;
    const int mode = CheckedSplitMode();
    m_station.title = GetDlgItemText(IDC_STATION_NAME);
    m_station.url = GetDlgItemText(IDC_STATION_URL);
    m_station.overlap = overlap;
    m_station.offset = ComboSelection(this, IDC_TRACK_OFFSET_SIGN) == 1 ? -offset : offset;
    // Modes 0 and 3 have no size of their own and leave the stored splitSize alone.
    if (mode == 1) {
        SYSTEMTIME time{};
        DateTime_GetSystemtime(::GetDlgItem(m_hWnd, IDC_SPLIT_DURATION), &time);
        m_station.splitSize = static_cast<LONG>(SystemTimeOfDay(time));
    } else if (mode == 2) {
        // The reverse of the product in OnInitDialog: 2097152 is stored as 2048.
        m_station.splitSize = static_cast<LONG>(m_sizes.GetSelectedSize() / 1024);
    }
    // With no button checked the station keeps its stored mode instead of taking -1.
    if (mode >= 0)
        m_station.splitMode = mode;
    m_station.blackList = JoinLines(GetDlgItemText(IDC_TRACK_IGNORE));
    // The player works with its own copies of these fields, so a station that has one needs them
    // set in both places.
    if (StationPlayer* player = m_station.player) {
        player->m_title = m_station.title;
        player->m_url = m_station.url;
        player->m_overlap = m_station.overlap;
        player->m_offset = m_station.offset;
    }
    CVRXResizeableDialog::OnOK();
}

BOOL CStationPropertyDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The buttons are automatic, so the new one is already checked when the click arrives and
    // EnableByMode sees the new mode. Other messages, OK and Cancel included, go on to the base
    // class.
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED &&
        std::find(std::begin(kModeButtons), std::end(kModeButtons), LOWORD(static_cast<DWORD>(wParam))) !=
            std::end(kModeButtons)) {
        EnableByMode();
        *result = 0;
        return TRUE;
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}

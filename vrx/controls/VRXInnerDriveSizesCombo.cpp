/*
 * Lays a popup with a number field and a unit list over a combo and turns the entry into a byte
 * count. Open builds the window and sets m_bActive; Enter, Escape or a lasting loss of activation
 * leads to Finish, which parses the entry unless Escape ended it and posts WM_SIZE_EDITOR_DONE to
 * the combo. The size is settled before the message is posted, and the combo must exist until then
 * because the editor keeps a plain pointer to it.
 */
#include "vrx/controls/VRXInnerDriveSizesCombo.h"

#include "platform/ui/ComboBoxMessages.h"
#include "platform/win/StringTable.h"
#include "vrx/controls/VRXControlResources.h"

#include <charconv>

namespace {

// The toolkit's drop-down list needs room for its arrow beside "GB".
constexpr int kUnitWidth = 64;
// A combo box's creation height includes its opened list, so this is added to the closed height.
constexpr int kUnitDropHeight = 100;
constexpr UINT IDS_UNIT_FIRST = 30212; // "B", "KB", "MB", "GB"
constexpr int kUnitCount = 4;
// An index into both the unit strings and the factors in ParseSize, which must keep the same
// order; 2 is MB.
constexpr int kDefaultUnit = 2;
constexpr UINT_PTR kSettleTimer = 1;
constexpr UINT kSettleMs = 250;

} // namespace

BOOL CVRXInnerDriveSizesCombo::Open(CWnd* combo)
{
    RegisterControlResources();
    m_pCombo = combo;
    RECT r;
    combo->GetWindowRect(&r);
    CWnd* parent = combo->GetParent();
    CWnd* owner = parent ? parent->GetParent() : nullptr;
    if (!CreateEx(WS_EX_DLGMODALFRAME, "VRXInnerDriveSizesCombo", "", WS_POPUP | WS_BORDER, r, owner, 0))
        return FALSE;
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    HFONT font = combo->GetFont();
    HWND value = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                                0, 0, width - kUnitWidth, height, m_hWnd, IDC_SIZE_VALUE, nullptr);
    HWND units = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST,
                                width - kUnitWidth, 0, kUnitWidth, height + kUnitDropHeight, m_hWnd, IDC_SIZE_UNIT,
                                nullptr);
    if (!value || !units)
        return FALSE;
    CWnd* unitList = GetDlgItem(IDC_SIZE_UNIT);
    for (int i = 0; i < kUnitCount; ++i)
        unitList->SendMessage(CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(LoadStringResource(IDS_UNIT_FIRST + i).c_str()));
    unitList->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(m_nUnitPreset >= 0 ? m_nUnitPreset : kDefaultUnit));
    // A preset unit is shown but locked; -1 leaves the choice open.
    unitList->EnableWindow(m_nUnitPreset < 0);
    GetDlgItem(IDC_SIZE_VALUE)->SetFont(font);
    unitList->SetFont(font);
    // Set only once both fields exist, since Finish reads them.
    m_bActive = true;
    ShowWindow(SW_SHOWNOACTIVATE);
    Invalidate();
    GetDlgItem(IDC_SIZE_VALUE)->SetFocus();
    return TRUE;
}

// "5" with unit 2 gives 5 * 1048576 = 5242880. The size is written only on success, so a caller's
// value survives a failure.
bool CVRXInnerDriveSizesCombo::ParseSize(const std::string& value, int unit, ULONGLONG& size)
{
    static constexpr ULONGLONG factors[kUnitCount] = {1, 1ull << 10, 1ull << 20, 1ull << 30};
    ULONGLONG number = 0;
    const char* end = value.data() + value.size();
    auto [stop, error] = std::from_chars(value.data(), end, number);
    // Parsing must stop at the very end, so "12a" fails although its digits parse. A unit of -1,
    // which CB_GETCURSEL returns when nothing is selected, is refused before it can index the
    // table.
    if (value.empty() || value[0] == '+' || error != std::errc() || stop != end || unit < 0 || unit >= kUnitCount)
        return false;
    ULONGLONG factor = factors[unit];
    // Dividing the limit tests for overflow without causing it: in GB the largest number accepted
    // is 17179869183.
    if (number > ~0ull / factor)
        return false;
    size = number * factor;
    return true;
}

bool CVRXInnerDriveSizesCombo::PassesKeyFilter(WPARAM key)
{
    return (key >= '0' && key <= '9') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) || key == VK_END ||
           key == VK_HOME || key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN ||
           key == VK_DELETE || key == VK_BACK;
}

void CVRXInnerDriveSizesCombo::Finish(bool parse)
{
    // Enter can arrive while the settle timer is still pending; the flag lets only the first
    // ending post the message.
    if (!m_bActive)
        return;
    m_bActive = false;
    if (parse) {
        int unit = static_cast<int>(GetDlgItem(IDC_SIZE_UNIT)->SendMessage(CB_GETCURSEL));
        ULONGLONG size = 0;
        if (ParseSize(GetDlgItemText(IDC_SIZE_VALUE), unit, size))
            m_ullSize = size;
    }
    // Posted: the combo deletes the editor, which must not happen inside
    // the toolkit's handling of the key that ended it.
    m_pCombo->PostMessage(WM_SIZE_EDITOR_DONE);
}

BOOL CVRXInnerDriveSizesCombo::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_KEYDOWN) {
        // Both keys lie outside the filter, so after ending the editor they get the nonzero result
        // that a letter key gets.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE)
            Finish(wParam == VK_RETURN);
        *result = !PassesKeyFilter(wParam);
        return TRUE;
    }
    if (message == WM_ACTIVATE) {
        // Only a loss of the activation it had ends the editor: the toolkit
        // may report the old window's activation after the popup appeared.
        // The loss must also last: raising the popup can take the activation
        // away and give it back at once.
        if (wParam == WA_INACTIVE && m_bHadActivation)
            SetTimer(kSettleTimer, kSettleMs);
        else if (wParam != WA_INACTIVE)
            KillTimer(kSettleTimer);
        m_bHadActivation = m_bHadActivation || wParam != WA_INACTIVE;
        *result = 0;
        return TRUE;
    }
    if (message == WM_TIMER && wParam == kSettleTimer) {
        // A window timer repeats until it is killed. A loss that lasted this long then counts like
        // Enter and keeps the entry.
        KillTimer(kSettleTimer);
        Finish(true);
        *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

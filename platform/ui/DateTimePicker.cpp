/*
 * Draws and runs a date or time picker of three fields, each with an up and a down arrow. State is
 * kept per window in a map: DateTimePickerProc adds an entry holding the local time at a window's
 * first message and drops it at WM_NCDESTROY. Keys and clicks go through step, choose and type,
 * and setField stores the new field values. Changes by the user are announced to the parent with
 * DTN_DATETIMECHANGE, while DTM_SETSYSTEMTIME changes the value silently. Painting and hit testing
 * share DateTimeFieldLayout, so they agree on positions.
 */
#include "platform/ui/DateTimePicker.h"

#include "platform/ui/Brush.h"
#include "platform/ui/ControlColors.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/SysColors.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>

namespace ui {
namespace {

constexpr int kFieldCount = 3;
constexpr int kSeparatorWidth = 9;
constexpr int kArrowWidth = 13;

// One editable part of the value: the member it changes, its lowest value and the digits it shows.
// The highest value comes from maxOf, because that of a day depends on month and year.
struct Field {
    WORD SYSTEMTIME::*member;
    int min;
    int digits;
};

// Listed in screen order from the left. 1601 is the first year a file time can express, and
// normalised refuses anything earlier.
constexpr std::array<Field, kFieldCount> kDateFields{
    {{&SYSTEMTIME::wDay, 1, 2}, {&SYSTEMTIME::wMonth, 1, 2}, {&SYSTEMTIME::wYear, 1601, 4}}};
constexpr std::array<Field, kFieldCount> kTimeFields{
    {{&SYSTEMTIME::wHour, 0, 2}, {&SYSTEMTIME::wMinute, 0, 2}, {&SYSTEMTIME::wSecond, 0, 2}}};

// field indexes the array from fieldsOf, and choose keeps it in range. typed counts only while
// typedCount is above 0, so clearing the count is enough to start a new number.
struct Picker {
    SYSTEMTIME value{};
    int field = 0;     // the chosen field
    int typed = 0;     // digits typed into it so far, as a number
    int typedCount = 0;
    bool focused = false;
};

std::map<HWND, Picker>& pickers()
{
    // A std::map keeps references to its elements valid while others are added or erased, so a
    // Picker& stays good when messages reach other pickers meanwhile.
    static std::map<HWND, Picker> map;
    return map;
}

bool isTime(HWND hwnd)
{
    // The style is made of several bits, one of them shared with DTS_UPDOWN, so the whole mask is
    // compared; a nonzero test would take an up-down date picker for a time picker.
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
}

const std::array<Field, kFieldCount>& fieldsOf(HWND hwnd)
{
    return isTime(hwnd) ? kTimeFields : kDateFields;
}

int daysInMonth(int month, int year)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The clamp keeps the index inside the table even for a month of 0.
    return month == 2 && leap ? 29 : days[std::clamp(month, 1, 12) - 1];
}

int maxOf(const Field& field, const SYSTEMTIME& value)
{
    if (field.member == &SYSTEMTIME::wDay)
        return daysInMonth(value.wMonth, value.wYear);
    if (field.member == &SYSTEMTIME::wMonth)
        return 12;
    if (field.member == &SYSTEMTIME::wYear)
        return 9999;
    return field.member == &SYSTEMTIME::wHour ? 23 : 59;
}

// A valid date-time with its day of the week; false for anything else.
bool normalised(const SYSTEMTIME& in, SYSTEMTIME& out)
{
    // The trip to a file time and back does both jobs: an impossible date fails on the way there,
    // and the weekday is worked out on the way back.
    LONGLONG fileTime = 0;
    if (in.wYear < 1601 || in.wYear > 9999 || !SystemTimeToFileTime(in, fileTime) ||
        !FileTimeToSystemTime(fileTime, out))
        return false;
    // No field shows milliseconds, so they are dropped.
    out.wMilliseconds = 0;
    return true;
}

SYSTEMTIME localNow()
{
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(GetSystemTimeAsFileTime(), utc);
    UtcToLocalTimeByLibc(utc, local);
    local.wMilliseconds = 0;
    return local;
}

// A new value of one field; the day is held to the month it ends up in.
void setField(HWND hwnd, Picker& picker, int index, int number)
{
    const Field& field = fieldsOf(hwnd)[static_cast<std::size_t>(index)];
    // The number must already lie in the field's range. It is written before the day is limited,
    // so that the new month counts: 31 January moved to February becomes 28, or 29 in a leap year.
    // normalised then refreshes the weekday.
    SYSTEMTIME value = picker.value;
    value.*field.member = static_cast<WORD>(number);
    value.wDay = static_cast<WORD>(std::min<int>(value.wDay, daysInMonth(value.wMonth, value.wYear)));
    normalised(value, picker.value);
}

void notifyChange(HWND hwnd, const Picker& picker)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    // The structure lives on the stack, so the parent may use it only while it handles the
    // message.
    NMDATETIMECHANGE change{{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), DTN_DATETIMECHANGE}, GDT_VALID,
                            picker.value};
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_NOTIFY, change.nmhdr.idFrom, reinterpret_cast<LPARAM>(&change));
}

// One step up or down, wrapping round the field's range.
void step(HWND hwnd, Picker& picker, int index, int delta)
{
    const Field& field = fieldsOf(hwnd)[static_cast<std::size_t>(index)];
    int max = maxOf(field, picker.value);
    int span = max - field.min + 1;
    // Adding span keeps the remainder from going negative: minute 0 down gives (0 - 0 - 1 + 60) %
    // 60 = 59, and month 12 up gives (12 - 1 + 1 + 12) % 12 + 1 = 1.
    int number = (picker.value.*field.member - field.min + delta + span) % span + field.min;
    setField(hwnd, picker, index, number);
    picker.typedCount = 0;
    notifyChange(hwnd, picker);
}

void choose(HWND hwnd, Picker& picker, int index)
{
    // Moving left from the first field or right from the last stays there. Whatever was typed is
    // closed, so the next digit begins a new number.
    picker.field = std::clamp(index, 0, kFieldCount - 1);
    picker.typedCount = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// A typed digit: the field takes the number typed so far when it lies in
// its range (a number beyond it starts again with this digit); the next
// field is chosen once no further digit could follow.
void type(HWND hwnd, Picker& picker, int digit)
{
    const Field& field = fieldsOf(hwnd)[static_cast<std::size_t>(picker.field)];
    int max = maxOf(field, picker.value);
    int number = picker.typedCount ? picker.typed * 10 + digit : digit;
    int count = picker.typedCount + 1;
    // In the month field, 1 then 3 makes 13, which is over 12, so 3 starts afresh and becomes the
    // month.
    if (number > max)
        number = digit, count = 1;
    picker.typed = number;
    picker.typedCount = count;
    // A number still below the minimum is remembered but not stored: typing the year 2024 passes
    // through 2, 20 and 202, and only the fourth digit changes the value.
    if (number >= field.min && number <= max) {
        setField(hwnd, picker, picker.field, number);
        notifyChange(hwnd, picker);
    }
    // In a month of 31 days a 4 moves on at once, since 40 is too large, while a 3 waits for a
    // possible 30 or 31.
    if ((count >= field.digits || number * 10 > max) && picker.field + 1 < kFieldCount)
        choose(hwnd, picker, picker.field + 1);
}

// The key codes of the top-row digits equal their characters, so they compare with '0' to '9'; the
// keypad has codes of its own. The result is 1 for a key the picker used and 0 for others.
LRESULT keyDown(HWND hwnd, Picker& picker, WPARAM key)
{
    if (key == VK_UP || key == VK_DOWN)
        step(hwnd, picker, picker.field, key == VK_UP ? 1 : -1);
    else if (key == VK_LEFT || key == VK_RIGHT)
        choose(hwnd, picker, picker.field + (key == VK_LEFT ? -1 : 1));
    else if (key >= '0' && key <= '9')
        type(hwnd, picker, static_cast<int>(key - '0'));
    else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        type(hwnd, picker, static_cast<int>(key - VK_NUMPAD0));
    else
        return 0;
    return 1;
}

void press(HWND hwnd, Picker& picker, LPARAM lParam)
{
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    SetFocus(hwnd);
    // A click between the boxes matches no field and changes nothing but the focus.
    for (int index = 0; index < kFieldCount; ++index) {
        DateTimeFieldRects parts = DateTimeFieldLayout(hwnd, index);
        if (!PtInRect(&parts.box, point))
            continue;
        // Chosen before the arrows are tested, so that a step also moves the highlight to its
        // field.
        choose(hwnd, picker, index);
        if (PtInRect(&parts.up, point) || PtInRect(&parts.down, point))
            step(hwnd, picker, index, PtInRect(&parts.up, point) ? 1 : -1);
        return;
    }
}

// A small filled triangle in the middle of the rectangle, pointing up or down.
void drawArrow(HDC hdc, const RECT& r, bool up, COLORREF colour)
{
    // One to four rows, fewer in a low box. Four rows pointing up are 1, 3, 5 and 7 pixels wide
    // from the top.
    int rows = std::max(1, std::min<int>(4, (RectHeight(r) - 2) / 2));
    int cx = (r.left + r.right) / 2;
    int top = (r.top + r.bottom - rows) / 2;
    for (int i = 0; i < rows; ++i) {
        int half = up ? i : rows - 1 - i;
        FillSolidRect(hdc, RECT{cx - half, top + i, cx + half + 1, top + i + 1}, colour);
    }
}

void drawField(HWND hwnd, HDC hdc, const Picker& picker, int index)
{
    const Field& field = fieldsOf(hwnd)[static_cast<std::size_t>(index)];
    DateTimeFieldRects parts = DateTimeFieldLayout(hwnd, index);
    bool enabled = IsWindowEnabled(hwnd);
    Draw3dRect(hdc, parts.box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    // Inset by one pixel to spare the frame, and ended where the arrows begin.
    RECT text{parts.box.left + 1, parts.box.top + 1, parts.up.left, parts.box.bottom - 1};
    bool chosen = enabled && picker.focused && picker.field == index;
    FillSolidRect(hdc, text, GetSysColor(chosen ? COLOR_HIGHLIGHT : enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    char digits[8];
    // The width comes from field.digits, so 5 shows as 05. Four digits and the terminator fit the
    // buffer.
    std::snprintf(digits, sizeof(digits), "%0*d", field.digits, static_cast<int>(picker.value.*field.member));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawText(hdc, digits, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RECT arrows{parts.up.left, parts.up.top, parts.down.right, parts.down.bottom};
    FillSolidRect(hdc, arrows, GetSysColor(COLOR_BTNFACE));
    // This line lies on the last column of the text rectangle, so it must be drawn after that has
    // been filled.
    FillSolidRect(hdc, RECT{arrows.left - 1, arrows.top, arrows.left, arrows.bottom}, GetSysColor(COLOR_BTNSHADOW));
    // Fills the one-pixel row that the layout leaves between the two arrows.
    FillSolidRect(hdc, RECT{arrows.left, parts.up.bottom, arrows.right, parts.up.bottom + 1},
                  GetSysColor(COLOR_3DLIGHT));
    COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    drawArrow(hdc, parts.up, true, arrow);
    drawArrow(hdc, parts.down, false, arrow);
}

void paint(HWND hwnd, const Picker& picker)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    HFONT old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0)));
    for (int index = 0; index < kFieldCount; ++index)
        drawField(hwnd, hdc, picker, index);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // drawField has left the DC in TRANSPARENT mode, so the separators appear over the erased
    // background.
    for (int index = 0; index + 1 < kFieldCount; ++index) {
        RECT gap{DateTimeFieldLayout(hwnd, index).box.right, 0, DateTimeFieldLayout(hwnd, index + 1).box.left, 0};
        RECT client;
        GetClientRect(hwnd, &client);
        gap.bottom = client.bottom;
        DrawText(hdc, isTime(hwnd) ? ":" : "/", &gap, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The earlier font goes back in before EndPaint gives up the DC.
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

LRESULT setFormat(HWND hwnd, const char* format)
{
    // The format is fixed by the style: the one already shown is accepted, as is null, and any
    // other is refused.
    return !format || std::strcmp(format, isTime(hwnd) ? "HH:mm:ss" : "dd/MM/yyyy") == 0;
}

LRESULT setValue(HWND hwnd, Picker& picker, WPARAM flag, const SYSTEMTIME* time)
{
    // The picker has no empty state, so a flag other than GDT_VALID is refused along with a
    // missing or impossible time.
    if (flag != GDT_VALID || !time || !normalised(*time, picker.value))
        return FALSE;
    picker.typedCount = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

} // namespace

// field must be 0 to 2, as it is not checked. Arrows and separators have fixed widths and the rest
// is shared out by digits. A date picker 137 wide has 137 - 18 - 39 = 80 for 8 digits, so the
// boxes span 0 to 33, 42 to 75 and 84 to 137.
DateTimeFieldRects DateTimeFieldLayout(HWND picker, int field)
{
    RECT client;
    GetClientRect(picker, &client);
    const auto& fields = fieldsOf(picker);
    int totalDigits = 0;
    for (const Field& f : fields)
        totalDigits += f.digits;
    // In a window too narrow for the fixed parts this is 0, and each box is only as wide as its
    // arrows.
    int digitSpace = std::max<int>(0, RectWidth(client) - (kFieldCount - 1) * kSeparatorWidth - kFieldCount * kArrowWidth);
    int digitsBefore = 0;
    for (int index = 0; index < field; ++index)
        digitsBefore += fields[static_cast<std::size_t>(index)].digits;
    int digitsTo = digitsBefore + fields[static_cast<std::size_t>(field)].digits;
    // Both edges come from running totals, not from summed rounded widths, so rounding never
    // builds up and the last box ends at the client edge whenever digits have room.
    int left = digitSpace * digitsBefore / totalDigits + field * (kArrowWidth + kSeparatorWidth);
    int right = digitSpace * digitsTo / totalDigits + (field + 1) * kArrowWidth + field * kSeparatorWidth;
    int middle = RectHeight(client) / 2;
    DateTimeFieldRects parts;
    parts.box = RECT{left, 0, right, client.bottom};
    parts.up = RECT{right - kArrowWidth, 1, right - 1, middle};
    parts.down = RECT{right - kArrowWidth, middle + 1, right - 1, client.bottom - 1};
    return parts;
}

LRESULT DateTimePickerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before the lookup below, which would otherwise create an entry again for a window
    // that is going away.
    if (message == WM_NCDESTROY) {
        pickers().erase(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // Whatever message comes first creates the state, so no handler depends on WM_CREATE.
    auto [at, added] = pickers().try_emplace(hwnd);
    Picker& picker = at->second;
    if (added)
        picker.value = localNow();
    switch (message) {
    case DTM_GETSYSTEMTIME:
        if (auto* out = reinterpret_cast<SYSTEMTIME*>(lParam))
            *out = picker.value;
        return GDT_VALID;
    case DTM_SETSYSTEMTIME:
        return setValue(hwnd, picker, wParam, reinterpret_cast<const SYSTEMTIME*>(lParam));
    case DTM_SETFORMATA:
        return setFormat(hwnd, reinterpret_cast<const char*>(lParam));
    case WM_PAINT:
        paint(hwnd, picker);
        return 0;
    case WM_ERASEBKGND:
        FillParentBackground(hwnd, reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        press(hwnd, picker, lParam);
        return 0;
    case WM_KEYDOWN:
        return keyDown(hwnd, picker, wParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        picker.focused = message == WM_SETFOCUS;
        // Gaining or losing the focus abandons a half-typed number.
        picker.typedCount = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ENABLE:
        // The colours depend on the enabled state, so the picker has to be redrawn.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace ui

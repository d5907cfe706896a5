// The date and time picker ("SysDateTimePick32"), drawn by the window layer
// itself: GTK's time picker follows the locale's clock and cannot be held to
// hours, minutes and seconds. The picker shows three fields, each a spin box
// of its own with up and down arrows: day / month / year, or with
// DTS_TIMEFORMAT hours : minutes : seconds (24-hour clock). A click on a
// field chooses it, a click on its arrows steps it (wrapping round its
// range); Up and Down step the chosen field, Left and Right choose another,
// digits type a value. Every change the user makes is told to the parent
// with DTN_DATETIMECHANGE.
#pragma once

#include "platform/ui/Window.h"
#include "platform/win/LocalTime.h"

constexpr const char* DATETIMEPICK_CLASS = "SysDateTimePick32";

constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;

constexpr UINT DTM_FIRST = 0x1000;
// lParam SYSTEMTIME*: the value; answers GDT_VALID.
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
// wParam GDT_VALID, lParam SYSTEMTIME*: a valid date and time (year 1601 to
// 9999) becomes the value; FALSE for anything else.
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
// lParam the format: TRUE for the one the picker shows ("HH:mm:ss" on a
// time picker, "dd/MM/yyyy" on a date picker) or none, FALSE otherwise.
constexpr UINT DTM_SETFORMATA = DTM_FIRST + 5;

constexpr LRESULT GDT_VALID = 0;

constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags; // GDT_VALID
    SYSTEMTIME st;
};

inline LRESULT DateTime_GetSystemtime(HWND picker, SYSTEMTIME* time)
{
    return SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time));
}

inline BOOL DateTime_SetSystemtime(HWND picker, const SYSTEMTIME* time)
{
    return static_cast<BOOL>(SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(time)));
}

inline BOOL DateTime_SetFormat(HWND picker, const char* format)
{
    return static_cast<BOOL>(SendMessage(picker, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(format)));
}

namespace ui {

// The picker's window procedure (the class is registered with the window
// layer's toolkit peers).
LRESULT DateTimePickerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The parts of a picker of that size, in client coordinates: the field's
// whole box and its up and down arrows (field 0 to 2, left to right).
struct DateTimeFieldRects {
    RECT box;
    RECT up;
    RECT down;
};
DateTimeFieldRects DateTimeFieldLayout(HWND picker, int field);

} // namespace ui

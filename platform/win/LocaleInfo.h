// The user's locale formats for dates, times and numbers, over libc's
// locales (LC_ALL, LC_TIME, LC_NUMERIC, LANG). The C and POSIX locales
// carry no user formats: their date and time formats read as empty.
#pragma once

#include "platform/win/LocalTime.h"
#include "platform/win/WinTypes.h"

#include <string>

using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_STIME = 0x001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;

// The value, empty when the locale has none.
std::string GetLocaleInfo(LCID locale, LCTYPE type);

// A strftime format ("%d.%m.%Y") as a Windows picture ("dd.MM.yyyy");
// empty when it holds a conversion without a picture equivalent.
std::string StrftimeToPicture(const std::string& format);

// Formats the date or time part of st by a Windows picture (d dd ddd dddd
// M MM MMM MMMM y yy yyyy; h hh H HH m mm s ss t tt; '...' literals).
bool GetDateFormat(LCID locale, const SYSTEMTIME& st, const std::string& picture, std::string& out);
bool GetTimeFormat(LCID locale, const SYSTEMTIME& st, const std::string& picture, std::string& out);

// A plain decimal number ("-1234.5") with the locale's grouping and
// separators and two decimals, as the system's number formatting does.
bool GetNumberFormat(LCID locale, const std::string& number, std::string& out);
// The same with the separators given (tests, fixed layouts).
bool FormatNumber(const std::string& number, const std::string& decimal, const std::string& thousand,
                  std::string& out);

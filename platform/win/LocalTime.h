// System time, file times (100-ns units since 1 January 1601 UTC), broken-down
// times and the local time zone, over libc.
#pragma once

#include "platform/win/WinTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

struct TIME_ZONE_INFORMATION {
    LONG Bias; // minutes: UTC = local standard time + Bias
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

// File time of the Unix epoch.
constexpr LONGLONG kUnixEpochFileTime = 116444736000000000LL;

LONGLONG GetSystemTimeAsFileTime();
// TRUE on success; file times below 0 or past the year 30827 fail.
BOOL FileTimeToSystemTime(LONGLONG fileTime, SYSTEMTIME& st);
// TRUE on success; fields out of range fail (day of week is ignored).
BOOL SystemTimeToFileTime(const SYSTEMTIME& st, LONGLONG& fileTime);

// The local zone from the TZ rules of libc: biases and names, and the
// transitions of the current year in the day-in-month form (week 5 = last).
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION& tz);

// UTC to local time by libc's zone rules (historic rules included).
BOOL UtcToLocalTimeByLibc(const SYSTEMTIME& utc, SYSTEMTIME& local);

// A length below one day as a time of day (hours, minutes, seconds) on
// 1 January 2000, the form in which pickers and the profile keep lengths;
// whole days are dropped, a negative length counts as 0.
SYSTEMTIME TimeOfDayToSystemTime(LONGLONG seconds);
// The seconds of the time of day (hours, minutes, seconds).
LONGLONG SystemTimeOfDay(const SYSTEMTIME& time);

// Points in time and spans as one signed 64-bit count of 100-ns units: a
// point is a file time (UTC since 1 January 1601), a span the same count.
// The largest positive value means "not set". Local time, locale-aware texts
// and the message pump that waits on the UI thread use.
#pragma once

#include "platform/ui/Messages.h"
#include "platform/win/LocaleInfo.h"
#include "platform/win/LocalTime.h"
#include "platform/win/WinTypes.h"

#include <string>

class CVRXTime {
public:
    static constexpr LONGLONG kUnknown = 0x7FFFFFFFFFFFFFFFLL;
    static constexpr LONGLONG kUnitsPerSecond = 10000000LL;
    static constexpr LONGLONG kUnitsPerMillisecond = 10000LL;

    // Date/time text flags.
    enum : DWORD {
        FmtSeconds = 0x01, FmtTime = 0x02, FmtDate = 0x08, FmtMilliseconds = 0x10, FmtFourDigitYear = 0x20,
        FmtUtc = 0x100, FmtDash = 0x200,
    };
    // Duration text flags.
    enum : DWORD { DurSeconds = 0x01, DurHoursMinutes = 0x02, DurDays = 0x04, DurMilliseconds = 0x10 };

    constexpr CVRXTime(LONGLONG value = 0) : m_value(value) {}
    constexpr CVRXTime(int value) : m_value(value) {}
    // Any non-null text (callers pass "Now"): the current system time.
    explicit CVRXTime(const char* now);

    constexpr operator LONGLONG() const { return m_value; }
    constexpr LONGLONG GetValue() const { return m_value; }

    void SetSeconds(double seconds);
    void SetSpan(int days, int hours, int minutes, int seconds, int milliseconds);
    void Scale(double factor);
    void RoundDown(LONGLONG step);
    static double Interpolate(double a, double b, CVRXTime t, CVRXTime t0, CVRXTime t1);

    constexpr bool IsKnown() const { return m_value != kUnknown; }
    constexpr bool IsUnknown() const { return m_value == kUnknown; }
    constexpr bool IsNonZero() const { return m_value != 0; }

    CVRXTime& operator+=(CVRXTime other) { m_value += other.m_value; return *this; }
    CVRXTime& operator-=(CVRXTime other) { m_value -= other.m_value; return *this; }

    static const char* FormatDateTime(CVRXTime value, char* buffer, size_t size, DWORD flags,
                                      LCID locale = LOCALE_USER_DEFAULT,
                                      const TIME_ZONE_INFORMATION* tz = nullptr);
    // The buffer must hold 100 characters.
    static const char* FormatDuration(CVRXTime span, char* buffer, DWORD flags, LCID locale = LOCALE_USER_DEFAULT);
    static const char* FormatDurationString(std::string& out, CVRXTime span, DWORD flags,
                                            LCID locale = LOCALE_USER_DEFAULT);

private:
    LONGLONG m_value;
};

int GetDaysInMonth(int month, int year);
void GetCachedTimeZoneInformation(TIME_ZONE_INFORMATION& tz);
// Clears the cached zone (tests that change TZ).
void ResetCachedTimeZoneInformation();
BOOL GetRuleTransitionTime(const SYSTEMTIME& rule, LONGLONG& fileTime);
BOOL IsDaylightTimeByRules(const TIME_ZONE_INFORMATION* tz, LONGLONG utc, LONGLONG* daylightStart = nullptr,
                           LONGLONG* daylightEnd = nullptr, SYSTEMTIME* local = nullptr);
// Without a zone record: libc's rules of the local zone; with one: its rules.
BOOL UtcToLocalSystemTime(const TIME_ZONE_INFORMATION* tz, const SYSTEMTIME& utc, SYSTEMTIME& local);
BOOL FileTimeToLocal(CVRXTime value, SYSTEMTIME& local, const TIME_ZONE_INFORMATION* tz = nullptr);
BOOL FileTimeToSystemTimeChecked(LONGLONG fileTime, SYSTEMTIME& st);
BOOL SystemTimeToFileTimeChecked(const SYSTEMTIME& st, LONGLONG& fileTime);
const char* FormatFileTime(std::string& out, CVRXTime value, DWORD flags, LCID locale = LOCALE_USER_DEFAULT,
                           const TIME_ZONE_INFORMATION* tz = nullptr);

// Runs the UI thread's waiting work (the dispatcher queue, and the wx event
// loop's pending events when one runs) until none is left or the limit in
// ms has passed (-1: no limit; 0: nothing is taken). The window argument is
// kept for callers; work is not filtered by window.
void PumpWaitingMessages(HWND window = nullptr, int limitMs = -1);

/*
 * Converts between file times, broken-down times and local time, and describes the current zone.
 * Calendar arithmetic is done here on whole days since 1601, while zone offsets and daylight flags
 * come from libc through one helper. The zone description samples that helper day by day over the
 * current year, bisects each change to the second and turns it into a rule date. Local conversion
 * adds the offset to the file time and breaks the sum down again.
 */
#include "platform/win/LocalTime.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace {

constexpr LONGLONG kUnitsPerSecond = 10000000LL;
constexpr LONGLONG kSecondsPerDay = 86400LL;

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table unchecked.
int DaysIn(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days from 1 January 1601 to the given date (proleptic Gregorian).
LONGLONG DaysFrom1601(int year, int month, int day)
{
    LONGLONG y = year - 1601;
    // 1601 opens a 400-year cycle, so plain divisions count the leap days of the years before this
    // one: for 1605, y is 4 and gives 4 * 365 + 1 = 1,461 days.
    LONGLONG days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m)
        days += DaysIn(m, year);
    return days + day - 1;
}

// Copies at most 31 characters, which leaves room for the terminator in the 32-element name
// fields; a null name gives an empty one. The cast keeps bytes above 127 from turning negative.
void CopyName(WCHAR* out, const char* name)
{
    size_t i = 0;
    for (; name && name[i] && i < 31; ++i)
        out[i] = static_cast<unsigned char>(name[i]);
    out[i] = 0;
}

// Offset from UTC in seconds at a Unix time, and whether daylight time holds.
long OffsetAt(std::time_t t, bool& dst)
{
    std::tm tm{};
    ::localtime_r(&t, &tm);
    dst = tm.tm_isdst > 0;
    return tm.tm_gmtoff;
}

// First Unix second in (lo, hi] at which daylight time differs from lo's.
std::time_t FindChange(std::time_t lo, std::time_t hi)
{
    bool dstLo;
    OffsetAt(lo, dstLo);
    // Bisects with lo in the old state and hi in the new one, so the caller must pass a span whose
    // ends differ. A day takes about 17 steps.
    while (hi - lo > 1) {
        std::time_t mid = lo + (hi - lo) / 2;
        bool dst;
        OffsetAt(mid, dst);
        (dst == dstLo ? lo : hi) = mid;
    }
    return hi;
}

// A transition as a rule date: the local wall time just before the change.
SYSTEMTIME RuleDate(std::time_t change, long offsetBefore)
{
    LONGLONG local = (static_cast<LONGLONG>(change) + offsetBefore) * kUnitsPerSecond + kUnixEpochFileTime;
    SYSTEMTIME st{};
    FileTimeToSystemTime(local, st);
    SYSTEMTIME rule{};
    rule.wMonth = st.wMonth;
    rule.wDayOfWeek = st.wDayOfWeek;
    // The week of the month, 5 when no such weekday follows in it: the 25th of a 31-day month
    // gives 5, as 32 is past its end; the 8th gives 7 / 7 + 1 = 2.
    rule.wDay = static_cast<WORD>(st.wDay + 7 > DaysIn(st.wMonth, st.wYear) ? 5 : (st.wDay - 1) / 7 + 1);
    rule.wHour = st.wHour;
    rule.wMinute = st.wMinute;
    return rule;
}

} // namespace

LONGLONG GetSystemTimeAsFileTime()
{
    using namespace std::chrono;
    // Nanoseconds since the Unix epoch, cut to 100-ns units and moved to the 1601 origin.
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return kUnixEpochFileTime + ns / 100;
}

BOOL FileTimeToSystemTime(LONGLONG fileTime, SYSTEMTIME& st)
{
    if (fileTime < 0 || fileTime >= DaysFrom1601(30828, 1, 1) * kSecondsPerDay * kUnitsPerSecond)
        return FALSE;
    LONGLONG days = fileTime / (kSecondsPerDay * kUnitsPerSecond);
    LONGLONG rest = fileTime % (kSecondsPerDay * kUnitsPerSecond);
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1 January 1601 was a Monday
    int year = 1601;
    // Takes off whole years until the rest lies within one; days is then the zero-based day of
    // that year, and the month loop does the same with months.
    for (;;) {
        LONGLONG inYear = IsLeap(year) ? 366 : 365;
        if (days < inYear)
            break;
        days -= inYear;
        ++year;
    }
    int month = 1;
    while (days >= DaysIn(month, year))
        days -= DaysIn(month++, year);
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(days + 1);
    st.wHour = static_cast<WORD>(rest / (3600 * kUnitsPerSecond));
    st.wMinute = static_cast<WORD>(rest / (60 * kUnitsPerSecond) % 60);
    st.wSecond = static_cast<WORD>(rest / kUnitsPerSecond % 60);
    st.wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME& st, LONGLONG& fileTime)
{
    // The month is checked before the day, so the month table is not indexed out of range.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysIn(st.wMonth, st.wYear) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999)
        return FALSE;
    LONGLONG seconds = DaysFrom1601(st.wYear, st.wMonth, st.wDay) * kSecondsPerDay + st.wHour * 3600LL +
                       st.wMinute * 60LL + st.wSecond;
    fileTime = seconds * kUnitsPerSecond + st.wMilliseconds * 10000LL;
    return TRUE;
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION& tz)
{
    // Fields not set below stay 0, among them both transition dates in a zone without two changes.
    std::memset(&tz, 0, sizeof(tz));
    ::tzset();
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    std::tm jan{};
    jan.tm_year = tm.tm_year;
    jan.tm_mday = 1;
    jan.tm_isdst = -1;
    // Starts 14 hours before the UTC year, since local time can be that far ahead; the end lies 14
    // hours past a year of 366 days.
    std::time_t start = ::timegm(&jan) - 14 * 3600;
    std::time_t end = start + 366 * kSecondsPerDay + 28 * 3600;
    bool dstStart;
    long offStart = OffsetAt(start, dstStart);
    // Daylight changes within the year, found day by day, then to the second.
    std::time_t changes[2] = {0, 0};
    int found = 0;
    bool dstPrev = dstStart;
    for (std::time_t t = start + kSecondsPerDay; t <= end && found < 2; t += kSecondsPerDay) {
        bool dst;
        OffsetAt(t, dst);
        // Two samples that differ bracket a change; the search then gives the first second of the
        // new state.
        if (dst != dstPrev)
            changes[found++] = FindChange(t - kSecondsPerDay, t);
        dstPrev = dst;
    }
    long stdOffset = offStart;
    long dstOffset = offStart;
    for (int i = 0; i < found; ++i) {
        bool dst;
        long off = OffsetAt(changes[i], dst);
        (dst ? dstOffset : stdOffset) = off;
    }
    // When the year starts in daylight time, as in the south, the first change leads to standard
    // time, so the offset there is the standard one.
    if (dstStart) {
        bool dst;
        stdOffset = found ? OffsetAt(changes[0], dst) : offStart;
    }
    // Bias has the opposite sign of libc's offset: one hour east of UTC, 3600 seconds, gives -60
    // minutes.
    tz.Bias = static_cast<LONG>(-stdOffset / 60);
    CopyName(tz.StandardName, tzname[0]);
    CopyName(tz.DaylightName, tzname[1]);
    if (found < 2)
        return TIME_ZONE_ID_UNKNOWN;
    tz.DaylightBias = static_cast<LONG>(-(dstOffset - stdOffset) / 60);
    for (int i = 0; i < 2; ++i) {
        bool dstAfter;
        OffsetAt(changes[i], dstAfter);
        // A rule date is in the wall time that held before the change, so a switch to daylight
        // time uses the standard offset and the other way round.
        long before = dstAfter ? stdOffset : dstOffset;
        (dstAfter ? tz.DaylightDate : tz.StandardDate) = RuleDate(changes[i], before);
    }
    return tm.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL UtcToLocalTimeByLibc(const SYSTEMTIME& utc, SYSTEMTIME& local)
{
    LONGLONG ft = 0;
    if (!SystemTimeToFileTime(utc, ft))
        return FALSE;
    // Rounds down for times before 1970, where division cuts towards zero: half a second before
    // the epoch gives second -1, not 0.
    std::time_t t = static_cast<std::time_t>((ft - kUnixEpochFileTime) / kUnitsPerSecond -
                                             ((ft - kUnixEpochFileTime) % kUnitsPerSecond < 0 ? 1 : 0));
    bool dst;
    long offset = OffsetAt(t, dst);
    // The offset is added to the full file time, not to the whole seconds, so the milliseconds are
    // kept.
    return FileTimeToSystemTime(ft + offset * kUnitsPerSecond, local);
}

SYSTEMTIME TimeOfDayToSystemTime(LONGLONG seconds)
{
    constexpr LONGLONG day = 24 * 3600;
    // 90,061 seconds, a day and 01:01:01, leave 3,661 and so give 01:01:01.
    seconds = seconds < 0 ? 0 : seconds % day;
    SYSTEMTIME time{};
    time.wYear = 2000;
    time.wMonth = 1;
    time.wDay = 1;
    // 1 January 2000 was a Saturday.
    time.wDayOfWeek = 6;
    time.wHour = static_cast<WORD>(seconds / 3600);
    time.wMinute = static_cast<WORD>(seconds / 60 % 60);
    time.wSecond = static_cast<WORD>(seconds % 60);
    return time;
}

// Date and milliseconds are ignored, so this gives back the seconds put in above when they lie
// within one day.
LONGLONG SystemTimeOfDay(const SYSTEMTIME& time)
{
    return time.wHour * 3600LL + time.wMinute * 60 + time.wSecond;
}

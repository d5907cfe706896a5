/*
 * Does arithmetic on 100-ns counts and turns them into local time and into text. FormatDateTime
 * splits a count into calendar fields, in UTC or through FileTimeToLocal, then joins the parts
 * that DateText and TimeText build from the locale's pictures. Local time comes from libc, or from
 * the rules of a zone record when one is passed. The rule code falls back on a cached zone record,
 * which a mutex guards. Durations take a separate path, with plain division in place of a
 * calendar.
 */
#include "vrx/VRXTime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>

namespace {

constexpr LONGLONG kUnitsPerDay = 86400LL * CVRXTime::kUnitsPerSecond;
constexpr LONGLONG kUnitsPerMinute = 60LL * CVRXTime::kUnitsPerSecond;

struct ZoneCache {
    std::mutex mutex;
    TIME_ZONE_INFORMATION tz{};
};

ZoneCache& Zone()
{
    static ZoneCache cache;
    return cache;
}

// The result may refer to copy, so the caller must keep copy alive as long as it uses the
// reference.
const TIME_ZONE_INFORMATION& ZoneOrCache(const TIME_ZONE_INFORMATION* tz, TIME_ZONE_INFORMATION& copy)
{
    if (tz)
        return *tz;
    GetCachedTimeZoneInformation(copy);
    return copy;
}

// The time picture without seconds: the first run of "s" goes with the one
// character before it.
std::string WithoutSeconds(std::string picture)
{
    // "HH:mm:ss" becomes "HH:mm", and "h:mm:ss tt" becomes "h:mm tt": the separator goes too, and
    // what follows the seconds stays.
    size_t s = picture.find('s');
    if (s == std::string::npos)
        return picture;
    size_t end = picture.find_first_not_of('s', s);
    size_t from = s == 0 ? 0 : s - 1;
    picture.erase(from, (end == std::string::npos ? picture.size() : end) - from);
    return picture;
}

std::string DecimalChar(LCID locale)
{
    std::string decimal = GetLocaleInfo(locale, LOCALE_SDECIMAL);
    return decimal.empty() ? "." : decimal.substr(0, 1);
}

// Three numbers by a fixed layout (when the locale formatting fails).
std::string Fields(const char* layout, int a, int b, int c)
{
    char buf[48];
    std::snprintf(buf, sizeof(buf), layout, a, b, c);
    return buf;
}

std::string DateText(const SYSTEMTIME& st, DWORD flags, LCID locale)
{
    std::string picture = GetLocaleInfo(locale, LOCALE_SSHORTDATE);
    if (picture.empty())
        picture = "yyyy-MM-dd";
    size_t yyyy = picture.find("yyyy");
    if (!(flags & CVRXTime::FmtFourDigitYear) && yyyy != std::string::npos)
        picture.replace(yyyy, 4, "yy");
    std::string text;
    if (!GetDateFormat(locale, st, picture, text))
        text = Fields("%4.4d-%2.2d-%2.2d", st.wYear, st.wMonth, st.wDay);
    return text;
}

std::string TimeText(const SYSTEMTIME& st, DWORD flags, LCID locale)
{
    std::string picture = GetLocaleInfo(locale, LOCALE_STIMEFORMAT);
    if (picture.empty())
        picture = "HH:mm:ss";
    if (!(flags & CVRXTime::FmtSeconds))
        picture = WithoutSeconds(picture);
    else if (flags & CVRXTime::FmtMilliseconds) {
        // The quotes make the mark literal text: "HH:mm:ss" becomes "HH:mm:ss'.xxx'".
        // FormatDateTime later looks for .xxx in the finished text and puts the milliseconds
        // there, so both places must use the same mark.
        size_t last = picture.find_last_of('s');
        if (last != std::string::npos)
            picture.insert(last + 1, "'.xxx'");
    }
    std::string text;
    if (!GetTimeFormat(locale, st, picture, text))
        text = Fields("%2.2d:%2.2d:%2.2d", st.wHour, st.wMinute, st.wSecond);
    return text;
}

const char* CopyOut(const std::string& text, char* buffer, size_t size)
{
    if (size == 0)
        return buffer;
    // Text that is too long is cut, with one byte kept for the terminating zero.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return buffer;
}

} // namespace

// The pointer is only tested, never read; null gives 0.
CVRXTime::CVRXTime(const char* now) : m_value(now ? GetSystemTimeAsFileTime() : 0) {}

void CVRXTime::SetSeconds(double seconds)
{
    // The half added before the truncating cast rounds a positive count to the nearest unit: 1.6
    // units become 2.
    m_value = static_cast<LONGLONG>(seconds * kUnitsPerSecond + 0.5);
}

void CVRXTime::SetSpan(int days, int hours, int minutes, int seconds, int milliseconds)
{
    // The cast on days makes the whole chain 64-bit; in int the milliseconds would overflow after
    // 24 days. The parts need not be in range: 90 minutes count as an hour and a half.
    m_value = ((((static_cast<LONGLONG>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) * 1000 + milliseconds) *
              kUnitsPerMillisecond;
}

void CVRXTime::Scale(double factor)
{
    m_value = static_cast<LONGLONG>(static_cast<double>(m_value) * factor + 0.5);
}

void CVRXTime::RoundDown(LONGLONG step)
{
    // Integer division cuts toward zero: with a step of 10, 27 becomes 20 and -27 becomes -20. A
    // step of 0 leaves the value alone.
    if (step != 0)
        m_value = (m_value / step) * step;
}

// The line through (t0, a) and (t1, b), read at t: from 10 to 20, a quarter of the way gives 12.5.
// A t outside the two points extrapolates. t0 and t1 must differ, as their distance is the
// divisor.
double CVRXTime::Interpolate(double a, double b, CVRXTime t, CVRXTime t0, CVRXTime t1)
{
    return a + static_cast<double>(t.m_value - t0.m_value) * (b - a) / static_cast<double>(t1.m_value - t0.m_value);
}

int GetDaysInMonth(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

void GetCachedTimeZoneInformation(TIME_ZONE_INFORMATION& tz)
{
    ZoneCache& cache = Zone();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // An empty StandardName marks the cache as not loaded. A failed query clears the record again,
    // so the caller gets zeros and the next call asks the system once more.
    if (cache.tz.StandardName[0] == 0 && GetTimeZoneInformation(cache.tz) == TIME_ZONE_ID_INVALID)
        std::memset(&cache.tz, 0, sizeof(cache.tz));
    tz = cache.tz;
}

void ResetCachedTimeZoneInformation()
{
    ZoneCache& cache = Zone();
    std::lock_guard<std::mutex> lock(cache.mutex);
    std::memset(&cache.tz, 0, sizeof(cache.tz));
}

// Finds the day a rule such as "last Sunday in October" names in the rule's year. wDay is the week
// in the month, with 5 for the last. The result is still the zone's wall-clock time in file time
// units; the caller adds the bias to get UTC.
BOOL GetRuleTransitionTime(const SYSTEMTIME& rule, LONGLONG& fileTime)
{
    SYSTEMTIME st{};
    st.wYear = rule.wYear;
    st.wMonth = rule.wMonth;
    st.wDay = 1;
    st.wHour = rule.wHour;
    LONGLONG ft = 0;
    // The trip to file time and back fills in wDayOfWeek for the first of the month, which the
    // search below starts from.
    if (!SystemTimeToFileTime(st, ft) || !FileTimeToSystemTime(ft, st))
        return FALSE;
    while (st.wDayOfWeek != rule.wDayOfWeek && st.wDay < 8) {
        ft += kUnitsPerDay;
        FileTimeToSystemTime(ft, st);
    }
    // October 2024: the first Sunday is the 6th, week 5 gives 6 + 28 = 34, and one step back of 7
    // gives the 27th.
    int day = st.wDay + 7 * (rule.wDay - 1);
    while (day > GetDaysInMonth(st.wMonth, st.wYear))
        day -= 7;
    fileTime = ft + static_cast<LONGLONG>(day - st.wDay) * kUnitsPerDay;
    return TRUE;
}

BOOL IsDaylightTimeByRules(const TIME_ZONE_INFORMATION* tzIn, LONGLONG utc, LONGLONG* daylightStart,
                           LONGLONG* daylightEnd, SYSTEMTIME* local)
{
    TIME_ZONE_INFORMATION copy;
    const TIME_ZONE_INFORMATION& tz = ZoneOrCache(tzIn, copy);
    LONGLONG bias = static_cast<LONGLONG>(tz.Bias) * kUnitsPerMinute;
    LONGLONG daylightBias = static_cast<LONGLONG>(tz.DaylightBias) * kUnitsPerMinute;
    bool daylight = false;
    LONGLONG start = 0, end = 0;
    SYSTEMTIME dayRule = tz.DaylightDate, stdRule = tz.StandardDate;
    bool rules = dayRule.wMonth != 0 && stdRule.wMonth != 0;
    // Year 0 in both rules means they recur, so a year is filled in from utc. Years in both mean
    // fixed dates, converted directly. A mix of the two counts as having no daylight time.
    if (rules && stdRule.wYear == 0 && dayRule.wYear == 0) {
        SYSTEMTIME now{};
        FileTimeToSystemTime(utc, now);
        dayRule.wYear = now.wYear;
        stdRule.wYear = static_cast<WORD>(stdRule.wMonth < dayRule.wMonth ? now.wYear + 1 : now.wYear);
        rules = GetRuleTransitionTime(dayRule, start) && GetRuleTransitionTime(stdRule, end);
    } else if (rules && stdRule.wYear != 0 && dayRule.wYear != 0) {
        rules = SystemTimeToFileTime(dayRule, start) && SystemTimeToFileTime(stdRule, end);
    } else {
        rules = false;
    }
    if (rules) {
        // The start is given in standard time and the end in daylight time, so only the end also
        // takes the daylight bias. With both biases at -60 minutes, a start at 02:00 and an end at
        // 03:00 are both 01:00 UTC.
        start += bias;
        end += bias + daylightBias;
        daylight = start <= utc && utc < end;
        // The two limits are written only when the rules hold; otherwise the caller's values stay.
        if (daylightStart)
            *daylightStart = start;
        if (daylightEnd)
            *daylightEnd = end;
    }
    // UTC is local time plus bias, so the bias is taken off: with both at -60, 12:00 UTC in summer
    // is 14:00.
    if (local)
        FileTimeToSystemTime(utc - bias - (daylight ? daylightBias : 0), *local);
    return daylight;
}

BOOL UtcToLocalSystemTime(const TIME_ZONE_INFORMATION* tz, const SYSTEMTIME& utc, SYSTEMTIME& local)
{
    if (!tz)
        return UtcToLocalTimeByLibc(utc, local);
    LONGLONG ft = 0;
    if (!SystemTimeToFileTime(utc, ft))
        return FALSE;
    IsDaylightTimeByRules(tz, ft, nullptr, nullptr, &local);
    return TRUE;
}

BOOL FileTimeToLocal(CVRXTime value, SYSTEMTIME& local, const TIME_ZONE_INFORMATION* tz)
{
    SYSTEMTIME utc{};
    // A value of 0 counts as no time and fails like a conversion error, with local zeroed.
    if (value.GetValue() == 0 || !FileTimeToSystemTime(value, utc) || !UtcToLocalSystemTime(tz, utc, local)) {
        std::memset(&local, 0, sizeof(local));
        return FALSE;
    }
    return TRUE;
}

BOOL FileTimeToSystemTimeChecked(LONGLONG fileTime, SYSTEMTIME& st)
{
    return FileTimeToSystemTime(fileTime, st) == 1;
}

BOOL SystemTimeToFileTimeChecked(const SYSTEMTIME& st, LONGLONG& fileTime)
{
    // On failure the time becomes 0, which FormatDateTime shows as empty text.
    if (SystemTimeToFileTime(st, fileTime) == 1)
        return TRUE;
    fileTime = 0;
    return FALSE;
}

const char* CVRXTime::FormatDateTime(CVRXTime value, char* buffer, size_t size, DWORD flags, LCID locale,
                                     const TIME_ZONE_INFORMATION* tz)
{
    if (!buffer || size == 0)
        return "";
    buffer[0] = 0;
    if (value.m_value == 0)
        return buffer;
    SYSTEMTIME st{};
    // With FmtUtc the zone argument plays no part.
    bool ok = (flags & FmtUtc) ? FileTimeToSystemTimeChecked(value, st) : FileTimeToLocal(value, st, tz);
    if (!ok)
        return CopyOut("??:??:??", buffer, size);
    std::string text;
    if (flags & FmtDate) {
        text = DateText(st, flags, locale);
        if (flags & FmtTime)
            text += (flags & FmtDash) ? " - " : " ";
    }
    if (flags & FmtTime)
        text += TimeText(st, flags, locale);
    size_t mark = (flags & FmtMilliseconds) ? text.find(".xxx") : std::string::npos;
    if (mark != std::string::npos) {
        char ms[8];
        std::snprintf(ms, sizeof(ms), "%03d", st.wMilliseconds > 999 ? 0 : st.wMilliseconds);
        // With 7 ms and a decimal comma, "12:05:09.xxx" becomes "12:05:09,007".
        text.replace(mark, 4, DecimalChar(locale) + ms);
    }
    return CopyOut(text, buffer, size);
}

// The returned pointer belongs to out and holds only until out changes.
const char* FormatFileTime(std::string& out, CVRXTime value, DWORD flags, LCID locale,
                           const TIME_ZONE_INFORMATION* tz)
{
    char buffer[300];
    out = CVRXTime::FormatDateTime(value, buffer, sizeof(buffer), flags, locale, tz);
    return out.c_str();
}

const char* CVRXTime::FormatDuration(CVRXTime span, char* buffer, DWORD flags, LCID locale)
{
    if (!buffer)
        return "";
    buffer[0] = 0;
    if (span.IsUnknown())
        return buffer;
    std::string text;
    unsigned long long value = static_cast<unsigned long long>(span.m_value);
    if (span.m_value < 0) {
        text = "-";
        // Negating in unsigned arithmetic is defined for the most negative value too, which has no
        // positive LONGLONG.
        value = 0ULL - value;
    }
    unsigned long long s = value / kUnitsPerSecond;
    // These are totals, not fields: 93784 s give 1 day, 26 hours and 1563 minutes. The remainders
    // taken below make them 02:03:04.
    unsigned long long days = s / 86400, hours = s / 3600, minutes = s / 60;
    int ms = static_cast<int>(value / kUnitsPerMillisecond % 1000);
    char buf[100];
    if ((flags & DurDays) && days > 0) {
        std::snprintf(buf, sizeof(buf), (flags & DurHoursMinutes) ? "%llud " : "%llud", days);
        text += buf;
    }
    std::string sep = GetLocaleInfo(locale, LOCALE_STIME);
    if (sep.empty())
        sep = ":";
    int h = static_cast<int>(hours % 24), m = static_cast<int>(minutes % 60), sec = static_cast<int>(s % 60);
    // The fullest layout is tested first, since 0x13 includes the bits of 0x03. Seconds show only
    // together with hours and minutes, and milliseconds only with both. The last branch empties
    // buf, which may still hold the day text and would add it twice.
    if ((flags & 0x13) == 0x13)
        std::snprintf(buf, sizeof(buf), "%02d%s%02d%s%02d%c%3.3d", h, sep.c_str(), m, sep.c_str(), sec,
                      DecimalChar(locale)[0], ms);
    else if ((flags & 0x03) == 0x03)
        std::snprintf(buf, sizeof(buf), "%02d%s%02d%s%02d", h, sep.c_str(), m, sep.c_str(), sec);
    else if (flags & DurHoursMinutes)
        std::snprintf(buf, sizeof(buf), "%02d%s%02d", h, sep.c_str(), m);
    else
        buf[0] = 0;
    text += buf;
    if (!text.empty() && text.back() == ' ')
        text.pop_back();
    return CopyOut(text, buffer, 100);
}

const char* CVRXTime::FormatDurationString(std::string& out, CVRXTime span, DWORD flags, LCID locale)
{
    char buffer[100];
    out = FormatDuration(span, buffer, flags, locale);
    return out.c_str();
}

/*
 * Loads a schedule from its profile section on construction, writes it back in Save and words it
 * for display. The kind picks the section and the extra fields kept there, a URL for Radio or a
 * device for Capture. Date arithmetic goes through Seconds, which turns a SYSTEMTIME into whole
 * seconds. MarkStarted records the start that GetDescription needs for the time left; Save does
 * not store it.
 */
#include "app/audio/ScheduleData.h"

#include "app/radio/RadioStrings.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXProfileDateTime.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr LONGLONG kDay = 24 * 3600;
// A FILETIME counts steps of 100 ns, so one second is 10,000,000 of them.
constexpr LONGLONG kFileTimeSecond = 10000000;
// The whole days of the quick recording's length.
constexpr const char* kDaysValue = "QuickRecordDays";
constexpr LONGLONG kMostDays = 999;

} // namespace

CScheduleData::CScheduleData(int kind) : m_kind(kind), m_section(kind == Capture ? "SchedulerCapture" : "Scheduler")
{
    const char* section = m_section.c_str();
    SYSTEMTIME now = Now();
    // Start and end both default to the same moment; CScheduleDlg recognises that equality and
    // proposes a one-hour span.
    m_start = GetProfileDateTime(section, "StartDateTime", now);
    m_end = GetProfileDateTime(section, "EndDateTime", now);
    SYSTEMTIME duration = GetProfileDateTime(section, "QuickRecordDuration", TimeOfDayToSystemTime(3600));
    // The length is stored in two parts. For 90000 seconds the profile holds 01:00:00 and 1 day,
    // read back as 3600 + 86400.
    m_duration = SystemTimeOfDay(duration) + kDay * std::clamp<LONGLONG>(GetProfileInt(section, kDaysValue, 0), 0, kMostDays);
    m_recHours = std::clamp(static_cast<int>(GetProfileInt(section, "RecHours", 0)), 0, 999);
    m_recMinutes = std::clamp(static_cast<int>(GetProfileInt(section, "RecMinutes", 30)), 0, 59);
    m_mode = static_cast<int>(GetProfileInt(section, "Mode", Off));
    if (m_kind == Radio) {
        m_url = GetProfileString(section, "URL", "");
    } else if (m_kind == Capture) {
        m_device = static_cast<int>(GetProfileInt(section, "Device", -1));
        m_deviceName = GetProfileString(section, "DeviceName", "");
    }
}

void CScheduleData::Save() const
{
    const char* section = m_section.c_str();
    WriteProfileDateTime(section, "StartDateTime", m_start);
    WriteProfileDateTime(section, "EndDateTime", m_end);
    WriteProfileDateTime(section, "QuickRecordDuration", TimeOfDayToSystemTime(m_duration));
    // The time of day holds less than a day: the whole days are kept beside it.
    WriteProfileInt(section, kDaysValue, static_cast<int>(std::clamp<LONGLONG>(m_duration / kDay, 0, kMostDays)));
    WriteProfileInt(section, "RecHours", m_recHours);
    WriteProfileInt(section, "RecMinutes", m_recMinutes);
    WriteProfileInt(section, "Mode", m_mode);
    if (m_kind == Radio) {
        WriteProfileString(section, "URL", m_url.c_str());
    } else if (m_kind == Capture) {
        WriteProfileInt(section, "Device", m_device);
        WriteProfileString(section, "DeviceName", m_deviceName.c_str());
    }
}

std::string CScheduleData::GetDescription() const
{
    switch (m_mode) {
    case Off:
        return LoadModuleString(IDS_SCHEDULE_OFF);
    case Quick:
        if (!m_running)
            return FormatInsert(LoadModuleString(IDS_RECORDING_TIME), {FormatSpan(m_duration)});
        // Time left is start plus length minus now: 3600 seconds begun 600 seconds ago leave 3000,
        // shown as 00:50:00. Past the end FormatSpan holds it at zero.
        return FormatInsert(LoadModuleString(IDS_RECORDING_TIME_LEFT),
                            {FormatSpan(m_duration), FormatSpan(Seconds(m_quickStart) + m_duration - Seconds(Now()))});
    case Scheduled:
        if (m_kind != Radio && m_kind != Capture)
            return {};
        return FormatInsert(LoadModuleString(IDS_SCHEDULE_SPAN), {FormatLocaleDateTime(m_start), FormatLocaleDateTime(m_end),
                                                     m_kind == Radio ? m_url : m_deviceName});
    // The mode is taken from the profile without a range check, so an unknown value ends here with
    // an empty text.
    default:
        return {};
    }
}

void CScheduleData::MarkStarted()
{
    m_quickStart = Now();
    m_running = 1;
}

LONGLONG CScheduleData::Seconds(const SYSTEMTIME& time)
{
    LONGLONG fileTime = 0;
    // Integer division drops fractions of a second, and a date that cannot be converted counts as
    // 0.
    return SystemTimeToFileTime(time, fileTime) ? fileTime / kFileTimeSecond : 0;
}

SYSTEMTIME CScheduleData::FromSeconds(LONGLONG seconds)
{
    SYSTEMTIME time{};
    FileTimeToSystemTime(seconds * kFileTimeSecond, time);
    return time;
}

SYSTEMTIME CScheduleData::Now()
{
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(GetSystemTimeAsFileTime(), utc);
    UtcToLocalTimeByLibc(utc, local);
    // Cleared so that stored and compared times are whole seconds.
    local.wMilliseconds = 0;
    return local;
}

std::string CScheduleData::FormatSpan(LONGLONG seconds)
{
    // For example 90061 seconds give 25:01:01, as the hours are not wrapped at 24.
    seconds = std::max<LONGLONG>(seconds, 0);
    char text[32];
    std::snprintf(text, sizeof(text), "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

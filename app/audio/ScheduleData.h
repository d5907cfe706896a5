// A recording schedule kept in the per-user profile: off, a quick recording
// of a duration, or a recording from a start to an end, for the radio
// (section "Scheduler") or the sound-card recorder ("SchedulerCapture").
#pragma once

#include "platform/win/LocalTime.h"
#include "platform/win/WinTypes.h"

#include <string>

class StationRecord;

class CScheduleData {
public:
    enum Kind { Radio = 0, Capture = 1 };
    enum Mode { Off = 0, Quick = 1, Scheduled = 2 };

    // Loads the kind's section; "RecHours" and "RecMinutes" are held to
    // 0..999 and 0..59.
    explicit CScheduleData(int kind);
    virtual ~CScheduleData() = default;

    void Save() const;
    // The status text shown beside the schedule button.
    std::string GetDescription() const;
    // A quick recording starts now.
    void MarkStarted();

    // Seconds of a local date-time (naive: for differences only).
    static LONGLONG Seconds(const SYSTEMTIME& time);
    static SYSTEMTIME FromSeconds(LONGLONG seconds);
    static SYSTEMTIME Now();
    // "HH:MM:SS" of a span, the hours counting on past a day; a negative
    // span gives 00:00:00.
    static std::string FormatSpan(LONGLONG seconds);

    int m_kind;
    std::string m_section;
    int m_mode = Off;
    std::string m_url;
    int m_device = -1;
    std::string m_deviceName;
    SYSTEMTIME m_quickStart{};
    int m_running = 0;
    // The quick recording's length in seconds.
    LONGLONG m_duration = 0;
    int m_recHours = 0;
    int m_recMinutes = 0;
    // The station last chosen in the dialog; not stored.
    StationRecord* m_station = nullptr;
    SYSTEMTIME m_start{};
    SYSTEMTIME m_end{};
};

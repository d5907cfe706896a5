/*
 * Checks how a recording schedule is loaded, limited, saved and put into words. The constructor
 * reads the profile section that belongs to its kind, so the tests store values first and then
 * build an object, or save one object and build a second to read it back. Times are compared as
 * seconds, since SYSTEMTIME has no arithmetic of its own.
 */
#include "app/audio/ScheduleData.h"
#include "app/radio/RadioStrings.h"
#include "platform/win/Profile.h"
#include "support/RegistryEnv.h"
#include "vrx/VRXProfileDateTime.h"

#include <gtest/gtest.h>

namespace {

class ScheduleDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProfileRoot("Varnholt Media", "Melodara Audio Studio");
        RegisterRadioStrings();
    }
    // As a member it is built before SetUp runs, so the profile root is set inside the test's
    // registry environment.
    RegistryEnv m_registry;
};

// The date is fixed and the seconds are zero, so two results differ just by their hours and
// minutes.
SYSTEMTIME At(int hour, int minute)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 14;
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    return t;
}

} // namespace

TEST_F(ScheduleDataTest, FirstStartIsOffForOneHour)
{
    // Read before the schedule is made; the tolerance of 2 seconds covers the time that passes
    // until the constructor reads the clock.
    LONGLONG before = CScheduleData::Seconds(CScheduleData::Now());
    CScheduleData schedule(CScheduleData::Radio);
    EXPECT_EQ(schedule.m_section, "Scheduler");
    EXPECT_EQ(schedule.m_mode, 0);
    EXPECT_EQ(schedule.m_duration, 3600);
    EXPECT_EQ(schedule.m_recHours, 0);
    EXPECT_EQ(schedule.m_recMinutes, 30);
    EXPECT_EQ(schedule.m_url, "");
    EXPECT_NEAR(static_cast<double>(CScheduleData::Seconds(schedule.m_start)), static_cast<double>(before), 2.0);
    EXPECT_NEAR(static_cast<double>(CScheduleData::Seconds(schedule.m_end)), static_cast<double>(before), 2.0);
    EXPECT_EQ(schedule.GetDescription(), "Apagar");
    CScheduleData capture(CScheduleData::Capture);
    EXPECT_EQ(capture.m_section, "SchedulerCapture");
    EXPECT_EQ(capture.m_device, -1);
}

// A quick recording may last longer than a day: its whole days are kept.
TEST_F(ScheduleDataTest, DurationsRoundTripPastADay)
{
    // 0 must come back as 0 and not as the default of 3600; 86399 is the last second within a day,
    // and 3 * 86400 + 61 needs the days kept apart from the time.
    const std::pair<LONGLONG, LONGLONG> table[] = {
        {5400, 5400}, {25 * 3600, 25 * 3600}, {0, 0}, {86399, 86399}, {3 * 86400 + 61, 3 * 86400 + 61}};
    for (const auto& [saved, read] : table) {
        CScheduleData schedule(CScheduleData::Capture);
        schedule.m_duration = saved;
        schedule.m_mode = 2;
        // One more than 16 bits can hold plus one: cut to a WORD it would come back as 1.
        schedule.m_device = 65537;
        schedule.m_deviceName = "Line in";
        schedule.m_start = At(10, 0);
        schedule.m_end = At(11, 30);
        schedule.Save();
        CScheduleData again(CScheduleData::Capture);
        EXPECT_EQ(again.m_duration, read) << saved;
        EXPECT_EQ(again.m_mode, 2);
        EXPECT_EQ(again.m_device, 65537);
        EXPECT_EQ(again.m_deviceName, "Line in");
        EXPECT_EQ(CScheduleData::Seconds(again.m_end) - CScheduleData::Seconds(again.m_start), 5400);
    }
    // The capture schedule saves to its own section, so the radio's section still has no URL and
    // the default is returned.
    EXPECT_EQ(GetProfileString("Scheduler", "URL", "none"), "none");
}

TEST_F(ScheduleDataTest, RecordingCountersAreHeldToTheirRanges)
{
    // Stored directly in the profile, past any limit in Save, so the limits must be applied on
    // reading: 5000 becomes 999 and -4 becomes 0.
    WriteProfileInt("Scheduler", "RecHours", 5000);
    WriteProfileInt("Scheduler", "RecMinutes", -4);
    CScheduleData schedule(CScheduleData::Radio);
    EXPECT_EQ(schedule.m_recHours, 999);
    EXPECT_EQ(schedule.m_recMinutes, 0);
}

TEST_F(ScheduleDataTest, DescriptionsPerModeAndKind)
{
    CScheduleData radio(CScheduleData::Radio);
    radio.m_mode = 1;
    radio.m_duration = 5400;
    EXPECT_EQ(radio.GetDescription(), "Grabando 01:30:00 (hrs:min:seg).");
    radio.MarkStarted();
    std::string running = radio.GetDescription();
    // Two texts are allowed because the clock may move on by a second between MarkStarted and the
    // description.
    EXPECT_TRUE(running == "Grabando  01:30:00 (hrs:min:seg). Restante: 01:30:00 (hrs:min:seg )" ||
                running == "Grabando  01:30:00 (hrs:min:seg). Restante: 01:29:59 (hrs:min:seg )")
        << running;
    // Puts the start two hours back: 5400 - 7200 is negative, and the remaining time must stop at
    // zero.
    radio.m_quickStart = CScheduleData::FromSeconds(CScheduleData::Seconds(CScheduleData::Now()) - 7200);
    EXPECT_EQ(radio.GetDescription(), "Grabando  01:30:00 (hrs:min:seg). Restante: 00:00:00 (hrs:min:seg )");
    // 93661 seconds less the 7200 gone leave 86461, which is 24:01:01.
    radio.m_duration = 26 * 3600 + 61;
    running = radio.GetDescription();
    EXPECT_TRUE(running == "Grabando  26:01:01 (hrs:min:seg). Restante: 24:01:01 (hrs:min:seg )" ||
                running == "Grabando  26:01:01 (hrs:min:seg). Restante: 24:01:00 (hrs:min:seg )")
        << running << ": hours count on past a day";
    radio.m_mode = 2;
    radio.m_start = At(10, 0);
    radio.m_end = At(11, 0);
    radio.m_url = "http://radio.example/one";
    EXPECT_EQ(radio.GetDescription(), "De " + FormatLocaleDateTime(At(10, 0)) + " a " + FormatLocaleDateTime(At(11, 0)) +
                                          " (http://radio.example/one)");
    CScheduleData capture(CScheduleData::Capture);
    capture.m_mode = 2;
    capture.m_deviceName = "Mic";
    EXPECT_NE(capture.GetDescription().find("(Mic)"), std::string::npos);
    // A kind that is neither Radio nor Capture has no description in mode 2.
    CScheduleData other(7);
    other.m_mode = 2;
    EXPECT_EQ(other.GetDescription(), "");
    other.m_mode = 3;
    EXPECT_EQ(other.GetDescription(), "");
}

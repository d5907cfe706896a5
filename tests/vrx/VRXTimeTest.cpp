/*
 * Checks the conversions between calendar dates and file times, the daylight rules, the date and
 * duration texts, and the message pump. File times count 100 ns units from 1601, so most expected
 * values can be worked out by hand. The fixture pins locale and zone to C and UTC and drops the
 * cached zone around each test; a test that wants another zone passes its own record or changes TZ
 * and resets the cache again. The pump test stands apart and works on the UI queue.
 */
#include "vrx/VRXTime.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/win/Sync.h"

#include "support/SystemTimeValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Lets expected values be written as dates. A date that cannot be converted marks the test as
// failed but does not stop it.
LONGLONG FileTime(const SYSTEMTIME& st)
{
    LONGLONG ft = 0;
    EXPECT_TRUE(SystemTimeToFileTimeChecked(st, ft));
    return ft;
}

// Central European rules: daylight from the last Sunday of March 2:00 to the
// last Sunday of October 3:00.
TIME_ZONE_INFORMATION CentralEurope()
{
    TIME_ZONE_INFORMATION tz{};
    // Bias is in minutes and is added to local time to get UTC, so -60 means one hour ahead; the
    // daylight bias comes on top, giving two hours in summer.
    tz.Bias = -60;
    tz.StandardName[0] = 'C';
    // With year 0 the date is a yearly rule: the day field 5 means the last such weekday of the
    // month, and weekday 0 is Sunday.
    tz.StandardDate = Date(0, 10, 5, 3);
    tz.StandardDate.wDayOfWeek = 0;
    tz.DaylightDate = Date(0, 3, 5, 2);
    tz.DaylightDate.wDayOfWeek = 0;
    tz.DaylightBias = -60;
    return tz;
}

class VRXTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order counts: tzset makes libc read the new TZ, and only then may the cached zone be
        // dropped, or it could be filled again from the old one.
        setenv("LC_ALL", "C", 1);
        setenv("TZ", "UTC", 1);
        tzset();
        ResetCachedTimeZoneInformation();
    }
    void TearDown() override
    {
        unsetenv("LC_ALL");
        unsetenv("TZ");
        tzset();
        // Keeps a zone cached during a test, such as Berlin, from reaching the next one.
        ResetCachedTimeZoneInformation();
    }
};

TEST_F(VRXTimeTest, FileTimeEpochAndConversions)
{
    EXPECT_EQ(FileTime(Date(1601, 1, 1)), 0);
    EXPECT_EQ(FileTime(Date(1970, 1, 1)), kUnixEpochFileTime);
    EXPECT_EQ(FileTime(Date(2000, 2, 29, 12, 30, 15, 250)), 125963010152500000LL);
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTimeChecked(125963010152500000LL, st));
    EXPECT_EQ(st.wYear, 2000);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wDayOfWeek, 2); // a Tuesday
    EXPECT_EQ(st.wMilliseconds, 250);
    EXPECT_FALSE(FileTimeToSystemTimeChecked(-1, st));
    LONGLONG ft = 5;
    // 2001 is no leap year. The 5 put in beforehand shows that a failed conversion clears its
    // output.
    EXPECT_FALSE(SystemTimeToFileTimeChecked(Date(2001, 2, 29), ft));
    EXPECT_EQ(ft, 0);

    CVRXTime now("Now");
    LONGLONG unixNow = static_cast<LONGLONG>(std::time(nullptr));
    // The division drops the part of a second, and the two clocks are read one after the other,
    // hence the tolerance of two seconds.
    EXPECT_NEAR(static_cast<double>((now - kUnixEpochFileTime) / CVRXTime::kUnitsPerSecond),
                static_cast<double>(unixNow), 2.0);
    EXPECT_EQ(CVRXTime(static_cast<const char*>(nullptr)).GetValue(), 0);
}

TEST_F(VRXTimeTest, ValueArithmeticAndUnset)
{
    CVRXTime t;
    // 1 d 2 h 3 min 4 s 5 ms is 93784.005 s, which times 10,000,000 gives the value below.
    t.SetSpan(1, 2, 3, 4, 5);
    EXPECT_EQ(t.GetValue(), 937840050000LL);
    t.SetSeconds(1.5);
    EXPECT_EQ(t.GetValue(), 15000000);
    t.Scale(2.0);
    EXPECT_EQ(t.GetValue(), 30000000);
    // Rounds 3 s down to a multiple of 2 s, leaving 2 s.
    t.RoundDown(CVRXTime::kUnitsPerSecond * 2);
    EXPECT_EQ(t.GetValue(), 20000000);
    // 5 lies a quarter of the way from 0 to 20, so the result is a quarter of the way from 0 to
    // 100.
    EXPECT_DOUBLE_EQ(CVRXTime::Interpolate(0, 100, CVRXTime(5), CVRXTime(0), CVRXTime(20)), 25.0);
    CVRXTime unknown(CVRXTime::kUnknown);
    EXPECT_TRUE(unknown.IsUnknown());
    EXPECT_FALSE(t.IsUnknown());
    EXPECT_TRUE(t < unknown);
    EXPECT_FALSE(CVRXTime(0).IsNonZero());
    EXPECT_TRUE(CVRXTime(-1) < CVRXTime(0));
}

TEST_F(VRXTimeTest, Calendar)
{
    struct Case {
        // 1900 divides by 100 but not by 400 and has no leap day; 2000 divides by 400 and has one.
        int month, year, days;
    } cases[] = {{2, 1900, 28}, {2, 2000, 29}, {2, 2024, 29}, {2, 2023, 28}, {4, 2023, 30}, {12, 2023, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(GetDaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;

    SYSTEMTIME rule = Date(2010, 3, 5, 2);
    rule.wDayOfWeek = 0;
    LONGLONG ft = 0;
    // March 2010 has Sundays on the 7th, 14th, 21st and 28th only, so week 5 has to fall back to
    // the fourth; week 1 gives the 7th.
    ASSERT_TRUE(GetRuleTransitionTime(rule, ft));
    EXPECT_EQ(ft, FileTime(Date(2010, 3, 28, 2)));
    rule.wDay = 1;
    ASSERT_TRUE(GetRuleTransitionTime(rule, ft));
    EXPECT_EQ(ft, FileTime(Date(2010, 3, 7, 2)));
}

TEST_F(VRXTimeTest, DaylightByRules)
{
    TIME_ZONE_INFORMATION tz = CentralEurope();
    SYSTEMTIME local{};
    // 1 July 2010 12:00 UTC is 14:00 summer time.
    EXPECT_TRUE(IsDaylightTimeByRules(&tz, FileTime(Date(2010, 7, 1, 12)), nullptr, nullptr, &local));
    EXPECT_EQ(local.wHour, 14);
    EXPECT_FALSE(IsDaylightTimeByRules(&tz, FileTime(Date(2010, 1, 1, 12)), nullptr, nullptr, &local));
    EXPECT_EQ(local.wHour, 13);
    // The change: 28 March 2010 01:00 UTC (02:00 local standard time).
    LONGLONG start = 0, end = 0;
    // The first instant of summer time already counts as daylight, one second earlier does not.
    // The end is 03:00 summer time, two hours ahead of UTC, so 01:00 UTC.
    EXPECT_TRUE(IsDaylightTimeByRules(&tz, FileTime(Date(2010, 3, 28, 1)), &start, &end));
    EXPECT_FALSE(IsDaylightTimeByRules(&tz, FileTime(Date(2010, 3, 28, 0, 59, 59))));
    EXPECT_EQ(start, FileTime(Date(2010, 3, 28, 1)));
    EXPECT_EQ(end, FileTime(Date(2010, 10, 31, 1)));

    TIME_ZONE_INFORMATION plain{};
    // Without transition dates there is no daylight time, and only the bias of 300 minutes
    // applies: 12:00 becomes 07:00.
    plain.Bias = 300;
    EXPECT_FALSE(IsDaylightTimeByRules(&plain, FileTime(Date(2010, 7, 1, 12)), nullptr, nullptr, &local));
    EXPECT_EQ(local.wHour, 7);
}

TEST_F(VRXTimeTest, LocalTimeFromTheSystemZone)
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    ResetCachedTimeZoneInformation();
    SYSTEMTIME local{};
    ASSERT_TRUE(FileTimeToLocal(FileTime(Date(2010, 7, 1, 12)), local));
    EXPECT_EQ(local.wHour, 14);
    ASSERT_TRUE(FileTimeToLocal(FileTime(Date(2010, 1, 1, 12)), local));
    EXPECT_EQ(local.wHour, 13);
    // A zero time counts as unset: it is refused and the output is cleared, not left at the
    // previous result.
    EXPECT_FALSE(FileTimeToLocal(CVRXTime(0), local));
    EXPECT_EQ(local.wYear, 0);

    // The zone record found from libc matches the rules above.
    TIME_ZONE_INFORMATION tz{};
    GetCachedTimeZoneInformation(tz);
    EXPECT_EQ(tz.Bias, -60);
    EXPECT_EQ(tz.DaylightBias, -60);
    EXPECT_EQ(tz.DaylightDate.wMonth, 3);
    EXPECT_EQ(tz.DaylightDate.wDay, 5);
    EXPECT_EQ(tz.DaylightDate.wHour, 2);
    EXPECT_EQ(tz.StandardDate.wMonth, 10);
    EXPECT_EQ(tz.StandardDate.wHour, 3);
    EXPECT_TRUE(IsDaylightTimeByRules(nullptr, FileTime(Date(2010, 7, 1, 12))));
}

TEST_F(VRXTimeTest, DateTimeTexts)
{
    LONGLONG t = FileTime(Date(2009, 3, 7, 8, 5, 9, 42));
    // The flags add up: 0x08 is the date, 0x20 the four-digit year, 0x02 hours and minutes, 0x01
    // seconds, 0x10 milliseconds, 0x200 the dash. So 0x2B is full date plus time to the second.
    struct Case {
        DWORD flags;
        const char* text;
    } cases[] = {
        {0x08, "09-03-07"},
        {0x28, "2009-03-07"},
        {0x02, "08:05"},
        {0x03, "08:05:09"},
        {0x13, "08:05:09.042"},
        {0x2B, "2009-03-07 08:05:09"},
        {0x22B, "2009-03-07 - 08:05:09"},
    };
    char buf[100];
    for (const Case& c : cases)
        EXPECT_STREQ(CVRXTime::FormatDateTime(t, buf, sizeof(buf), c.flags), c.text) << std::hex << c.flags;
    EXPECT_STREQ(CVRXTime::FormatDateTime(0, buf, sizeof(buf), 0x2B), "");
    EXPECT_STREQ(CVRXTime::FormatDateTime(-5, buf, sizeof(buf), 0x2B), "??:??:??");
    EXPECT_STREQ(CVRXTime::FormatDateTime(t, nullptr, 0, 0x2B), "");

    // Local time by an explicit zone record, and UTC on request.
    TIME_ZONE_INFORMATION tz = CentralEurope();
    EXPECT_STREQ(CVRXTime::FormatDateTime(FileTime(Date(2010, 7, 1, 12)), buf, sizeof(buf), 0x03,
                                          LOCALE_USER_DEFAULT, &tz), "14:00:00");
    EXPECT_STREQ(CVRXTime::FormatDateTime(FileTime(Date(2010, 7, 1, 12)), buf, sizeof(buf), 0x103,
                                          LOCALE_USER_DEFAULT, &tz), "12:00:00");
    std::string s;
    EXPECT_STREQ(FormatFileTime(s, t, 43), "2009-03-07 08:05:09");
}

TEST_F(VRXTimeTest, DurationTexts)
{
    auto span = [](int d, int h, int m, int s, int ms) {
        CVRXTime t;
        t.SetSpan(d, h, m, s, ms);
        return t;
    };
    // Without flag 0x04 whole days are dropped, so 25 hours read 01:00:00; with it they read 1d
    // 01:00:00. A negative span gets one sign in front, and the date flag in 11 changes nothing.
    struct Case {
        CVRXTime span;
        DWORD flags;
        const char* text;
    } cases[] = {
        {span(1, 2, 3, 4, 5), 0x07, "1d 02:03:04"},
        {span(0, 0, 0, -1, -500), 0x13, "-00:00:01.500"},
        {span(0, 25, 0, 0, 0), 0x03, "01:00:00"},
        {span(0, 25, 0, 0, 0), 0x07, "1d 01:00:00"},
        {span(3, 0, 0, 0, 0), 0x04, "3d"},
        {span(0, 5, 0, 0, 0), 0x04, ""},
        {span(0, 1, 2, 3, 0), 0x02, "01:02"},
        {span(0, 1, 2, 3, 0), 11, "01:02:03"},
        {CVRXTime(CVRXTime::kUnknown), 0x07, ""},
    };
    char buf[100];
    for (const Case& c : cases)
        EXPECT_STREQ(CVRXTime::FormatDuration(c.span, buf, c.flags), c.text) << std::hex << c.flags;
    std::string s;
    EXPECT_STREQ(CVRXTime::FormatDurationString(s, span(0, 0, 1, 30, 0), 11), "00:01:30");
}

TEST_F(VRXTimeTest, PumpRunsQueuedWorkWithinItsLimit)
{
    ui::SetUiThread();
    int ran = 0;
    ui::Post([&] { ++ran; });
    PumpWaitingMessages(nullptr, 0);
    EXPECT_EQ(ran, 0); // limit 0 takes nothing
    ui::Post([&] { ++ran; });
    // Limit -1 empties the queue, so the first item, left over from the call with limit 0, runs
    // here too and the count reaches 2.
    PumpWaitingMessages(nullptr, -1);
    EXPECT_EQ(ran, 2);

    // Work that keeps posting more stops at the limit.
    bool stop = false;
    // Captures itself by reference to post itself again, so the queue never runs dry and only the
    // time limit can end the pump.
    std::function<void()> again = [&] {
        ++ran;
        Sleep(5);
        if (!stop)
            ui::Post(again);
    };
    ui::Post(again);
    ULONGLONG start = GetTickCount64();
    PumpWaitingMessages(nullptr, 100);
    EXPECT_LT(GetTickCount64() - start, 2000u);
    // The last posted item is still queued and refers to locals of this test, so it has to run
    // before they go, without posting another.
    stop = true;
    ui::DispatchPending();
}

} // namespace

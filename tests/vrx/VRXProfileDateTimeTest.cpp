/*
 * Checks date and time values that are parsed by picture strings and kept as text in the profile.
 * The first test hands text and picture straight to ParseByPicture. The second writes a SYSTEMTIME
 * to a profile entry, reads it back under two locales, then reads a spoilt and a missing entry.
 * Both compare through Same.
 */
#include "vrx/VRXProfileDateTime.h"

#include "platform/win/Profile.h"
#include "support/SystemTimeValue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

// The day of the week and the milliseconds are left out, so a difference there does not fail a
// test.
bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

} // namespace

TEST(ProfileDateTime, PicturesParse)
{
    struct Case {
        const char* picture;
        const char* text;
        bool ok;
        SYSTEMTIME expected;
    };
    // Twelve-hour text is expected as 24-hour fields: 1:05:09 PM gives hour 13, 12:00:00 AM gives
    // hour 0. The year 26 becomes 2026. Fields the picture does not name stay zero, because st
    // starts zeroed for each case.
    const Case cases[] = {
        {"dd/MM/yyyy", "07/03/2026", true, Date(2026, 3, 7, 0, 0, 0)},
        {"d.M.yy", "7.3.26", true, Date(2026, 3, 7, 0, 0, 0)},
        {"h:mm:ss tt", "1:05:09 PM", true, Date(0, 0, 0, 13, 5, 9)},
        {"h:mm:ss tt", "12:00:00 AM", true, Date(0, 0, 0, 0, 0, 0)},
        {"HH'h'mm", "23h59", true, Date(0, 0, 0, 23, 59, 0)},
        {"dd/MM/yyyy", "07-03-2026", false, {}},
        {"dd MMM yyyy", "07 Mar 2026", false, {}},
    };
    for (const Case& c : cases) {
        SYSTEMTIME st{};
        size_t pos = 0;
        EXPECT_EQ(ParseByPicture(c.text, pos, c.picture, st), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(Same(st, c.expected)) << c.text;
        }
    }
}

TEST(ProfileDateTime, RoundTripsThroughTheProfile)
{
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    SetProfileRoot("Varnholt Media", "Melodara Test");
    const char* locales[] = {"C", "C.UTF-8"};
    for (const char* locale : locales) {
        std::setlocale(LC_ALL, locale);
        SYSTEMTIME when = Date(2026, 12, 24, 18, 30, 15);
        ASSERT_TRUE(WriteProfileDateTime("SchedulerCapture", "Start", when));
        // Differs from when in every compared field, so a read that fell back cannot pass for a
        // successful one.
        SYSTEMTIME fallback = Date(2000, 1, 1, 0, 0, 0);
        EXPECT_TRUE(Same(GetProfileDateTime("SchedulerCapture", "Start", fallback), when)) << locale;
        WriteProfileString("SchedulerCapture", "Start", "garbage");
        EXPECT_TRUE(Same(GetProfileDateTime("SchedulerCapture", "Start", fallback), fallback));
        EXPECT_TRUE(Same(GetProfileDateTime("SchedulerCapture", "Missing", fallback), fallback));
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

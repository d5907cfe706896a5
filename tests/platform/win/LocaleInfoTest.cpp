/*
 * Checks the conversion of strftime formats to date and time pictures, the formatting of a fixed
 * time with such pictures, and the grouping of numbers. Each test runs a table of inputs and
 * expected texts.
 */
#include "platform/win/LocaleInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(LocaleInfo, StrftimeFormatsBecomePictures)
{
    // In a picture the letter h stands for the hour, so the literal h of "%Hh%M" must be quoted.
    // An unknown conversion such as %Q gives an empty picture.
    struct Case {
        const char* format;
        const char* picture;
    } cases[] = {
        {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%m/%d/%y", "MM/dd/yy"},
        {"%Y-%m-%d", "yyyy-MM-dd"},
        {"%H:%M:%S", "HH:mm:ss"},
        {"%I:%M:%S %p", "hh:mm:ss tt"},
        {"%T", "HH:mm:ss"},
        {"%r", "hh:mm:ss tt"},
        {"%e. %B %Y", "d. MMMM yyyy"},
        {"%Hh%M", "HH'h'mm"},
        {"%Q", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrftimeToPicture(c.format), c.picture) << c.format;
}

TEST(LocaleInfo, PicturesFormatDatesAndTimes)
{
    setenv("LC_ALL", "C", 1);
    // The third field is the weekday, counted from Sunday as 0, so 6 is Saturday; the day 7
    // follows it.
    SYSTEMTIME st{2009, 3, 6, 7, 15, 5, 9, 0};
    struct Case {
        bool date;
        const char* picture;
        const char* text;
    } cases[] = {
        {true, "yyyy-MM-dd", "2009-03-07"},
        {true, "d/M/yy", "7/3/09"},
        {true, "ddd, d MMM yyyy", "Sat, 7 Mar 2009"},
        {true, "dddd MMMM", "Saturday March"},
        {false, "HH:mm:ss", "15:05:09"},
        {false, "h:mm tt", "3:05 PM"},
        {false, "HH'h'mm", "15h05"},
        {false, "HH:mm:ss'.xxx'", "15:05:09.xxx"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The flag picks the function, as the same picture letters are not valid for both dates
        // and times.
        ASSERT_TRUE(c.date ? GetDateFormat(LOCALE_USER_DEFAULT, st, c.picture, out)
                           : GetTimeFormat(LOCALE_USER_DEFAULT, st, c.picture, out));
        EXPECT_EQ(out, c.text) << c.picture;
    }
    // The C locale has no user formats; the callers' defaults apply.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE), "");
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ".");
    // The environment belongs to the whole process, so the setting is removed for the tests that
    // follow.
    unsetenv("LC_ALL");
}

TEST(LocaleInfo, NumbersAreGrouped)
{
    // The input uses a point whatever separators the output gets, and the result has two decimals:
    // "-1000.5" becomes "-1 000.50". An empty thousand separator joins the groups.
    struct Case {
        const char* number;
        const char* decimal;
        const char* thousand;
        const char* text;
    } cases[] = {
        {"4883", ",", ".", "4.883,00"},
        {"1234567", ".", ",", "1,234,567.00"},
        {"12", ".", ",", "12.00"},
        {"-1000.5", ".", " ", "-1 000.50"},
        {"999", ".", "", "999.00"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(FormatNumber(c.number, c.decimal, c.thousand, out)) << c.number;
        EXPECT_EQ(out, c.text);
    }
    std::string out;
    // Text that is not wholly a number is refused rather than formatted up to the bad character.
    EXPECT_FALSE(FormatNumber("12a", ".", ",", out));
}

} // namespace

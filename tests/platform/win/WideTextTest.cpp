#include "platform/win/WideText.h"

#include <gtest/gtest.h>

TEST(WideText, ConvertsBothWays)
{
    struct Case {
        std::string narrow;
        WideString wide;
    } cases[] = {
        {"", u""},
        {"Canción", u"Canción"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"}, // a surrogate pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.wide, ToWideText(c.narrow)) << c.narrow;
        EXPECT_EQ(c.narrow, ToNarrowText(c.wide)) << c.narrow;
    }
}

TEST(WideText, BadInputBecomesReplacementCharacters)
{
    EXPECT_EQ(u"a\uFFFDb", ToWideText("a\xFF" "b"));
    EXPECT_EQ(u"\uFFFD", ToWideText("\xE2\x82"));          // cut short
    EXPECT_EQ(u"\uFFFD\uFFFD", ToWideText("\xC0\xAF"));    // overlong slash
    const WCHAR lone[] = {0xD800, u'x', 0};
    EXPECT_EQ("\xEF\xBF\xBDx", ToNarrowText(lone));
    EXPECT_EQ("", ToNarrowText(static_cast<const WCHAR*>(nullptr)));
    EXPECT_EQ(0u, WideLength(nullptr));
}

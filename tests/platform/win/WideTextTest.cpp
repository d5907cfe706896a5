#include "platform/win/WideText.h"
#include "platform/win/Utf8Text.h"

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

// A name that is no UTF-8 (a file from an old Latin-1 system) keeps its
// bytes through wide text; shown, each bad byte is U+FFFD.
TEST(WideText, BytesThatAreNoUtf8SurviveTheRoundTrip)
{
    const struct {
        std::string narrow;
        WideString wide;
        std::string shown;
    } cases[] = {
        {"a\xFF" "b", u"a\xDCFF" "b", "a\uFFFD" "b"},
        {"Canci\xF3n.wav", u"Canci\xDCF3n.wav", "Canci\uFFFDn.wav"},      // Latin-1
        {"\xE2\x82", u"\xDCE2\xDC82", "\uFFFD\uFFFD"},                   // cut short
        {"\xC0\xAF", u"\xDCC0\xDCAF", "\uFFFD\uFFFD"},                   // overlong slash
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80", "\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"\xE2\x82\xAC\x80", u"\u20AC\xDC80", "\u20AC\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToWideText(c.narrow), c.wide) << c.narrow;
        EXPECT_EQ(ToNarrowText(c.wide), c.narrow) << c.narrow;
        EXPECT_EQ(ValidUtf8(c.narrow), c.shown) << c.narrow;
    }
    EXPECT_EQ(ValidUtf8("Canción"), "Canción");
}

TEST(WideText, OtherLoneSurrogatesBecomeReplacementCharacters)
{
    const WCHAR lone[] = {0xD800, u'x', 0xDC00, 0xDC7F, 0};
    EXPECT_EQ("\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD", ToNarrowText(lone));
    EXPECT_EQ("", ToNarrowText(static_cast<const WCHAR*>(nullptr)));
    EXPECT_EQ(0u, WideLength(nullptr));
}

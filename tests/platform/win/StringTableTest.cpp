/*
 * Checks the lookup of registered texts by number and the filling of numbered markers with
 * arguments.
 */
#include "platform/win/StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, LookupAndMissingIds)
{
    RegisterStringTable({{91001, "Fallo %1"}, {91002, "ñandú"}});
    EXPECT_EQ(LoadStringResource(91001), "Fallo %1");
    EXPECT_EQ(LoadStringResource(91002), "ñandú");
    std::string text = "keep";
    // A failed lookup must leave the caller's text alone.
    EXPECT_FALSE(FindStringResource(91999, text));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(LoadStringResource(91999), "");
}

TEST(StringTable, InsertionMarkers)
{
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> args;
        const char* expected;
    };
    // Markers count from 1 and may be swapped or repeated. One without an argument, such as %3
    // when only one is given, stays as written.
    const Case cases[] = {
        {"%1 de %2", {"uno", "dos"}, "uno de dos"},
        {"%2%1", {"a", "b"}, "ba"},
        {"100%% %1", {"x"}, "100% x"},
        {"%3 stays", {"a"}, "%3 stays"},
        {"trailing %", {}, "trailing %"},
        {"%1%1", {"ab"}, "abab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatInsert(c.pattern, c.args), c.expected) << c.pattern;
}

/*
 * Checks that a BSTR carries its own length, so zeros inside the text count, and that null and
 * empty strings stay distinct.
 */
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

TEST(Bstr, KeepsItsLengthAndEmbeddedZeros)
{
    const WCHAR text[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(text, 3);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(3u, SysStringLen(s));
    EXPECT_EQ(u'b', s[2]);
    EXPECT_EQ(0, s[3]) << "terminated after its length";
    SysFreeString(s);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, SysStringLen(empty));
    SysFreeString(empty);

    BSTR zeroed = SysAllocStringLen(nullptr, 2);
    ASSERT_NE(nullptr, zeroed);
    EXPECT_EQ(0, zeroed[0]);
    EXPECT_EQ(2u, SysStringLen(zeroed));
    SysFreeString(zeroed);

    EXPECT_EQ(nullptr, SysAllocString(nullptr));
    // A null BSTR counts as an empty string: its length is 0 and freeing it does nothing.
    EXPECT_EQ(0u, SysStringLen(nullptr));
    SysFreeString(nullptr);
}

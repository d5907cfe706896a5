/*
 * Checks that byte counts become short texts whose digits are cut off, not rounded.
 */
#include "platform/win/ByteSizeText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

TEST(ByteSizeText, ThreeDigitsCutInTheLargestUnitBelowAThousand)
{
    setenv("LC_ALL", "C", 1);
    // 1000 already moves to KB: 1000/1024 is 0.976 and is cut to 0.97. Likewise 23506/1024 is
    // 22.95 and gives 22.9. Negative sizes count as 0.
    const std::pair<LONGLONG, const char*> cases[] = {
        {0, "0 bytes"},
        {532, "532 bytes"},
        {999, "999 bytes"},
        {1000, "0.97 KB"},
        {1024, "1.00 KB"},
        {1340, "1.30 KB"},
        {23506, "22.9 KB"},
        {1023 * 1024, "0.99 MB"},
        {2400016, "2.28 MB"},
        {2400000000LL, "2.23 GB"},
        {5LL << 40, "5.00 TB"},
        {0x7FFFFFFFFFFFFFFFLL, "7.99 EB"},
        {-5, "0 bytes"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(StrFormatByteSize64(size), text) << size;
}

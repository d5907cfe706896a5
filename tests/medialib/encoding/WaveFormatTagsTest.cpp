// The WAVE format-tag name table.
#include "medialib/DSLibWaveFormatTags.h"

#include <gtest/gtest.h>

#include <string>

TEST(WaveFormatTags, TableIsOrderedWithOneAlias)
{
    // Starts at 1 because each row is compared with the one before it. Tags must rise strictly, so
    // a new row has to go in at its sorted place, and it moves the fixed positions checked below.
    for (int i = 1; i < kWaveFormatTagRows; ++i) {
        const WaveFormatTagName* previous = GetWaveFormatTagRow(i - 1);
        const WaveFormatTagName* row = GetWaveFormatTagRow(i);
        ASSERT_TRUE(row && row->name && *row->name) << i;
        // The registry names 0x0011 twice (DVI ADPCM and IMA ADPCM).
        if (row->tag == 0x0011 && previous->tag == 0x0011)
            continue;
        EXPECT_LT(previous->tag, row->tag) << i;
    }
    EXPECT_EQ(GetWaveFormatTagRow(kWaveFormatTagRows), nullptr);
    EXPECT_EQ(GetWaveFormatTagRow(-1), nullptr);
    EXPECT_STREQ(GetWaveFormatTagRow(134)->name, "DVM");
    EXPECT_EQ(GetWaveFormatTagRow(134)->tag, 0x2000u);
}

TEST(WaveFormatTags, NamesByTag)
{
    // Tags without a row, such as 0x1234, come back as "UNKNOWN" and not as null.
    const struct {
        uint32_t tag;
        const char* name;
    } cases[] = {{0x0055, "MPEGLAYER3"}, {0x0161, "WMA"},        {0x674F, "OGG Vorbis"}, {0x6771, "OGG Vorbis"},
                 {0x1234, "UNKNOWN"},    {0xFFFFFFFF, "UNKNOWN"}, {0x0001, "PCM"},        {0x0011, "DVI_ADPCM"},
                 {0x0000, "UNKNOWN"},    {0x0050, "MPEG"},        {0x0002, "ADPCM"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GetWaveFormatTagName(c.tag, kWaveFormatTagRows)), c.name) << std::hex << c.tag;
    EXPECT_EQ(FindWaveFormatTagIndex(0x674F, kWaveFormatTagRows), 135);
    // This tag has a row of its own, unlike a tag that is not found, which gives index 0 as in the
    // next check.
    EXPECT_EQ(FindWaveFormatTagIndex(0xFFFFFFFF, kWaveFormatTagRows), 141);
    // Only the first rows are searched.
    EXPECT_EQ(FindWaveFormatTagIndex(0x0055, 10), 0);
    // Found at row 1 even though the given count is larger than the table.
    EXPECT_EQ(FindWaveFormatTagIndex(0x0001, 1000), 1);
}

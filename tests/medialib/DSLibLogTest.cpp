/*
 * Tests the in-memory log: how lines are converted, cut and read back, how the dump methods treat
 * null records, and how compression codes become text. Lines go in as wide text and come out as
 * narrow copies, with an empty optional for an index outside the list.
 */
#include "medialib/DSLibLog.h"

#include "platform/win/WideText.h"

#include <gtest/gtest.h>

TEST(DSLibLog, KeepsLinesCutToTheirField)
{
    DSLibLog log;
    log.AddLine(u"first");
    log.AddLine(ToWideText(std::string(300, 'x')).c_str());
    // 258 letters and two characters of two bytes make 262 bytes. Cutting at 259 would split the
    // first accented character, so the line ends at 258.
    WideString accented(258, u'a');
    accented += u"\u00e9\u00e9"; // the cut falls inside the first two-byte character
    log.AddLine(accented.c_str());
    ASSERT_EQ(3, log.GetLineCount());
    EXPECT_EQ("first", log.GetLine(0));
    EXPECT_EQ(std::string(259, 'x'), log.GetLine(1));
    EXPECT_EQ(std::string(258, 'a'), log.GetLine(2));
    EXPECT_EQ(std::nullopt, log.GetLine(3));
    EXPECT_EQ(std::nullopt, log.GetLine(-1));
    // A line taken stays whole when the log changes under it.
    std::optional<std::string> kept = log.GetLine(0);
    log.ClearLines();
    for (int i = 0; i < 64; ++i)
        log.AddLine(u"otra línea que ocupa la memoria liberada");
    EXPECT_EQ(kept, "first");
    log.ClearLines();
    EXPECT_EQ(0, log.GetLineCount());
    EXPECT_EQ(std::nullopt, log.GetLine(0));
}

TEST(DSLibLog, DumpsRefuseNullRecords)
{
    DSLibLog log;
    EXPECT_EQ(E_POINTER, log.LogWaveFormat(nullptr));
    EXPECT_EQ(E_POINTER, log.LogBitmapHeader(nullptr));
    EXPECT_EQ(E_POINTER, log.LogVideoInfo(nullptr));
    EXPECT_EQ(E_POINTER, log.LogVideoInfo2(nullptr));
    EXPECT_EQ(E_POINTER, log.LogMediaType(nullptr));
    EXPECT_EQ(E_POINTER, log.LogPinMediaType(nullptr));
    VIDEOINFOHEADER2 info{};
    EXPECT_EQ(S_OK, log.LogVideoInfo2(&info));
}

TEST(DSLibLog, CompressionTexts)
{
    EXPECT_EQ("RLE8", DSLibLog::CompressionText(1));
    EXPECT_EQ("RLE4", DSLibLog::CompressionText(2));
    EXPECT_EQ("BITF", DSLibLog::CompressionText(3));
    // The code is read from its lowest byte up: 0x59, 0x55, 0x59, 0x32 spell YUY2.
    EXPECT_EQ("YUY2", DSLibLog::CompressionText(0x32595559));
    EXPECT_EQ("", DSLibLog::CompressionText(0));
}

/*
 * Checks that the icon theme yields distinct icons of 16 by 16 pixels for audio files and folders.
 */
#include "platform/ui/ContentType.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ContentTypeIcon, TheThemeGivesEachTypeItsIconAtTheSize)
{
    ImagePixels audio = ui::ContentTypeIcon("audio/mpeg", 16);
    ImagePixels folder = ui::ContentTypeIcon("inode/directory", 16);
    ASSERT_EQ(audio.width, 16);
    ASSERT_EQ(audio.height, 16);
    ASSERT_EQ(folder.pixels.size(), 256u);
    auto opaque = [](const ImagePixels& i) {
        // The top byte is alpha; counting pixels above half rules out an empty image.
        return std::count_if(i.pixels.begin(), i.pixels.end(), [](std::uint32_t p) { return (p >> 24) > 0x80; });
    };
    EXPECT_GT(opaque(audio), 20);
    EXPECT_GT(opaque(folder), 20);
    EXPECT_NE(audio.pixels, folder.pixels);
}

/*
 * Checks that file names and a directory flag map to MIME types, and types to readable
 * descriptions.
 */
#include "platform/ui/ContentType.h"

#include <gtest/gtest.h>

TEST(ContentType, TypesComeFromTheNameAndHaveNames)
{
    EXPECT_EQ(ui::ContentTypeOf("/m/Pista 1.MP3", false), "audio/mpeg");
    // rfind from position 0 tests the prefix only, leaving the WAV subtype open.
    EXPECT_EQ(ui::ContentTypeOf("/m/a.wav", false).rfind("audio/", 0), 0u);
    EXPECT_EQ(ui::ContentTypeOf("/m/sub", true), "inode/directory");
    EXPECT_EQ(ui::ContentTypeOf("/m/datos.zzqq", false), "application/octet-stream");
    EXPECT_FALSE(ui::ContentTypeDescription("audio/mpeg").empty());
    EXPECT_NE(ui::ContentTypeDescription("audio/mpeg"), ui::ContentTypeDescription("inode/directory"));
}

#include "platform/formats/OggPage.h"

#include "support/CommandOutput.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pages of a file libogg wrote (Vorbis and Opus through ffmpeg) each
// hold with their CRC and add up to the file; a page with any one byte
// changed, or cut short by a byte, is none.
TEST(OggPage, TakesThePagesLiboggWritesAndNoneDamagedOrCutShort)
{
    TempDir dir;
    for (const char* codec : {"libvorbis", "libopus"}) {
        SCOPED_TRACE(codec);
        const std::string path = dir.file(std::string(codec) + ".ogg");
        CommandOutput(std::string("ffmpeg -v error -f lavfi -i 'sine=f=440:d=4' -ar 48000 -c:a ") + codec + " '" +
                      path + "'");
        std::string file = ReadWholeFile(path);
        ASSERT_GT(file.size(), 4000u);
        auto* bytes = reinterpret_cast<std::uint8_t*>(file.data());
        std::vector<std::size_t> pages;
        for (std::size_t at = 0, length; at < file.size(); at += length) {
            length = formats::WholeOggPage(bytes + at, file.size() - at);
            ASSERT_GT(length, 0u) << "no whole page at " << at;
            ASSERT_LE(length, formats::kMaxOggPageBytes);
            pages.push_back(at);
        }
        ASSERT_GE(pages.size(), 4u);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const std::size_t at = pages[i], end = i + 1 < pages.size() ? pages[i + 1] : file.size();
            EXPECT_EQ(formats::WholeOggPage(bytes + at, end - at - 1), 0u) << "the page at " << at << " cut short";
            for (std::size_t changed : {at + 5, at + 14, at + 22, at + 26, end - 1}) {
                bytes[changed] ^= 0x10;
                EXPECT_EQ(formats::WholeOggPage(bytes + at, file.size() - at), 0u)
                    << "the page at " << at << " with byte " << changed - at << " changed";
                bytes[changed] ^= 0x10;
            }
        }
    }
}

} // namespace

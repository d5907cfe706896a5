/*
 * Feeds hand-made stream heads to DetectStreamSubtype and compares the subtype it finds, pairing
 * most formats with a look-alike or a cut head that has to give GUID_NULL.
 */
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/StreamSubtype.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StreamSubtypeTest, CheckBytesOfShortAndLookAlikeHeads)
{
    using namespace std::string_literals;
    // Sync bytes at offsets 0 and 188, 189 bytes in all; the case cut to 188 bytes keeps only the
    // first and is not taken for a transport stream.
    const std::string ts = "\x47"s + std::string(187, '\0') + "\x47"s;
    // A beginning page with one packet of one byte, its CRC as libogg reckons it.
    const std::string oggPage = "OggS\0\x02\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\xD4\xB3\x91\xC8\x01\x01x"s;
    // Heads with zero bytes need the s suffix, or they would end at the first zero. In the 8SVX
    // case the octal escape stops before the 8, which is no octal digit. The bad bit rate is the
    // index 15 in the third byte's upper half, and 0xF9 has both layer bits clear.
    struct Case {
        const char* name;
        std::string head;
        GUID subtype;
    } cases[] = {
        {"empty", "", GUID_NULL},
        {"RIFF alone", "RIFF", GUID_NULL},
        {"RIFF of another form", "RIFF\0\0\0\0ACON"s, GUID_NULL},
        {"video CD", "RIFF\0\0\0\0CDXA"s, MEDIASUBTYPE_MPEG1VideoCD},
        {"AIFF-C", "FORM\0\0\0\0AIFC"s, MEDIASUBTYPE_AIFF},
        {"FORM of another kind", "FORM\0\0\0\08SVX"s, GUID_NULL},
        {"MPEG-2 pack", "\0\0\1\xBA\x44"s, MEDIASUBTYPE_MPEG2_PROGRAM},
        {"MPEG-1 pack", "\0\0\1\xBA\x21"s, MEDIASUBTYPE_MPEG1System},
        {"transport", ts, MEDIASUBTYPE_MPEG2_TRANSPORT},
        {"one sync byte", ts.substr(0, 188), GUID_NULL},
        {"MPEG-1 video", "\0\0\1\xB3\x16\0\xF0\x14\0\0\1\xB8"s, MEDIASUBTYPE_MPEG1Video},
        {"MPEG-2 video", "\0\0\1\xB3\x2D\0\x24\x13\0\0\1\xB5\x14"s, MEDIASUBTYPE_MPEG2_VIDEO},
        {"frame sync", "\xFF\xFB\x90\x64"s, MEDIASUBTYPE_MPEG1Audio},
        {"sync, bad bit rate", "\xFF\xFB\xF0\x64"s, GUID_NULL},
        {"sync, no layer", "\xFF\xF9\x90\x64"s, GUID_NULL},
        {"two bytes", "\xFF\xFB"s, GUID_NULL},
        {"ID3", "ID3\x04"s, MEDIASUBTYPE_MPEG1Audio},
        {"an Ogg page", oggPage, MEDIASUBTYPE_Ogg},
        {"an Ogg page cut short", oggPage.substr(0, oggPage.size() - 1), GUID_NULL},
        {"an Ogg page whose CRC fails", oggPage.substr(0, oggPage.size() - 1) + "y", GUID_NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.subtype, dshow::DetectStreamSubtype(reinterpret_cast<const BYTE*>(c.head.data()), c.head.size()));
    }
    // A null pointer gives GUID_NULL even when the length claims ten bytes.
    EXPECT_EQ(GUID_NULL, dshow::DetectStreamSubtype(nullptr, 10));
}

} // namespace

/*
 * Checks the MPEG audio frame-header parser at three levels. Handmade 4-byte headers are compared
 * field by field, a frame with different headers behind it shows which ones count as the same
 * stream, and whole encoder files are walked. In the walk the length parsed from one header gives
 * the place of the next, so a wrong length shows up as a missing header or a wrong frame count.
 */
#include "platform/formats/MpegFrameHeader.h"

#include "support/CommandOutput.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using formats::MpegFrameHeader;
using formats::ParseMpegFrameHeader;

TEST(MpegFrameHeader, ReadsEachLayerAndVersionAndRefusesReservedValues)
{
    // The length is samples / 8 * bit rate / sample rate, rounded down, plus one byte when padded:
    // 1152 / 8 * 128000 / 44100 = 417.96 gives 417, and 418 with padding. Layer 1 counts in slots
    // of 4 bytes, so 12 * 256000 / 22050 = 139.3 gives 139 slots, 556 bytes.
    struct Case {
        std::uint8_t bytes[4];
        int layer, rate, channels, bitrate, samples;
        std::size_t length;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x44}, 3, 44100, 2, 128, 1152, 417},
        {{0xFF, 0xFB, 0x92, 0xC4}, 3, 44100, 1, 128, 1152, 418}, // padded, mono
        {{0xFF, 0xF3, 0x84, 0x44}, 3, 24000, 2, 64, 576, 192},   // MPEG-2
        {{0xFF, 0xE3, 0x18, 0x44}, 3, 8000, 2, 8, 576, 72},      // MPEG-2.5, the shortest rate
        {{0xFF, 0xFD, 0xA4, 0x04}, 2, 48000, 2, 192, 1152, 576},
        {{0xFF, 0xE5, 0xEA, 0x44}, 2, 8000, 2, 160, 1152, 2881}, // the longest frame there is
        {{0xFF, 0xFF, 0xE8, 0xC0}, 1, 32000, 1, 448, 384, 672},
        {{0xFF, 0xF7, 0xE0, 0x44}, 1, 22050, 2, 256, 384, 556}, // MPEG-2, in whole slots of 4 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const auto h = ParseMpegFrameHeader(c.bytes);
        ASSERT_TRUE(h);
        EXPECT_EQ(c.layer, h->layer);
        EXPECT_EQ(c.rate, h->sampleRate);
        EXPECT_EQ(c.channels, h->channels);
        EXPECT_EQ(c.bitrate, h->bitrate);
        EXPECT_EQ(c.samples, h->samples);
        EXPECT_EQ(c.length, h->length);
        EXPECT_LE(h->length, formats::kMaxMpegFrameBytes);
    }
    // Each row is the valid header FF FB 90 44 with one byte changed, so only the field named
    // beside it can be the reason for the refusal.
    const std::uint8_t refused[][4] = {
        {0xFE, 0xFB, 0x90, 0x44}, // no sync
        {0xFF, 0xFB, 0x00, 0x44}, // free format
        {0xFF, 0xFB, 0xF0, 0x44}, // bit-rate index 15
        {0xFF, 0xFB, 0x9C, 0x44}, // rate index 3
        {0xFF, 0xEB, 0x90, 0x44}, // the reserved version
        {0xFF, 0xF9, 0x90, 0x44}, // the reserved layer
    };
    for (const auto& bytes : refused)
        EXPECT_FALSE(ParseMpegFrameHeader(bytes)) << int(bytes[1]) << " " << int(bytes[2]);
}

TEST(MpegFrameHeader, OnlyAHeaderOfTheSameStreamFollowsAFrame)
{
    // Room for one frame of 417 bytes, the length that FF FB 90 44 stands for, and just the 4
    // header bytes behind it.
    std::string frames(417 + 4, '\0');
    frames.replace(0, 4, "\xFF\xFB\x90\x44");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frames.data());
    const struct {
        const char* next;
        bool follows;
    } cases[] = {
        {"\xFF\xFB\xA0\x44", true},  // another bit rate of the stream
        {"\xFF\xFB\x94\x44", false}, // another rate
        {"\xFF\xFD\x90\x44", false}, // another layer
        {"\xFF\x00\x90\x44", false},
    };
    for (const auto& c : cases) {
        // The explicit length is needed for the last row, whose 00 byte would otherwise end the C
        // string. Four bytes replace four, so the string keeps its size and `bytes` its target.
        frames.replace(417, 4, c.next, 4);
        EXPECT_EQ(c.follows, formats::NextMpegHeaderFollows(bytes, *ParseMpegFrameHeader(bytes))) << c.next[2];
    }
}

// Files of each layer and version as ffmpeg's encoders write them, walked
// frame by frame: each frame is followed by the next or ends the file, and
// there are as many as ffprobe reads.
TEST(MpegFrameHeader, WalksEveryFrameOfFilesTheEncodersWrite)
{
    TempDir dir;
    // Without the Xing frame and the ID3v2 tag the file starts with an audio frame at byte 0, and
    // the frames walked match the packets ffprobe counts.
    const char* mp3 = "-write_xing 0 -id3v2_version 0 -f mp3";
    const struct {
        const char* name;
        const char* encoding;
        const char* muxer;
    } cases[] = {
        {"mpeg1.mp3", "-ar 44100 -ac 2 -c:a libmp3lame -b:a 128k", mp3},
        {"mpeg2-vbr.mp3", "-ar 22050 -ac 2 -c:a libmp3lame -q:a 2", mp3},
        {"mpeg25.mp3", "-ar 8000 -ac 1 -c:a libmp3lame -b:a 8k", mp3},
        {"mpeg1.mp2", "-ar 48000 -ac 2 -c:a mp2 -b:a 384k", "-f mp2"},
        {"mpeg2.mp2", "-ar 16000 -ac 1 -c:a mp2 -b:a 32k", "-f mp2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        CommandOutput(std::string("ffmpeg -v error -f lavfi -i 'sine=f=440:d=3' ") + c.encoding + " " + c.muxer + " '" + path + "'");
        const std::string file = ReadWholeFile(path);
        ASSERT_GT(file.size(), 1000u);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
        std::size_t at = 0, frames = 0;
        while (at + formats::kMpegHeaderBytes <= file.size()) {
            const auto h = ParseMpegFrameHeader(bytes + at);
            ASSERT_TRUE(h) << "no header at " << at;
            const bool last = at + h->length == file.size();
            // The size is tested first, so the next header is looked at only when all 4 of its
            // bytes are in the file.
            ASSERT_TRUE(last || (at + h->length + 4 <= file.size() && formats::NextMpegHeaderFollows(bytes + at, *h)))
                << "the frame at " << at << " is not followed by the next";
            at += h->length;
            ++frames;
        }
        EXPECT_EQ(at, file.size());
        EXPECT_EQ(std::to_string(frames) + "\n",
                  CommandOutput("ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" +
                                path + "'"));
    }
}

} // namespace

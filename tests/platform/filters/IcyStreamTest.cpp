/*
 * Checks how an internet radio stream is taken apart: audio is separated from metadata blocks, a
 * title is read from a block, turned into UTF-8 and split into parts, response headers are
 * collected, and MPEG audio is cut into frames. The demuxer and the frame parser hand results to
 * callbacks while they are fed, so the tests gather them in local variables and compare after the
 * last Feed. Both get the same bytes in pieces of several sizes, because a network read may end
 * anywhere and must not change the result.
 */
#include "platform/filters/IcyStream.h"
#include "platform/filters/Mp3FrameParser.h"
#include "platform/filters/StreamTitlePattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a block as it stands in the stream: a byte counting units of 16, then the text filled up
// with zeros. "StreamTitle='X - Y';" has 20 bytes, so 12 zeros follow and the count is 2. One byte
// can count no more than 255 units, 4080 bytes of text.
std::string MetaBlock(const std::string& text)
{
    // The outer remainder keeps a text that already fills its units from getting 16 zeros more.
    std::string padded = text + std::string((16 - text.size() % 16) % 16, '\0');
    return std::string(1, char(padded.size() / 16)) + padded;
}

struct Demuxed {
    std::string audio;
    std::vector<std::string> blocks;
};

Demuxed Demux(const std::string& stream, std::size_t interval, std::size_t piece)
{
    Demuxed out;
    // One run of audio may arrive in several calls, so it is appended, while a block arrives
    // whole.
    icy::CDemux demux(
        interval, [&](const std::uint8_t* d, std::size_t n) { out.audio.append(reinterpret_cast<const char*>(d), n); },
        [&](const std::string& b) { out.blocks.push_back(b); });
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        std::string part = stream.substr(at, piece);
        demux.Feed(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
    }
    return out;
}

} // namespace

TEST(IcyDemux, SeparatesAudioAndBlocksWhateverTheSplit)
{
    std::string a(10, 'a'), b(10, 'b'), c(4, 'c');
    // The last run is shorter than the interval of 10 and must still come out, and the zero byte
    // before it is an empty block's count, not audio.
    std::string stream = a + MetaBlock("StreamTitle='X - Y';") + b + std::string(1, '\0') + c;
    for (std::size_t piece : {1u, 2u, 3u, 7u, 16u, 1000u}) {
        Demuxed out = Demux(stream, 10, piece);
        EXPECT_EQ(a + b + c, out.audio) << piece;
        ASSERT_EQ(1u, out.blocks.size()) << piece; // the empty block is no block
        EXPECT_EQ("StreamTitle='X - Y';", out.blocks[0]) << piece;
    }
}

TEST(IcyDemux, IntervalZeroIsAllAudio)
{
    // With an interval the byte 0x01 could be a block's count; without one it stays audio.
    EXPECT_EQ("abc\x01x", Demux("abc\x01x", 0, 2).audio);
}

// A quote and semicolon may belong to the title itself. They close it where another field or the
// end of the block follows, so "Rock';n Roll" stays whole. A title that is not closed runs to the
// end, and a missing field gives an empty one.
TEST(IcyStreamTitle, EndsAtTheQuoteThatClosesTheField)
{
    struct Case {
        const char* block;
        const char* title;
    } cases[] = {
        {"StreamTitle='Artist - Song';StreamUrl='http://x';", "Artist - Song"},
        {"StreamTitle='Rock';n Roll';StreamUrl='';", "Rock';n Roll"},
        {"StreamTitle='It';s';", "It';s"},
        {"StreamUrl='u';StreamTitle='Late';", "Late"},
        {"StreamTitle='';", ""},
        {"StreamTitle='unterminated", "unterminated"},
        {"nothing here", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.title, icy::StreamTitle(c.block)) << c.block;
}

TEST(IcyText, Latin1BecomesUtf8AndUtf8Stays)
{
    // A lone E9 is not valid UTF-8 and is read as Latin-1, while the pair C3 A9 is valid and
    // passes unchanged. C3 alone is an unfinished sequence, so it too becomes a Latin-1 letter.
    EXPECT_EQ("Caf\xC3\xA9", icy::ToUtf8("Caf\xE9"));
    EXPECT_EQ("Caf\xC3\xA9", icy::ToUtf8("Caf\xC3\xA9"));
    EXPECT_EQ("\xC3\x83", icy::ToUtf8("\xC3"));
}

TEST(IcyHeaders, ReadsIcyFieldsAndBoundsTheirSize)
{
    // The lines of a redirect and of the final answer go into one object; the second status line
    // starts it afresh. The blank after the colon is optional, and the content type comes out in
    // lower case.
    icy::Headers h;
    for (const char* line : {"HTTP/1.1 302 Found\r\n", "Location: http://x/\r\n", "ICY 200 OK\r\n",
                             "icy-name: Probe Radio\r\n", "icy-genre:Test Tones\r\n", "Content-Type: Audio/MPEG\r\n",
                             "icy-br: 128\r\n", "icy-metaint: 8192\r\n", "\r\n"})
        icy::AddHeaderLine(h, line, std::strlen(line));
    EXPECT_EQ(200, h.status);
    EXPECT_EQ("Probe Radio", h.name);
    EXPECT_EQ("Test Tones", h.genre);
    EXPECT_EQ("audio/mpeg", h.contentType);
    EXPECT_EQ(128, h.bitrate);
    EXPECT_EQ(8192u, h.metaInterval);
    EXPECT_TRUE(h.location.empty()); // belonged to the redirect
    EXPECT_FALSE(h.tooLarge);

    icy::Headers big;
    std::string filler = "X-Filler: " + std::string(200, 'y') + "\r\n";
    // A line has 212 bytes, so a limit on the total must be met before 21200.
    for (int i = 0; i < 100 && !big.tooLarge; ++i)
        icy::AddHeaderLine(big, filler.data(), filler.size());
    EXPECT_TRUE(big.tooLarge);

    icy::Headers interval;
    // 2147483648 is 2 to the power 31, one more than a signed 32-bit number holds. The line is 23
    // characters long and has no line end.
    icy::AddHeaderLine(interval, "icy-metaint: 2147483648", 23);
    EXPECT_TRUE(interval.tooLarge);
}

// The radio takes MPEG audio of layer III alone.
TEST(Mp3FrameHeader, TakesLayerIIIOnly)
{
    // The headers differ in the two layer bits of the second byte: 01 in FB is layer III, 10 in FD
    // layer II and 11 in FF layer I.
    const std::uint8_t layer3[4] = {0xFF, 0xFB, 0x90, 0x44}, layer2[4] = {0xFF, 0xFD, 0x90, 0x44},
                       layer1[4] = {0xFF, 0xFF, 0x90, 0x44};
    EXPECT_TRUE(ParseMp3FrameHeader(layer3));
    EXPECT_FALSE(ParseMp3FrameHeader(layer2));
    EXPECT_FALSE(ParseMp3FrameHeader(layer1));
}

TEST(Mp3FrameParser, FindsWholeFramesPastGarbageAcrossSplits)
{
    // A layer III frame of 128 kbit/s at 44.1 kHz without padding has 144 * 128000 / 44100 = 417
    // bytes, rounded down.
    std::vector<std::uint8_t> frame(417, 0);
    frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90, frame[3] = 0x44;
    std::vector<std::uint8_t> stream = {1, 2, 3};
    for (int i = 0; i < 12; ++i) {
        stream.insert(stream.end(), frame.begin(), frame.end());
        if (i == 5)
            stream.insert(stream.end(), {0xFF, 7, 0xFF}); // garbage between frames
    }
    // Reads from single bytes to more than one frame and the whole stream.
    for (std::size_t piece : {std::size_t(1), std::size_t(100), std::size_t(417), std::size_t(3000), stream.size()}) {
        std::vector<std::size_t> lengths;
        CMp3FrameParser parser([&](const Mp3FrameHeader&, const std::uint8_t* d, std::size_t n) {
            EXPECT_EQ(0xFF, d[0]);
            EXPECT_EQ(0, d[n - 1]); // the frame's own last byte
            lengths.push_back(n);
        });
        for (std::size_t at = 0; at < stream.size(); at += piece)
            parser.Feed(stream.data() + at, std::min(piece, stream.size() - at));
        // The garbage ends in FF, which together with the next frame's first byte looks like a
        // sync. The twelfth frame has nothing after it and must come out all the same.
        EXPECT_EQ(std::vector<std::size_t>(12, 417), lengths) << piece;
    }
}

TEST(Mp3FrameParser, AHeaderInsideAFrameIsNotTakenForAFrame)
{
    std::vector<std::uint8_t> frame(417, 0);
    frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90, frame[3] = 0x44;
    // Joined in the middle of a frame: its bytes read as a 224 kbit/s header.
    std::vector<std::uint8_t> stream = {0xFF, 0xFB, 0xC0, 0x44};
    // The false header claims 144 * 224000 / 44100 = 731 bytes. It would end 627 bytes into the
    // real frames, among the zeros of the second one, so the missing header there gives it away.
    stream.resize(104, 0);
    for (int i = 0; i < 12; ++i)
        stream.insert(stream.end(), frame.begin(), frame.end());
    for (std::size_t piece : {std::size_t(1), std::size_t(500), stream.size()}) {
        std::vector<int> bitrates;
        CMp3FrameParser parser([&](const Mp3FrameHeader& h, const std::uint8_t*, std::size_t) { bitrates.push_back(h.bitrate); });
        for (std::size_t at = 0; at < stream.size(); at += piece)
            parser.Feed(stream.data() + at, std::min(piece, stream.size() - at));
        EXPECT_EQ(std::vector<int>(12, 128), bitrates) << piece;
    }
}

// A separator is matched where it first occurs and the last field takes the rest, so "Song - Live"
// stays one title. Text without the separator is all title, and an empty pattern works like "%1 -
// %2".
TEST(StreamTitlePattern, SplitsByThePattern)
{
    struct Case {
        const char* title;
        const char* pattern;
        TitleParts parts;
    } cases[] = {
        {"Artist - Song", "%1 - %2", {"Artist", "Song", ""}},
        {"Artist - Song - Live", "%1 - %2", {"Artist", "Song - Live", ""}},
        {"Song by Artist", "%2 by %1", {"Artist", "Song", ""}},
        {"A / B / C", "%1 / %3 / %2", {"A", "C", "B"}},
        {"No separator", "%1 - %2", {"", "No separator", ""}},
        {"Artist - Song", "", {"Artist", "Song", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parts, SplitStreamTitle(c.title, c.pattern)) << c.title << " / " << c.pattern;
}

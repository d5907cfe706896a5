// The ripping form's rules: what each format gives at each slider position,
// the quality texts, the naming patterns with missing texts, names made
// unique, disc texts that must stay inside the destination, stream ids and
// the run clock's texts.
#include "app/rip/ConvertDvdForm2.h"
#include "app/rip/RipFormat.h"
#include "app/rip/RipNaming.h"
#include "platform/filters/AudioWriterInterfaces.h"
#include "platform/win/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the rip form's rules as plain function calls, with no window, drive or encoder run. Most
// tests walk a table of inputs and expected results and stream the input into the failure message,
// so a broken row can be told from its neighbours. The rules build on each other: a format and
// slider position give output settings, which the quality text then describes, and a filled
// pattern gives a relative name, which RipOutputPath turns into a full path or an empty string.
// RegisterRipForm runs once, before the first test of the suite.
class RipRulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterRipForm(); }
};

// The third flag stands for the LAME library; the first two are the ACM encoders that BestOnly
// clears when LAME is there too.
const RipMp3Encoders kLame{false, false, true};
const RipMp3Encoders kBasic{true, false, false};

TEST_F(RipRulesTest, FormatAndSliderGiveTheOutputSettings)
{
    const struct {
        int format, position;
        RipMp3Encoders encoders;
        // In order: channels, sample rate, kBit, variable rate, variable quality, writer format.
        // The quality is nonzero only in variable rows and follows 200 * (position + 1), so
        // position 3 gives 800. Variable MP3 at position 0 falls back to the constant 8 kBit mono
        // setting. A position outside the format's range gives the nearest allowed one: variable
        // WMA at 0 yields the 400 of position 1.
        RipOutputSettings expected;
    } cases[] = {
        {kRipMp3, 0, kLame, {1, 8000, 8, false, 0, kOutputFormatMp3}},
        {kRipMp3, 1, kLame, {2, 32000, 96, false, 0, kOutputFormatMp3}},
        {kRipMp3, 1, kBasic, {2, 22050, 56, false, 0, kOutputFormatMp3}},
        {kRipMp3, 4, kBasic, {2, 22050, 56, false, 0, kOutputFormatMp3}},
        {kRipMp3Variable, 0, kLame, {1, 8000, 8, false, 0, kOutputFormatMp3}},
        {kRipMp3Variable, 3, kLame, {2, 44100, 192, true, 800, kOutputFormatMp3}},
        {kRipOgg, 2, kLame, {2, 44100, 96, false, 0, kOutputFormatOgg}},
        {kRipOggVariable, 4, kLame, {2, 48000, 224, true, 1000, kOutputFormatOgg}},
        {kRipWma, 4, kLame, {2, 48000, 192, false, 0, kOutputFormatWma}},
        {kRipWmaVariable, 0, kLame, {2, 44100, 32, true, 400, kOutputFormatWma}},
        {kRipWmaVariable, 2, kLame, {2, 44100, 64, true, 600, kOutputFormatWma}},
        {kRipWav, 0, kLame, {2, 44100, 0, false, 0, kOutputFormatWav}},
        {kRipWav, 1, kLame, {2, 48000, 0, false, 0, kOutputFormatWav}},
        {kRipWav, 3, kLame, {2, 48000, 0, false, 0, kOutputFormatWav}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RipSettingsOf(c.format, c.position, c.encoders), c.expected) << c.format << " q" << c.position;

    // The basic encoder alone stops at position 1, which is why positions 1 and 4 gave it the same
    // settings above.
    EXPECT_EQ(RipSliderRangeOf(kRipMp3, kBasic).high, 1);
    EXPECT_EQ(RipSliderRangeOf(kRipMp3, RipMp3Encoders{true, true, false}.BestOnly()).high, 4);
    EXPECT_EQ(RipSliderRangeOf(kRipWmaVariable, kLame).low, 1);
    EXPECT_EQ(RipClampQuality(kRipWav, 3, kLame), 1);
    EXPECT_EQ(RipClampQuality(kRipWmaVariable, -2, kLame), 1);
    const RipMp3Encoders all = RipMp3Encoders{true, true, true}.BestOnly();
    EXPECT_FALSE(all.basicAcm || all.professionalAcm);
    EXPECT_EQ(RipFormatEntries(all).size(), 7u);
    EXPECT_EQ(RipFormatEntries(kBasic).size(), 6u) << "no variable MP3 without the LAME library";
    // With no MP3 encoder at all the list starts at Ogg.
    EXPECT_EQ(RipFormatEntries(RipMp3Encoders{}).front().first, kRipOgg);
}

TEST_F(RipRulesTest, QualityTexts)
{
    const struct {
        int format, position;
        const char* text;
    } cases[] = {
        {kRipMp3, 0, "Calidad teléfono: 8 kBit; 8 kHz; Mono"},
        {kRipOggVariable, 2, "Calidad CD: sig. 96 kBit; 44 kHz; Stereo"},
        {kRipWma, 3, "Calidad Alta: 96 kBit; 44 kHz; Stereo"},
        {kRipMp3Variable, 4, "Calidad fichero: sig. 256 kBit; 48 kHz; Stereo"},
        {kRipWav, 0, "calidad CD: 44 kHz; Stereo"},
        {kRipWav, 1, "Calidad archivo: 48 kHz; Stereo"},
    };
    // The rate is shown in whole kHz, so 44100 reads "44 kHz". "sig." marks the variable formats,
    // and WAV, whose kBit value is 0, shows no bit rate.
    for (const auto& c : cases)
        EXPECT_EQ(RipQualityText(c.format, c.position, RipSettingsOf(c.format, c.position, kLame)), c.text);
}

TEST_F(RipRulesTest, PatternsFillTheFilesPath)
{
    const std::string p[] = {LoadStringResource(131), LoadStringResource(133), LoadStringResource(135),
                             LoadStringResource(137)};
    const struct {
        // A reference into p, so p has to outlive the table.
        const std::string& pattern;
        const char *title, *artist, *album;
        int number;
        // A missing text takes its separator with it: without an artist the fourth pattern gives
        // "01-Song", not "01-Song-". Slashes, backslashes and control characters inside a text
        // become "_", so a text cannot add a folder, and an album of ".." is dropped whole.
        const char* path;
    } cases[] = {
        {p[0], "Song", "Band", "Disc", 3, "/d/Band/Disc/03-Song.mp3"},
        {p[1], "Song", "Band", "Disc", 3, "/d/Band/Disc-03-Song.mp3"},
        {p[2], "Song", "Band", "Disc", 3, "/d/Band-Disc/03-Song.mp3"},
        {p[3], "Song", "Band", "Disc", 12, "/d/Disc/12-Song-Band.mp3"},
        {p[0], "Song", "", "Disc", 1, "/d/Disc/01-Song.mp3"},
        {p[0], "Song", "Band", "", 1, "/d/Band/01-Song.mp3"},
        {p[3], "Song", "", "Disc", 1, "/d/Disc/01-Song.mp3"},
        {p[0], "Song", "AC/DC", "Disc", 1, "/d/AC_DC/Disc/01-Song.mp3"},
        {p[0], "x", "../../x", "..", 1, "/d/.._.._x/01-x.mp3"},
        {p[0], "a\\b\x01", "Band", "Disc", 1, "/d/Band/Disc/01-a_b_.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RipOutputPath("/d/", RipFillPattern(c.pattern, c.title, c.artist, c.album, c.number), ".mp3"),
                  c.path)
            << c.title << "|" << c.artist << "|" << c.album;
    // Unlike the four patterns above, this one has no folder part, and it fills to an empty name.
    EXPECT_EQ(RipFillPattern("Nr-Title", "Song", "Band", "Disc", 1), "");
    EXPECT_EQ(RipOutputPath("/d", "", ".mp3"), "") << "an empty name makes no file";
    // Backslashes in a filled name separate folders, so this one would climb out of /d.
    EXPECT_EQ(RipOutputPath("/d", "..\\..\\x", ".mp3"), "") << "a path outside the destination";
}

// Names longer than a file system takes are shortened at a character
// boundary: the file keeps its extension, its "(n)" and room for the
// "(1000)" of a name already taken on disk.
TEST_F(RipRulesTest, LongNamesFitTheFileSystem)
{
    std::string umlauts;
    for (int i = 0; i < 200; ++i)
        umlauts += "\xC3\xB6"; // 400 bytes of "ö"
    const std::string pattern = LoadStringResource(131);
    const struct {
        std::string name;
        // The limit is 255 bytes less 6 for "(1000)", so 249. "01-" and ".mp3" take 7, leaving 242
        // bytes or 121 whole "ö". With the extra "x" only 241 remain, an odd number, so the cut
        // falls one byte earlier and the file has 248.
        std::size_t fileBytes;
        const char* ending;
    } cases[] = {
        {RipFillPattern(pattern, umlauts, "Band", "Disc", 1), 249, "\xC3\xB6.mp3"},
        {RipFillPattern(pattern, "x" + umlauts, "Band", "Disc", 1), 248, "\xC3\xB6.mp3"},
        {RipFillPattern(pattern, umlauts, "Band", "Disc", 1) + "(12)", 249, "\xC3\xB6(12).mp3"},
        {RipFillPattern(pattern, "Song", "Band", "Disc", 1), 11, "01-Song.mp3"},
    };
    for (const auto& c : cases) {
        const std::string path = RipOutputPath("/d", c.name, ".mp3");
        // A search from position 0 only tests the prefix; the substr below relies on it.
        ASSERT_EQ(path.rfind("/d/Band/Disc/", 0), 0u) << path;
        const std::string file = path.substr(std::string("/d/Band/Disc/").size());
        EXPECT_EQ(file.size(), c.fileBytes) << file;
        EXPECT_EQ(file.substr(file.size() - std::strlen(c.ending)), c.ending);
    }
    // Folders need no room for a suffix or extension, so they may use the full 255 bytes; two-byte
    // characters bring that down to 254.
    const std::string path = RipOutputPath("/d", RipFillPattern(pattern, "Song", umlauts, umlauts + "x", 1), ".mp3");
    EXPECT_EQ(path, "/d/" + umlauts.substr(0, 254) + "/" + umlauts.substr(0, 254) + "/01-Song.mp3")
        << "a folder name is cut before a character's first byte";
}

TEST_F(RipRulesTest, NamesAreUniqueInARun)
{
    // Each call adds the name it returns, so the calls below depend on their order.
    std::vector<std::string> used;
    EXPECT_EQ(RipUniqueInRun("a", used), "a");
    EXPECT_EQ(RipUniqueInRun("a", used), "a(2)");
    EXPECT_EQ(RipUniqueInRun("a", used), "a(3)");
    EXPECT_EQ(RipUniqueInRun("A", used), "A") << "compared with case";
    EXPECT_EQ(RipUniqueInRun("", used), "");
    EXPECT_EQ(used.size(), 4u) << "an empty name is not kept";
}

TEST_F(RipRulesTest, StreamIdsAndSourcePaths)
{
    const struct {
        const char* value;
        // The id is the hexadecimal number in the last parentheses, with or without "0x" and
        // surrounding spaces. Reading stops at the first character that is no hex digit, so "0x8g"
        // gives 8; without a number in a closed pair the id is 0.
        int32_t id;
    } cases[] = {{"en (ac3 6) (0x80)", 0x80}, {"--- (0x0)", 0}, {"x (0X8a)", 0x8a}, {"x ( c0 )", 0xc0},
                 {"x", 0},                   {"x ()", 0},      {"x (0x8g)", 8},     {"x) (", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RipStreamId(c.value), c.id) << c.value;
    // True means a DVD: VIDEO_TS is added unless the path already ends in it, in whatever case.
    // Trailing slashes go for both kinds of disc.
    EXPECT_EQ(RipSegmentSourcePath("/m/Film/", true), "/m/Film/VIDEO_TS");
    EXPECT_EQ(RipSegmentSourcePath("/m/Film/video_ts//", true), "/m/Film/video_ts");
    EXPECT_EQ(RipSegmentSourcePath("/dev/sr0", true), "/dev/sr0/VIDEO_TS");
    EXPECT_EQ(RipSegmentSourcePath("/m/disc.cue", false), "/m/disc.cue") << "a CD is read from its image";
    EXPECT_EQ(RipSegmentSourcePath("/dev/sr0/", false), "/dev/sr0");
    // The label is the lower-case name of the folder that holds VIDEO_TS, and empty when there is
    // none.
    EXPECT_EQ(RipFolderLabel("/m/Film/VIDEO_TS"), "film");
    EXPECT_EQ(RipFolderLabel("VIDEO_TS"), "");
}

TEST_F(RipRulesTest, RunClockTexts)
{
    EXPECT_EQ(RipClockText(3661), "01:01:01");
    EXPECT_EQ(RipClockText(90061), "25:01:01") << "a run past a day counts on";
    const struct {
        int64_t remaining;
        int percent;
        // Until the run reaches 100 percent at least one second is shown, even when the estimate
        // is overrun; at 100 percent the text is zero whatever the estimate says.
        const char* text;
    } cases[] = {{3725, 50, "01:02:05"}, {-1, 60, "00:00:01"}, {-3700, 99, "00:00:01"}, {5, 100, "00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(RipRemainingText(c.remaining, c.percent), c.text) << c.remaining;
}

} // namespace

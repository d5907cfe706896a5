// The converter's rules without its window: which dropped files it takes,
// where a result goes, the texts of a list row and the ID3v1 tag tail.
#include "app/audio/ConvertFileEntry.h"
#include "app/audio/ConvertForm.h"
#include "app/audio/ConvertFormTables.h"
#include "app/audio/ConvertListKeys.h"
#include "medialib/DSLibSourceMediaInfo.h"
#include "platform/win/StringTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The form is registered before each test, which makes its filter text available to
// LoadStringResource; each test gets its own folder.
class ConvertRulesTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterConvertForm(); }
    void touch(const std::string& name, const std::string& bytes = "x") const
    {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
    }
    TempDir dir;
};

TEST_F(ConvertRulesTest, DroppedFilesAreTakenByTheirExtensionInTheFilterText)
{
    // The extension is looked for as text within the filter, without regard to case, so ".mp" is
    // taken as the beginning of ".mp3". In "/m/dir.d/x" the dot belongs to the folder, so the file
    // has no extension.
    const std::string filter = LoadStringResource(kConvertFilterString);
    const struct {
        const char* path;
        bool taken;
    } cases[] = {{"/m/a.mp3", true},   {"/m/A.WAV", true},   {"/m/x.mp", true},   {"/m/x.mp+", true},
                 {"/m/noextension", false}, {"/m/x.txt", false}, {"/m/x.flac", false}, {"/m/dir.d/x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(AcceptsDroppedFile(filter, c.path), c.taken) << c.path;
}

TEST_F(ConvertRulesTest, DeleteRemovesAndCtrlASelectsAll)
{
    // The second argument tells whether Ctrl is held.
    EXPECT_EQ(ConvertListKeyAction(VK_DELETE, false), ConvertListKey::RemoveSelected);
    EXPECT_EQ(ConvertListKeyAction('A', true), ConvertListKey::SelectAll);
    EXPECT_EQ(ConvertListKeyAction('A', false), ConvertListKey::None) << "a plain A does nothing";
    EXPECT_EQ(ConvertListKeyAction(VK_RETURN, true), ConvertListKey::None);
}

// The steps build on each other: each touch takes the name expected before it, which pushes the
// next result to a higher number.
TEST_F(ConvertRulesTest, AResultNeverOverwritesAnExistingFile)
{
    touch("a.mp3");
    EXPECT_EQ(ConvertDestination(dir.file("a.mp3"), "", true, kConvertMp3), dir.file("a(1).mp3"));
    touch("a(1).mp3");
    EXPECT_EQ(ConvertDestination(dir.file("a.mp3"), "", true, kConvertMp3), dir.file("a(2).mp3"));
    // The number depends on the result's name, not the source's: "a.ogg" is free, so it gets none.
    EXPECT_EQ(ConvertDestination(dir.file("a.mp3"), "", true, kConvertOgg), dir.file("a.ogg"));

    const std::string out = dir.file("out/deeper");
    EXPECT_EQ(ConvertDestination(dir.file("a.mp3"), out, false, kConvertWma), out + "/a.wma");
    EXPECT_TRUE(std::filesystem::is_directory(out)) << "the destination folder is made with its parents";
    // The source folder has an "a.mp3", but the destination folder does not, so the name stays
    // plain.
    EXPECT_EQ(ConvertDestination(dir.file("a.mp3"), out, false, kConvertMp3), out + "/a.mp3");
}

TEST_F(ConvertRulesTest, ARowDescribesTheStream)
{
    AudioStreamInfo stream{};
    stream.formatTag = 0x0055;
    stream.channels = 2;
    stream.samplesPerSec = 44100;
    // Bytes per second: 16000 * 8 / 1000 gives the 128 kBits/s below. The sample rate is shown in
    // whole kHz, so 44100 becomes 44.
    stream.avgBytesPerSec = 16000;
    stream.duration = 125.4;
    ConvertFileEntry entry;
    entry.DescribeStream(stream);
    EXPECT_EQ(entry.channels, "2 (Estéreo)");
    EXPECT_EQ(entry.sampleRate, "44 kHz");
    EXPECT_EQ(entry.bitRate, "128 kBits/s");
    EXPECT_NE(entry.type.find("MPEG"), std::string::npos) << entry.type;
    // A loose check: 125.4 seconds are 2 minutes and 5 seconds, and just the 2 is looked for.
    EXPECT_NE(entry.length.find("2"), std::string::npos) << entry.length;
    EXPECT_EQ(ChannelsText(1), "1 (Mono)");
    EXPECT_EQ(ChannelsText(6), "6");
}

TEST_F(ConvertRulesTest, TheTagTailIsTheFilesLast128Bytes)
{
    // 3 + 125 = 128 bytes, exactly one tag. Behind 300 bytes of sound it starts at offset 300 of
    // 428, so reading from any other place would miss the "TAG" mark.
    const std::string tag = "TAG" + std::string(125, 'q');
    touch("tagged.mp3", std::string(300, 'a') + tag);
    // Begins with "TAG" but has 9 bytes, so the mark alone must not make it a tag.
    touch("short.mp3", "TAG short");
    const Id3v1Tail tagged = Id3v1Tail::Read(dir.file("tagged.mp3"));
    EXPECT_TRUE(tagged.IsTag());
    EXPECT_FALSE(Id3v1Tail::Read(dir.file("short.mp3")).IsTag()) << "shorter than a tag: all zero";
    EXPECT_FALSE(Id3v1Tail::Read(dir.file("missing.mp3")).IsTag());

    touch("out.mp3", "audio");
    // The tail is added behind what the file holds, leaving "audio" in front untouched.
    ASSERT_TRUE(tagged.AppendTo(dir.file("out.mp3")));
    EXPECT_EQ(ReadWholeFile(dir.file("out.mp3")), "audio" + tag);
    EXPECT_FALSE(tagged.AppendTo(dir.file("gone/out.mp3"))) << "a file that cannot be opened is left alone";
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone/out.mp3")));
}

} // namespace

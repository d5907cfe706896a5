#include "app/disc/CopyDriveEntries.h"
#include "app/disc/CopyEngineModule.h"
#include "platform/cdcopy/XmfFile.h"
#include "CopyDrives.h"
#include "platform/discdevice/DiscFixtures.h"
#include "support/Fifo.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using discfixtures::Quote;

std::string Output(const std::string& command) { return discfixtures::Run(command).output; }

// The whole disc ripped by cd-paranoia as raw little-endian samples.
std::string Rip(const std::string& cue, const std::string& out) {
    Output("cd-paranoia -d " + Quote(cue) + " -r 1- " + Quote(out));
    return ReadWholeFile(out);
}

// The track lines of cd-info's table of contents.
std::string Toc(const std::string& cue) {
    std::string all = Output("cd-info --no-header --no-device-info --no-cddb --no-disc-mode --no-analyze --cue-file " + Quote(cue));
    size_t start = all.find("CD-ROM Track List");
    size_t end = all.find("\n\n", start);
    return start == std::string::npos ? "" : all.substr(start, end - start);
}

// The CD-Text lines cd-info reads from a cue sheet.
std::string CdText(const std::string& cue) {
    std::string all = Output("cd-info --no-header --no-device-info --no-cddb --no-disc-mode --cue-file " + Quote(cue));
    size_t start = all.find("CD-TEXT for Disc");
    return start == std::string::npos ? "" : all.substr(start, all.find("\n\n", start) - start);
}

class CopyEngineTest : public ::testing::Test {
protected:
    // The source disc's cue sheet; empty for the fixture.
    virtual std::string Source() { return ""; }
    void SetUp() override {
        source = UseCopyDrives(dir.path(), Source());
        if (source.empty() || Output("command -v cd-paranoia").empty()) GTEST_SKIP() << "no disc fixtures or cd-paranoia";
        writerDisc = dir.file("w.img");
        ASSERT_TRUE(engine.Load(MXPARSER_PATH));
        manager = engine.Call().InitDeviceManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->list.count, 2u);
        reader = manager->list.devices[0];
        writer = manager->list.devices[1];
    }
    // One procedure of the engine, as the copy form runs it; its failure count.
    int Procedure(int mode, const std::string& image) {
        CopyOperation op;
        op.mode = uint8_t(mode);
        op.source = reader;
        op.target = writer;
        std::string copy = image;
        op.imagePath = copy.c_str();
        EXPECT_EQ(engine.Call().InitOperateDialog(&op), 1);
        mode == 0 ? engine.Call().DumpingProcedure() : engine.Call().RecordingProcedure();
        engine.Call().ToggleCancelClose();
        return engine.Call().GetFailedCount();
    }

    TempDir dir;
    std::string source, writerDisc;
    CopyEngineModule engine;
    CopyDeviceManager* manager = nullptr;
    CopyDevice* reader = nullptr;
    CopyDevice* writer = nullptr;
};

TEST_F(CopyEngineTest, ACopyThroughTheImageRipsBackByteForByteWithTheSameTableOfContents) {
    const std::string image = dir.file("copy.xmd");
    ASSERT_EQ(Procedure(0, image), 0);
    // The image holds the disc's sectors as they stand, pregap included.
    EXPECT_EQ(ReadWholeFile(image), ReadWholeFile(std::filesystem::path(source).replace_extension(".bin").string()));
    XmfToc toc;
    std::string error;
    ASSERT_TRUE(XmfFile::Read(dir.file("copy.xmf"), toc, error)) << error;
    ASSERT_EQ(toc.tracks.size(), 3u);
    EXPECT_EQ(toc.tracks[1].index0, 4u * 75);
    EXPECT_EQ(toc.tracks[1].index1, 5u * 75);

    ASSERT_EQ(Procedure(1, image), 0);
    const std::string written = dir.file("w.cue");
    ASSERT_TRUE(std::filesystem::exists(written));
    std::string ripped = Rip(written, dir.file("ours.raw"));
    EXPECT_FALSE(ripped.empty());
    EXPECT_EQ(ripped, Rip(source, dir.file("theirs.raw")));
    EXPECT_EQ(Toc(written), Toc(source));
    EXPECT_NE(Toc(source), "");
    CopyImageTrack tracks[4] = {};
    EXPECT_EQ(engine.Call().GetImageInfoList(image.c_str(), tracks, 4), 3);
    EXPECT_EQ(tracks[2].number, 3u);
    // A list with room for fewer tracks gets as many as it holds, and the count.
    CopyImageTrack two[3] = {};
    EXPECT_EQ(engine.Call().GetImageInfoList(image.c_str(), two, 2), 3);
    EXPECT_EQ(two[1].number, 2u);
    EXPECT_EQ(two[2].number, 0u) << "written past the room given";
    EXPECT_TRUE(std::filesystem::exists(image));  // the image stays
}

// The fixture disc with CD-Text for the disc and each track.
class CopyEngineCdTextTest : public CopyEngineTest {
protected:
    std::string Source() override { return DiscFile("disc.cue"); }
};

TEST_F(CopyEngineCdTextTest, TheCopyCarriesTheSourcesCdText) {
    const std::string image = dir.file("copy.xmd");
    ASSERT_EQ(Procedure(0, image), 0);
    ASSERT_EQ(Procedure(1, image), 0);
    const std::string theirs = CdText(source);
    EXPECT_NE(theirs.find("TITLE: Tone Album"), std::string::npos) << theirs;
    EXPECT_NE(theirs.find("TITLE: Zweiter Ton, Größe"), std::string::npos) << theirs;
    EXPECT_EQ(CdText(dir.file("w.cue")), theirs);
}

// A disc whose length is no whole number of seconds: its last batch of
// sectors is a partial one.
class CopyEngineOddLengthTest : public CopyEngineTest {
protected:
    std::string Source() override {
        const std::string bin = dir.file("odd.bin"), cue = dir.file("odd.cue");
        Output("sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw " + Quote(bin) + " synth " +
               std::to_string((2 * 75 + 13) / 75.0) + " sine 500 vol 0.5");
        std::filesystem::resize_file(bin, 2352 * (2 * 75 + 13));
        std::ofstream(cue) << "FILE \"odd.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    INDEX 01 00:01:10\n";
        return cue;
    }
};

TEST_F(CopyEngineOddLengthTest, TheLastPartialBatchIsReadAndWritten) {
    const std::string image = dir.file("copy.xmd");
    ASSERT_EQ(Procedure(0, image), 0);
    EXPECT_EQ(ReadWholeFile(image), ReadWholeFile(dir.file("odd.bin")));
    ASSERT_EQ(Procedure(1, image), 0);
    EXPECT_EQ(ReadWholeFile(dir.file("w.bin")), ReadWholeFile(dir.file("odd.bin")));
    EXPECT_EQ(Toc(dir.file("w.cue")), Toc(source));
}

TEST_F(CopyEngineTest, AReadOrWriteThatRunsOutOfRoomFailsAndLeavesNothing) {
    discfixtures::SmallFileSystem full(256);
    if (!full.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    // The image on a full disk.
    EXPECT_EQ(Procedure(0, full.file("copy.xmd")), 1);
    EXPECT_TRUE(full.Names().empty());
    // The image to a writer whose disc lies on the full disk.
    const std::string image = dir.file("copy.xmd");
    ASSERT_EQ(Procedure(0, image), 0);
    setenv("MELODARA_IMAGE_DRIVES", ("noscan;reader:" + source + ";writer:" + full.file("w.img")).c_str(), 1);
    engine.Call().RescanDevices();
    ASSERT_EQ(manager->list.count, 2u);
    reader = manager->list.devices[0];
    writer = manager->list.devices[1];
    EXPECT_EQ(Procedure(1, image), 1);
    EXPECT_TRUE(full.Names().empty());
}

// Without a small file system to fill: the disk fills up midway through the
// image, which fails the read and leaves no part of the image or its table.
TEST_F(CopyEngineTest, AnImageReadThatFailsMidwayLeavesNoPartOfIt) {
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    {
        FileSizeLimit disk(2352 * 100);
        EXPECT_EQ(Procedure(0, out + "/copy.xmd"), 1);
    }
    for (const auto& entry : std::filesystem::directory_iterator(out))
        ADD_FAILURE() << entry.path().filename() << " was left behind";
}

TEST_F(CopyEngineTest, AnImageWithoutItsTableOfContentsIsNotWritten) {
    const std::string image = dir.file("lone.xmd");
    std::ofstream(image, std::ios::binary) << std::string(2352 * 75, '\0');
    EXPECT_EQ(Procedure(1, image), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("w.cue")));
    EXPECT_EQ(engine.Call().GetImageInfoList(image.c_str(), nullptr, 0), -1);
}

TEST_F(CopyEngineTest, EraseEmptiesTheWrittenDisc) {
    const std::string image = dir.file("copy.xmd");
    ASSERT_EQ(Procedure(0, image), 0);
    ASSERT_EQ(Procedure(1, image), 0);
    ASSERT_TRUE(std::filesystem::exists(dir.file("w.cue")));
    EXPECT_EQ(writer->EraseDisc(1, 1), 0);
    EXPECT_EQ(writer->eraseError, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("w.cue")));
    // The reader cannot be erased, and the drive says why.
    EXPECT_NE(reader->EraseDisc(1, 1), 0);
    EXPECT_NE(reader->eraseError, "");
}

TEST_F(CopyEngineTest, DeviceNamesAndCapabilitiesComeFromTheDiscDeviceLayer) {
    char name[255] = {};
    ASSERT_EQ(engine.Call().GetDeviceName(writer, 1, 1, name), 1);
    EXPECT_EQ(std::string(name), "(" + writerDisc + ") Melodara Image Writer");
    EXPECT_TRUE(writer->capsCd & 0x04);
    EXPECT_FALSE(reader->capsCd & 0x04);
    EXPECT_NE(engine.Call().SupportedWritingMode(writer) & 0x02, 0);
}

// A drive whose name is longer than the caller's buffer of 255 bytes: the
// name is cut to fit, and nothing past the buffer is written.
TEST_F(CopyEngineTest, ADeviceNameLongerThanTheCallersBufferIsCutToFit) {
    std::string folder = dir.path();
    while (folder.size() < 400) folder += "/" + std::string(60, 'n');
    std::filesystem::create_directories(folder);
    UseCopyDrives(folder, source);
    engine.Call().RescanDevices();
    ASSERT_EQ(manager->list.count, 2u);
    std::vector<char> buffer(255 + 64, '#');
    ASSERT_EQ(engine.Call().GetDeviceName(manager->list.devices[1], 1, 1, buffer.data()), 1);
    const std::string full = "(" + folder + "/w.img) Melodara Image Writer";
    EXPECT_EQ(std::string(buffer.data()), full.substr(0, 254));
    EXPECT_EQ(std::string(buffer.begin() + 255, buffer.end()), std::string(64, '#')) << "written past the buffer";
}

// A read without a window (a program with no window toolkit) maps none: the
// operate window's toolkit comes only into a process that has it already.
TEST_F(CopyEngineTest, AReadWithoutAWindowMapsNoWindowToolkit) {
    const std::string image = dir.file("headless.xmd");
    const auto read = discfixtures::Run(Quote(HEADLESS_READ_PATH) + " " + Quote(MXPARSER_PATH) + " " + Quote(image));
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "");
    EXPECT_GT(std::filesystem::file_size(image), 0u);
}

TEST(CopyEngineModuleLoad, AModuleThatLacksAFunctionIsNotUsed) {
    CopyEngineModule engine;
    EXPECT_FALSE(engine.Load("/nonexistent/mxparser.so"));
    // A module with none of the fourteen functions.
    EXPECT_FALSE(engine.Load(LACKING_MODULE_PATH));
    EXPECT_FALSE(engine.IsLoaded());
}

TEST(CopyOperationRecord, HoldsTheCopyFormsValues) {
    CopyOperation op;
    const uint8_t head[10] = {1, 0, 0, 0, 1, 1, 0, 1, 1, 0};
    EXPECT_EQ(std::memcmp(op.flags, head, 10), 0);
    EXPECT_EQ(op.flag37, 1);
    EXPECT_EQ(op.writeSpeed, 0xFFFF);
    EXPECT_EQ(op.mask56, 0x00FFFFFFu);
    for (uint32_t m : op.masks60) EXPECT_EQ(m, 0x00FF00FFu);
    EXPECT_EQ(op.value76, 5u);
    EXPECT_EQ(op.source, nullptr);
    EXPECT_EQ(op.imagePath, nullptr);
}

TEST(XmfFileFormat, RoundTripsAndRefusesDamagedTables) {
    XmfToc toc;
    toc.sectors = 750;
    toc.tracks = {{1, 0, 0, 300}, {2, 300, 375, 375}};
    XmfToc back;
    std::string error;
    toc.discText = {"Álbum", "Grupo"};
    toc.trackTexts = {{"Uno", ""}, {"Dos\nlíneas", "Otra"}};
    ASSERT_TRUE(XmfFile::Parse(XmfFile::Format(toc), back, error)) << error;
    EXPECT_EQ(back.sectors, 750u);
    ASSERT_EQ(back.tracks.size(), 2u);
    EXPECT_EQ(back.tracks[1].index0, 300u);
    EXPECT_EQ(back.discText.title, "Álbum");
    EXPECT_EQ(back.discText.performer, "Grupo");
    ASSERT_EQ(back.trackTexts.size(), 2u);
    EXPECT_EQ(back.trackTexts[0].title, "Uno");
    EXPECT_EQ(back.trackTexts[1].title, "Dos líneas");
    EXPECT_EQ(back.trackTexts[1].performer, "Otra");
    for (const char* bad : {"", "XMF 2\nsectors 1\n", "XMF 1\nsectors 10\n", "XMF 1\nsectors 10\ntrack 1 0 0 11\n",
                            "XMF 1\nsectors 10\ntrack 2 0 0 5\n", "XMF 1\nsectors 10\ntrack 1 0 0 5\ntrack 2 3 4 1\n",
                            "XMF 1\nsectors 10\ntrack 1 0 0 5\ntitle 2 Fuera\n", "XMF 1\nsectors 10\ntrack 1 0 0 5\ntitle 1\n"})
        EXPECT_FALSE(XmfFile::Parse(bad, back, error)) << bad;
    // A disc holds 99 tracks at most: a 100th is refused.
    std::string most = "XMF 1\nsectors 1000\n";
    for (int t = 1; t <= 99; ++t)
        most += "track " + std::to_string(t) + " " + std::to_string(t * 10 - 10) + " " + std::to_string(t * 10 - 10) +
                " 10\n";
    EXPECT_TRUE(XmfFile::Parse(most, back, error)) << error;
    EXPECT_EQ(back.tracks.size(), 99u);
    EXPECT_FALSE(XmfFile::Parse(most + "track 100 990 990 10\n", back, error));
    EXPECT_EQ(XmfFile::CompanionOf("/Data/Disc.XMD"), "/Data/Disc.xmf");
    EXPECT_EQ(XmfFile::CompanionOf("/data/disc"), "/data/disc.xmf");
}

TEST(XmfFileFormat, AFileTooLargeForATableIsRefusedUnread) {
    TempDir dir;
    std::string path = dir.file("big.xmf");
    {
        std::ofstream out(path, std::ios::binary);
        XmfToc toc;
        toc.sectors = 750;
        toc.tracks = {{1, 0, 0, 750}};
        out << XmfFile::Format(toc) << std::string(1 << 20, ' ');
    }
    XmfToc toc;
    std::string error;
    EXPECT_FALSE(XmfFile::Read(path, toc, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

// An image's table named by the user that is a FIFO is refused at once.
TEST(XmfFileFormat, AFifoIsRefusedAtOnce) {
    Fifo fifo("copia.xmf");
    XmfToc toc;
    std::string error;
    EXPECT_EQ(fifo.Within([&] { return XmfFile::Read(fifo.Path(), toc, error); }), false);
}

}  // namespace

#include "platform/discdevice/Dravix.h"

#include "platform/discdevice/DiscFixtures.h"
#include "platform/discdevice/DravixTestDrive.h"

#include "platform/win/UnfinishedFiles.h"
#include "support/FailingReads.h"
#include "support/ScopedEnvironment.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <thread>
#include <tuple>
#include <vector>

using namespace discfixtures;

namespace {

// A file tree of the library holding the folder's entries at its root.
class TestTree {
public:
    explicit TestTree(const std::string& folder) {
        en = Dravix_FileTree_Create(&h, et, sizeof et, &se, nullptr, nullptr, 1, 0, 0, 1);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (en == EN_SUCCESS) en = Dravix_FileTree_AddItem(h, et, sizeof et, &se, entry.path().c_str(), nullptr, DRAVIX_ITEM_FROM_PATH, nullptr);
    }
    ~TestTree() { Dravix_Close(&h); }
    DRAVIX_HANDLE h = nullptr;
    int en = -1;
    char et[1024] = {};
    uint32_t se = 0;
};

int BurnTree(TestDrive& drive, TestTree& tree) {
    return Dravix_CdvdBurnerGrabber_BurnTreeTrackAtOnce(drive.h, drive.et, 1024, &drive.se, &drive.fail, tree.h, 1, 0, 0, 1, 5);
}

// The image on the writer's disc lists and extracts the data tree.
void CheckWrittenTree(const TempDir& dir, const DataTree& data) {
    EXPECT_EQ(XorrisoPaths(dir.file("disc.iso")), AllPaths(data));
    EXPECT_EQ(JolietPaths(dir.file("disc.iso")), AllPaths(data));
    ASSERT_TRUE(ExtractIso(dir.file("disc.iso"), dir.file("out")));
    for (const auto& [rel, bytes] : data.files) EXPECT_EQ(ReadWholeFile(dir.file("out/" + rel)), bytes) << rel;
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out/empty")));
}

}  // namespace

TEST(DataWrite, TreeBurntToAStdioWriterReadsBackIdentically) {
    TempDir dir;
    DataTree data = MakeDataTree(dir.file("src"));
    UseImageDrives("writer:" + dir.file("disc.iso"));
    TestTree tree(dir.file("src"));
    ASSERT_EQ(tree.en, EN_SUCCESS) << tree.et;
    EXPECT_EQ(Dravix_FileTree_GetDepth(tree.h), 4);
    TestDrive writer(0);
    ASSERT_EQ(BurnTree(writer, tree), EN_SUCCESS) << writer.et;
    CheckWrittenTree(dir, data);

    auto progress = writer.Progress(DRAVIX_EVENT_WRITE_PROGRESS);
    ASSERT_FALSE(progress.empty());
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_LE(progress[i].done, progress[i].total);
        if (i) {
            EXPECT_GE(progress[i].done, progress[i - 1].done);
        }
    }
    EXPECT_EQ(progress.back().done, progress.back().total);

    DRAVIX_DISC_INFO info = writer.DiscInfo();
    EXPECT_EQ(info.status, DRAVIX_DISC_COMPLETE);
    EXPECT_EQ(info.erasable, 1);
    // A written disc takes no second write until it is erased.
    EXPECT_EQ(BurnTree(writer, tree), EN_INVALID_STATE);
}

TEST(DataWrite, ATreeLaidOutBeforeItIsBurntKeepsItsFileContents) {
    TempDir dir;
    DataTree data = MakeDataTree(dir.file("src"));
    UseImageDrives("writer:" + dir.file("disc.iso"));
    TestTree tree(dir.file("src"));
    ASSERT_EQ(Dravix_FileTree_BuildImage(tree.h, tree.et, 1024, &tree.se, 0, 4, 1, "VOL", "app", "app"), EN_SUCCESS) << tree.et;
    TestDrive writer(0);
    ASSERT_EQ(BurnTree(writer, tree), EN_SUCCESS) << writer.et;
    CheckWrittenTree(dir, data);
    // The read stream starts again after the write.
    char sector[2048];
    EXPECT_EQ(Dravix_FileTree_ReadImageData(tree.h, tree.et, 1024, &tree.se, 2048, sector), EN_INVALID_STATE);
    ASSERT_EQ(Dravix_FileTree_ResetImageRead(tree.h, tree.et, 1024, &tree.se), EN_SUCCESS) << tree.et;
    EXPECT_EQ(Dravix_FileTree_ReadImageData(tree.h, tree.et, 1024, &tree.se, 2048, sector), EN_SUCCESS) << tree.et;
}

// The library reads a file's content in pieces of 256 KB and the image in
// chunks of a megabyte: files of sizes around those and around a 2 KB block
// come back whole, byte for byte; a file that grew after the tree was made
// is burnt at the size it had then (cut, as libisofs does); and a file's
// hard link is written once.
TEST(DataWrite, FilesReadInPiecesBurnWholeAtTheSizeTheTreeRecorded) {
    TempDir dir;
    auto bytes = [](size_t size, unsigned seed) {
        std::string b(size, '\0');
        for (size_t i = 0; i < size; ++i) b[i] = char((i * 131u + seed * 7u + i / 2048u) % 251u);
        return b;
    };
    const size_t piece = 256 << 10, chunk = 1 << 20;
    const std::vector<size_t> sizes = {1, 2047, 2048, 2049, piece - 1, piece, piece + 1, 3 * piece + 777, chunk + 3 * 2048 + 5};
    std::map<std::string, std::string> expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string rel = "sizes/f" + std::to_string(i) + ".bin";
        expected[rel] = bytes(sizes[i], unsigned(i));
        WriteFile(dir.file("src/" + rel), expected[rel]);
    }
    const std::string linked = bytes(3 << 20, 99);
    WriteFile(dir.file("src/linked/one.bin"), linked);
    std::filesystem::create_hard_link(dir.file("src/linked/one.bin"), dir.file("src/linked/two.bin"));
    expected["linked/one.bin"] = expected["linked/two.bin"] = linked;
    const std::string grows = bytes(piece + 5000, 51);
    WriteFile(dir.file("src/changed/grows.bin"), grows);

    UseImageDrives("writer:" + dir.file("disc.iso"));
    TestTree tree(dir.file("src"));
    ASSERT_EQ(tree.en, EN_SUCCESS) << tree.et;
    const std::string grown = grows + bytes(2 * piece, 52);
    WriteFile(dir.file("src/changed/grows.bin"), grown);
    expected["changed/grows.bin"] = grown.substr(0, grows.size());

    TestDrive writer(0);
    ASSERT_EQ(BurnTree(writer, tree), EN_SUCCESS) << writer.et;
    ASSERT_TRUE(ExtractIso(dir.file("disc.iso"), dir.file("out")));
    for (const auto& [rel, content] : expected) {
        const std::string back = ReadWholeFile(dir.file("out/" + rel));
        EXPECT_EQ(back.size(), content.size()) << rel;
        EXPECT_TRUE(back == content) << rel << " differs from what the burn read";
    }
    // Once: the files' bytes and less than a megabyte of layout, where a
    // second copy would add 3 MB.
    uint64_t once = linked.size() + grows.size();
    for (size_t size : sizes) once += size;
    EXPECT_LT(std::filesystem::file_size(dir.file("disc.iso")), once + (1u << 20)) << "the hard link was written twice";
}

// The burn failed on the file, naming it; the writer's disc is blank as it
// was, and nothing of the run stays beside it.
void ExpectFailedOn(TestDrive& writer, int en, const std::string& folder, const std::string& file) {
    EXPECT_EQ(en, EN_INVALID_INPUT_PARAMETER) << writer.et;
    EXPECT_EQ(std::string(writer.et).rfind(file + ": ", 0), 0u) << writer.et;
    EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_BLANK);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "src") << entry.path() << " stayed";
}

// A file of the tree that no longer holds what the tree measured when it was
// added (it shrank, down to nothing, or went) fails the burn: libisofs
// would fill its missing bytes with zeros.
TEST(DataWrite, AFileThatShrankOrWentFailsTheBurnNamingIt) {
    const std::pair<const char*, void (*)(const std::string&)> changes[] = {
        {"shrinks", [](const std::string& file) { std::filesystem::resize_file(file, 3000); }},
        {"is emptied", [](const std::string& file) { std::filesystem::resize_file(file, 0); }},
        {"goes", [](const std::string& file) { std::filesystem::remove(file); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        TempDir dir;
        WriteFile(dir.file("src/kept.txt"), "kept\n");
        const std::string file = dir.file("src/changed.bin");
        WriteFile(file, std::string((256 << 10) + 5000, 'x'));
        UseImageDrives("writer:" + dir.file("disc.iso"));
        TestTree tree(dir.file("src"));
        ASSERT_EQ(tree.en, EN_SUCCESS) << tree.et;
        change(file);
        TestDrive writer(0);
        ExpectFailedOn(writer, BurnTree(writer, tree), dir.path(), file);
    }
}

// A file that shrinks while the image is read: the read that reaches its
// cut fails, naming the file. The file is large enough that libisofs's
// writer is still inside it when it is cut.
TEST(DataWrite, AFileThatShrinksWhileTheImageIsReadFailsTheRead) {
    TempDir dir;
    const std::string file = dir.file("src/big.bin");
    WriteFile(file, std::string(16 << 20, 'x'));
    TestTree tree(dir.file("src"));
    ASSERT_EQ(Dravix_FileTree_BuildImage(tree.h, tree.et, 1024, &tree.se, 0, 3, 1, "VOL", "app", "prep"), EN_SUCCESS)
        << tree.et;
    std::string part(4 << 20, '\0');
    ASSERT_EQ(Dravix_FileTree_ReadImageData(tree.h, tree.et, 1024, &tree.se, uint32_t(part.size()), part.data()),
              EN_SUCCESS) << tree.et;
    std::filesystem::resize_file(file, 8 << 20);
    int en = EN_SUCCESS;
    while (en == EN_SUCCESS)
        en = Dravix_FileTree_ReadImageData(tree.h, tree.et, 1024, &tree.se, uint32_t(part.size()), part.data());
    EXPECT_EQ(en, EN_INVALID_INPUT_PARAMETER) << tree.et;
    EXPECT_EQ(std::string(tree.et).rfind(file + ": ", 0), 0u) << tree.et;
}

// A file whose read fails part-way (EIO after its first 300,000 bytes, as
// on a damaged disk) fails the burn, naming the file.
TEST(DataWrite, AFileThatFailsToReadPartWayFailsTheBurnNamingIt) {
    std::string folder;
    if (!WithReadsFailingAfter("300000", folder)) return;
    WriteFile(folder + "/src/kept.txt", "kept\n");
    WriteFile(folder + "/src/damaged.bin", std::string(1 << 20, 'x'));
    UseImageDrives("writer:" + folder + "/disc.iso");
    TestTree tree(folder + "/src");
    ASSERT_EQ(tree.en, EN_SUCCESS) << tree.et;
    TestDrive writer(0);
    ExpectFailedOn(writer, BurnTree(writer, tree), folder, folder + "/src/damaged.bin");
}

TEST(DataWrite, EraseBlanksAndEjectRemovesTheDisc) {
    TempDir dir;
    MakeDataTree(dir.file("src"));
    UseImageDrives("writer:" + dir.file("disc.iso") + ";reader:" + dir.file("disc.iso"));
    TestTree tree(dir.file("src"));
    {
        TestDrive writer(0);
        ASSERT_EQ(BurnTree(writer, tree), EN_SUCCESS) << writer.et;
        ASSERT_EQ(Dravix_CdvdBurnerGrabber_Erase(writer.h, writer.et, 1024, &writer.se, &writer.fail, 1), EN_SUCCESS);
        EXPECT_EQ(std::filesystem::file_size(dir.file("disc.iso")), 0u);
        EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_BLANK);
        DRAVIX_TRACK_INFO next{};
        EXPECT_EQ(Dravix_CdvdBurnerGrabber_GetTrackInfo(writer.h, writer.et, 1024, &writer.se, &writer.fail, 255, &next), EN_SUCCESS);
        EXPECT_EQ(next.startAddress, 0u);

        ASSERT_EQ(Dravix_CdvdBurnerGrabber_Eject(writer.h, writer.et, 1024, &writer.se, &writer.fail), EN_SUCCESS);
        EXPECT_EQ(writer.TestUnitReady(), EN_NOT_FOUND);
        EXPECT_EQ(BurnTree(writer, tree), EN_NOT_FOUND);
        TestDrive query(0, DRAVIX_OPEN_QUERY);  // a query leaves the tray open
        EXPECT_EQ(query.TestUnitReady(), EN_NOT_FOUND);
    }
    TestDrive again(0);  // opening for use closes the tray
    EXPECT_EQ(again.TestUnitReady(), EN_SUCCESS);
    // A reader cannot write or erase.
    TestDrive reader(1);
    EXPECT_EQ(Dravix_CdvdBurnerGrabber_Erase(reader.h, reader.et, 1024, &reader.se, &reader.fail, 1), EN_SCSI_DEVICE_INVALID_TYPE);
    EXPECT_STRNE(reader.et, "");
}

TEST(DataWrite, AbortStopsARunningWriteAndLeavesABlankDisc) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("src"));
    WriteFile(dir.file("src/big.bin"), "");
    std::filesystem::resize_file(dir.file("src/big.bin"), 4ull << 30);  // sparse: quick to read, long to write
    UseImageDrives("writer:" + dir.file("disc.iso"));
    TestTree tree(dir.file("src"));
    TestDrive writer(0);
    bool writing = false;
    std::thread aborter([&] {
        writing = WaitUntil([&] { return !writer.Progress(DRAVIX_EVENT_WRITE_PROGRESS).empty(); });
        Dravix_CdvdBurnerGrabber_Abort(writer.h);
    });
    int en = BurnTree(writer, tree);
    aborter.join();
    ASSERT_TRUE(writing) << "no write progress before the abort";
    EXPECT_EQ(en, EN_USER_EXCEPTION) << writer.et;
    // Four gigabytes take far longer than the abort's way to the writer.
    const auto progress = writer.Progress(DRAVIX_EVENT_WRITE_PROGRESS);
    EXPECT_LT(progress.back().done, progress.back().total / 2) << "the write went on after the abort";
    EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_BLANK);
}

// A data burn killed midway (SIGKILL, in a process of its own), and then a
// disc image of the user's copied onto the image's path: the next start's
// clean-up leaves it as it is, and the run's own file beside it goes.
TEST(DataWrite, AKilledBurnLeavesWhatTheUserPutsAtTheImageAfterIt) {
    if (const char* folder = std::getenv("MELODARA_KILLED_BURN")) {  // the run that is killed
        UseImageDrives("writer:" + std::string(folder) + "/disc.iso");
        TestTree tree(std::string(folder) + "/src");
        TestDrive writer(0);
        BurnTree(writer, tree);
        return;
    }
    TempDir dir;
    ScopedEnvironment state("XDG_STATE_HOME", dir.file("state"));
    std::filesystem::create_directories(dir.file("src"));
    WriteFile(dir.file("src/big.bin"), "");
    std::filesystem::resize_file(dir.file("src/big.bin"), 4ull << 30);  // sparse: quick to read, long to write
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const pid_t run = ::fork();
    if (run == 0) {
        ::setenv("MELODARA_KILLED_BURN", dir.path().c_str(), 1);
        ::execl(self.c_str(), self.c_str(), "--gtest_filter=DataWrite.AKilledBurnLeavesWhatTheUserPutsAtTheImageAfterIt",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string notes = dir.file("state/melodara/unfinished");
    const bool writing = WaitUntil([&] {
        std::error_code ec;
        return std::filesystem::exists(notes, ec) && !std::filesystem::is_empty(notes, ec);
    });
    ::usleep(300000);
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    ASSERT_TRUE(writing) << "the burn noted nothing";
    WriteFile(dir.file("disc.iso"), "an image of the user's");
    CUnfinishedFile::RemoveLeftovers();
    EXPECT_EQ(ReadWholeFile(dir.file("disc.iso")), "an image of the user's");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path() << " stayed";
}

TEST(FileTree, WalksItsItemsAndStreamsTheImage) {
    TempDir dir;
    MakeDataTree(dir.file("src"));
    TestTree tree(dir.file("src/a"));
    ASSERT_EQ(tree.en, EN_SUCCESS);
    uint32_t root = Dravix_FileTree_GetRoot(tree.h);
    ASSERT_NE(root, 0u);
    std::set<std::string> names;
    for (uint32_t item = Dravix_FileTree_GetFirstItem(tree.h, root); item; item = Dravix_FileTree_GetNextItem(tree.h, root, item)) {
        char path[260], name[260], kind[260];
        Dravix_FileTree_GetItemInfo(tree.h, item, path, name, kind);
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"b", "c", "deep.txt", "noise.bin", std::string(90, 'l') + "-long.txt"}));

    ASSERT_EQ(Dravix_FileTree_BuildImage(tree.h, tree.et, 1024, &tree.se, 0, 3, 1, "VOL", "app", "prep"), EN_SUCCESS) << tree.et;
    uint32_t high = 0;
    uint64_t size = Dravix_FileTree_GetImageSize(tree.h, &high);
    ASSERT_GT(size, 0u);
    std::string image(size, '\0');
    ASSERT_EQ(Dravix_FileTree_ReadImageData(tree.h, tree.et, 1024, &tree.se, uint32_t(size), image.data()), EN_SUCCESS);
    char extra;
    EXPECT_EQ(Dravix_FileTree_ReadImageData(tree.h, tree.et, 1024, &tree.se, 1, &extra), EN_RANGE);
    WriteFile(dir.file("x.iso"), image);
    EXPECT_TRUE(XorrisoPaths(dir.file("x.iso")).count("b/c/deep.txt"));
    // After a rewind the stream starts again at byte 0.
    ASSERT_EQ(Dravix_FileTree_ResetImageRead(tree.h, tree.et, 1024, &tree.se), EN_SUCCESS);
    std::string head(4096, '\0');
    ASSERT_EQ(Dravix_FileTree_ReadImageData(tree.h, tree.et, 1024, &tree.se, 4096, head.data()), EN_SUCCESS);
    EXPECT_EQ(head, image.substr(0, 4096));
}

// The volume name as isoinfo and blkid read it back from the image: the
// primary descriptor's in ISO 9660's characters, accented letters by their
// base letter, and the Joliet descriptor's whole. A longer name is cut only
// where each descriptor ends: 32 characters in the primary one, 16 in
// Joliet's (blkid then goes on with the primary one's 17th to 32nd).
TEST(FileTree, TheVolumeNameIsSpeltForIso9660AndKeptWholeForJoliet) {
    TempDir dir;
    MakeDataTree(dir.file("src"));
    const std::tuple<const char*, const char*, const char*> table[] = {
        {"copia 2026", "COPIA_2026", "copia 2026"},
        {"Música 2026", "MUSICA_2026", "Música 2026"},
        {"Straße Æon", "STRASSE_AEON", "Straße Æon"},
        {"Łódź-Ñu", "LODZ_NU", "Łódź-Ñu"},
        {"日本", "__", "日本"},
        {"Grabaciones de la orquesta en directo 2026", "GRABACIONES_DE_LA_ORQUESTA_EN_DI", "Grabaciones de lA_ORQUESTA_EN_DI"},
    };
    for (const auto& [name, iso, label] : table) {
        SCOPED_TRACE(name);
        TestTree tree(dir.file("src/a"));
        ASSERT_EQ(tree.en, EN_SUCCESS);
        ASSERT_EQ(Dravix_FileTree_BuildImage(tree.h, tree.et, 1024, &tree.se, 0, 3, 1, name, "app", "prep"), EN_SUCCESS)
            << tree.et;
        uint32_t high = 0;
        std::string image(Dravix_FileTree_GetImageSize(tree.h, &high), '\0');
        ASSERT_EQ(Dravix_FileTree_ReadImageData(tree.h, tree.et, 1024, &tree.se, uint32_t(image.size()), image.data()),
                  EN_SUCCESS);
        WriteFile(dir.file("v.iso"), image);
        EXPECT_NE(discfixtures::Run("isoinfo -d -i " + Quote(dir.file("v.iso"))).output.find(std::string("Volume id: ") + iso + "\n"),
                  std::string::npos);
        // isoinfo shows the primary descriptor's name only; blkid reads Joliet's.
        EXPECT_EQ(discfixtures::Run("blkid -p -o value -s LABEL " + Quote(dir.file("v.iso"))).output,
                  std::string(label) + "\n");
        EXPECT_TRUE(XorrisoPaths(dir.file("v.iso")).count("b/c/deep.txt")) << "the tree is read as before";
    }
}

TEST(FileTree, ARelativeSourcePathIsTakenFromTheCurrentFolder) {
    TempDir dir;
    MakeDataTree(dir.file("src"));
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.file("src"));
    DRAVIX_HANDLE h = nullptr;
    char et[1024] = {};
    uint32_t se = 0;
    ASSERT_EQ(Dravix_FileTree_Create(&h, et, 1024, &se, nullptr, nullptr, 1, 0, 0, 1), EN_SUCCESS);
    int en = Dravix_FileTree_AddItem(h, et, 1024, &se, "a/b/", nullptr, DRAVIX_ITEM_FROM_PATH, nullptr);
    std::filesystem::current_path(before);
    ASSERT_EQ(en, EN_SUCCESS) << et;
    uint32_t item = Dravix_FileTree_GetFirstItem(h, Dravix_FileTree_GetRoot(h));
    char path[260], name[260], kind[260];
    Dravix_FileTree_GetItemInfo(h, item, path, name, kind);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(std::string(path), dir.file("src/a/b"));
    Dravix_Close(&h);
}

TEST(FileTree, RefusesBadItems) {
    TempDir dir;
    DRAVIX_HANDLE h = nullptr;
    char et[1024];
    uint32_t se;
    ASSERT_EQ(Dravix_FileTree_Create(&h, et, 1024, &se, nullptr, nullptr, 1, 0, 0, 1), EN_SUCCESS);
    EXPECT_EQ(Dravix_FileTree_GetRoot(h), 0u);
    EXPECT_EQ(Dravix_FileTree_AddItem(h, et, 1024, &se, dir.file("missing").c_str(), nullptr, DRAVIX_ITEM_FROM_PATH, nullptr), EN_SYSTEM_CALL_FAILED);
    EXPECT_NE(se, 0u);
    ASSERT_EQ(Dravix_FileTree_AddItem(h, et, 1024, &se, nullptr, "dup", DRAVIX_ITEM_FOLDER, nullptr), EN_SUCCESS);
    EXPECT_EQ(Dravix_FileTree_AddItem(h, et, 1024, &se, nullptr, "dup", DRAVIX_ITEM_FOLDER, nullptr), EN_INVALID_INPUT_PARAMETER);
    uint32_t notFolder = 99;
    EXPECT_EQ(Dravix_FileTree_AddItem(h, et, 1024, &se, nullptr, "x", DRAVIX_ITEM_FOLDER, &notFolder), EN_NOT_FOUND);
    EXPECT_EQ(Dravix_FileTree_ReadImageData(h, et, 1024, &se, 1, et), EN_INVALID_STATE);
    Dravix_Close(&h);
    EXPECT_EQ(h, nullptr);
}

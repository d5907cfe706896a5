// What the browse dialog lists of a folder and what its lower list shows
// of a collected path, over a fixture tree.
#include "vrx/controls/VrxBrowsedFile.h"
#include "vrx/controls/VrxShellFolder.h"
#include "vrx/VRXFileTool.h"
#include "platform/ui/ContentType.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Tree {
    Tree()
    {
        write("A.MP3", 3000);
        write("b.wav", 1024);
        write("readme", 10);
        write("x.mp", 5);
        write(".hidden.mp3", 5);
        std::filesystem::create_directories(dir.file("sub/deeper"));
        std::filesystem::create_directories(dir.file("music.mp3"));
        write("sub/one.wav", 2048);
        write("sub/two.txt", 2048);
        write("sub/deeper/big.wav", 100000);
    }
    void write(const std::string& name, std::size_t bytes) const
    {
        std::ofstream(dir.file(name), std::ios::binary) << std::string(bytes, 'x');
    }
    TempDir dir;
};

std::vector<CVrxShellItem> items(std::initializer_list<std::pair<const char*, bool>> list)
{
    std::vector<CVrxShellItem> out;
    for (auto [name, folder] : list)
        out.push_back(CVrxShellItem{name, folder});
    return out;
}

} // namespace

TEST(ShellFolder, ListsByItemTypesAndWholeExtensions)
{
    Tree t;
    CVrxExtensionFilter audio(".wav.mp3"), every("");
    EXPECT_EQ(ListShellFolder(t.dir.path(), SHCONTF_NONFOLDERS, audio), items({{"A.MP3", false}, {"b.wav", false}}));
    EXPECT_EQ(ListShellFolder(t.dir.path(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, audio),
              items({{"A.MP3", false}, {"b.wav", false}, {"music.mp3", true}}));
    EXPECT_EQ(ListShellFolder(t.dir.path(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, every),
              items({{"A.MP3", false}, {"b.wav", false}, {"music.mp3", true}, {"readme", false}, {"sub", true},
                     {"x.mp", false}}));
    EXPECT_TRUE(ListShellFolder(t.dir.file("gone"), SHCONTF_NONFOLDERS, every).empty());
}

// A folder's row shows its path at once and its size (the files directly
// in it, as the dialog's measure walks them) only once measured.
TEST(BrowsedFile, FolderRowShowsItsPathAndItsSizeOnlyOnceMeasured)
{
    Tree t;
    CVrxBrowsedFile folder = CVrxBrowsedFile::FromPath(t.dir.file("sub"));
    EXPECT_TRUE(folder.isFolder);
    EXPECT_FALSE(folder.sizeKnown);
    EXPECT_EQ(folder.NameText(), "*.*");
    EXPECT_EQ(folder.FolderText(), t.dir.file("sub"));
    EXPECT_EQ(folder.TimeText(), "");
    EXPECT_EQ(folder.SizeText(), "");
    EXPECT_EQ(CVRXFileTool::GetFolderSize(t.dir.file("sub"), FALSE), 4096u);

    CVrxBrowsedFile file = CVrxBrowsedFile::FromPath(t.dir.file("A.MP3"));
    EXPECT_FALSE(file.isFolder);
    EXPECT_EQ(file.size, 3000u);
    EXPECT_EQ(file.NameText(), "A.MP3");
    EXPECT_EQ(file.FolderText(), t.dir.path());
    EXPECT_FALSE(file.TimeText().empty());

    CVrxBrowsedFile gone = CVrxBrowsedFile::FromPath(t.dir.file("gone.wav"));
    EXPECT_EQ(gone.size, 0u);
    EXPECT_EQ(gone.TimeText(), "");
}

// Anyone may leave a FIFO in a shared folder: its row is made from its
// status, so no read waits for a writer that never comes.
TEST(BrowsedFile, AFifoRowIsMadeWithoutOpeningIt)
{
    Tree t;
    const std::string fifo = t.dir.file("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ListShellFolder(t.dir.path(), SHCONTF_NONFOLDERS, CVrxExtensionFilter(".wav")),
              items({{"b.wav", false}, {"pipe.wav", false}}));
    auto row = std::async(std::launch::async, [&] {
        CVrxBrowsedFile file = CVrxBrowsedFile::FromPath(fifo);
        return std::make_pair(file, ui::ContentTypeOf(fifo, file.isFolder));
    });
    if (row.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A writer lets the blocked open go on, so the test can end.
        int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        FAIL() << "reading the FIFO's row waited for a writer";
    }
    auto [file, type] = row.get();
    EXPECT_FALSE(file.isFolder);
    EXPECT_EQ(file.size, 0u);
    EXPECT_FALSE(file.TimeText().empty());
    EXPECT_EQ(type, "inode/fifo");
}

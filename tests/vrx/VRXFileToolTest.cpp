/*
 * Checks the path, folder, naming, size, text and special-folder helpers of CVRXFileTool, and the
 * free functions beside it, against a real file system. Nearly every test makes its own TempDir,
 * fills it through Touch and compares results with paths built from that folder, so nothing
 * depends on the machine's own files. Many checks run from tables of input and expected output,
 * while others build on the files left by the steps before them, so their order matters. The
 * locale and folder lookups are steered through environment variables, which belong to the whole
 * process.
 */
#include "vrx/VRXFileTool.h"

#include "support/Fifo.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates the file or empties an existing one. The stream is a temporary, so it is flushed and
// closed when the statement ends and the next check sees the full content. Parent folders are not
// made, and a failed open goes unreported.
void Touch(const std::string& path, const std::string& content = "")
{
    std::ofstream(path, std::ios::binary) << content;
}

// The mask picks a span of the path, not separate pieces: 9 joins 1 and 8 and still returns the
// name lying between them, "/m/song.mp3", and 6 runs from the folder to the name without its
// extension.
TEST(VRXFileToolPaths, PathPartsByMask)
{
    // This folder has to exist on disk, because its name looks like a file with an extension.
    // Being a real folder, it counts wholly as the folder part: mask 3 returns it with a "/" added
    // and mask 12 finds no file name.
    TempDir dir;
    ::mkdir(dir.file("music.d").c_str(), 0700);
    struct Case {
        std::string path;
        // 3 covers the folder with its closing "/", 4 the name without extension, 8 the extension
        // with its dot. 0 and 16 select nothing.
        int mask;
        std::string expected;
    } cases[] = {
        {"/m/song.mp3", 12, "song.mp3"},
        {"/m/song.mp3", 3, "/m/"},
        {"/m/song.mp3", 16, ""},
        {"/m/song.mp3", 0, ""},
        {"/m/song.mp3", 4, "song"},
        {"/m/song.mp3", 8, ".mp3"},
        {"/m/song.mp3", 9, "/m/song.mp3"},
        {"/m/song.mp3", 6, "/m/song"},
        {"/m/song", 12, "song"},             // no extension
        {"/a.b/song", 8, ""},                // dot in a folder name only
        {"/a.b/song.tar.gz", 4, "song.tar"}, // last dot starts the extension
        {"/m/", 12, ""},                     // trailing "/"
        {"song.mp3", 3, ""},                 // no folder
        {dir.file("music.d"), 3, dir.file("music.d") + "/"}, // existing folder
        {dir.file("music.d"), 12, ""},
        {"", 15, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVRXFileTool::GetPathParts(c.path, c.mask), c.expected) << c.path << " mask " << c.mask;
    // The free helpers give the same parts as masks 3 and 12.
    EXPECT_EQ(GetFolderOfPath("/x/y.z"), "/x/");
    EXPECT_EQ(GetFileNameOfPath("/x/y.z"), "y.z");
}

TEST(VRXFileToolPaths, InPlaceEdits)
{
    using Edit = BOOL (*)(std::string&);
    // Both the result and the string are compared, so a FALSE case also proves that the path was
    // left as it was.
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        BOOL result;
    };
    // Edit is a plain function pointer, so the lambdas passed in must capture nothing; they fix
    // the second argument of the edits that take one. Each case works on its own copy, p.
    auto run = [](Edit edit, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            std::string p = c.in;
            EXPECT_EQ(edit(p), c.result) << c.name << " " << c.in;
            EXPECT_EQ(p, c.out) << c.name << " " << c.in;
        }
    };
    run([](std::string& p) { return CVRXFileTool::Append(p, "b.txt"); },
        {{"Append", "/a", "/a/b.txt", TRUE}, {"Append", "/a/", "/a/b.txt", TRUE}});
    // A separator on both sides still leaves one: "/a/" and "/b" give "/a/b".
    run([](std::string& p) { return CVRXFileTool::Append(p, "/b"); }, {{"Append", "/a/", "/a/b", TRUE}});
    // An extension already there wins over the new one, and the dot in the folder "a.b" does not
    // count as one.
    run([](std::string& p) { return CVRXFileTool::AddExtension(p, ".log"); },
        {{"AddExtension", "/a/x", "/a/x.log", TRUE},
         {"AddExtension", "/a/x.txt", "/a/x.txt", TRUE},
         {"AddExtension", "/a.b/x", "/a.b/x.log", TRUE}});
    // The new extension is given without a dot, which the call adds; a name without an extension
    // gains one.
    run([](std::string& p) { return CVRXFileTool::RenameExtension(p, "pls"); },
        {{"RenameExtension", "/a/x.m3u", "/a/x.pls", TRUE}, {"RenameExtension", "/a.b/x", "/a.b/x.pls", TRUE}});
    // A trailing "/" is all that goes from "/a/b/". The root cannot be shortened, so it returns
    // FALSE.
    run(CVRXFileTool::RemoveFileSpec, {{"RemoveFileSpec", "/a/b/c.txt", "/a/b", TRUE},
                                       {"RemoveFileSpec", "/a/b/", "/a/b", TRUE},
                                       {"RemoveFileSpec", "/a", "/", TRUE},
                                       {"RemoveFileSpec", "/", "/", FALSE}});
    run(CVRXFileTool::StripToRoot, {{"StripToRoot", "/a/b", "/", TRUE}, {"StripToRoot", "a/b", "a/b", FALSE}});
    // "/old/" has no file name to carry over, so it fails and stays unchanged.
    run([](std::string& p) { return CVRXFileTool::ChangeFolder(p, "/new"); },
        {{"ChangeFolder", "/old/f.mp3", "/new/f.mp3", TRUE}, {"ChangeFolder", "/old/", "/old/", FALSE}});

    // Only the last extension goes, and a dot in a folder name is no extension.
    std::string p = "/a.b/c.tar.gz";
    CVRXFileTool::RemoveExtension(p);
    EXPECT_EQ(p, "/a.b/c.tar");
    p = "/a.b/c";
    CVRXFileTool::RemoveExtension(p);
    EXPECT_EQ(p, "/a.b/c");
    CVRXFileTool::AddBackslash(p);
    // The second call must change nothing: one "/" at the end is enough.
    CVRXFileTool::AddBackslash(p);
    EXPECT_EQ(p, "/a.b/c/");
}

// Twelve nested names of 40 characters add 492 characters to the temporary path, past the 260 of a
// classic Windows path buffer, while each name stays within the usual 255 byte limit for one
// component.
TEST(VRXFileToolPaths, LongPathsAreNotCut)
{
    TempDir dir;
    std::string deep = dir.path();
    for (int i = 0; i < 12; ++i)
        deep += "/" + std::string(40, static_cast<char>('a' + i));
    ASSERT_GT(deep.size(), 300u);
    EXPECT_TRUE(CVRXFileTool::CreateFolder(deep));
    std::string file = deep + "/song.mp3";
    Touch(file, "abc");
    EXPECT_EQ(GetFolderOfPath(file), deep + "/");
    EXPECT_EQ(CVRXFileTool::GetFileSize(file), 3u);
    EXPECT_EQ(CVRXFileTool::GetLongPath(file), file);
}

TEST(VRXFileToolFolders, CreateAndRemoveNestedTrees)
{
    TempDir dir;
    std::string c = dir.file("a/b/c/");
    EXPECT_TRUE(CVRXFileTool::CreateFolder(c));
    EXPECT_TRUE(IsDirectory(dir.file("a/b/c")));
    EXPECT_TRUE(CVRXFileTool::CreateFolder(c)); // already there
    Touch(dir.file("a/b/c/x.txt"), "12345");
    Touch(dir.file("a/b/y"), "1");
    Touch(dir.file("a/top.mp3"), "12");
    // Without subfolders only top.mp3 counts, 2 bytes; with them it is 5 + 1 + 2 = 8.
    EXPECT_EQ(CVRXFileTool::GetFolderSize(dir.file("a"), FALSE), 2u);
    EXPECT_EQ(CVRXFileTool::GetFolderSize(dir.file("a"), TRUE), 8u);
    // A doubled separator in the path must not change the sum.
    EXPECT_EQ(CVRXFileTool::GetFolderSize(dir.path() + "//a", TRUE), 8u);
    // A stop requested ends the walk: nothing more is counted.
    std::stop_source stopped;
    // The stop is requested before the call, so the expected 0 does not depend on timing.
    stopped.request_stop();
    EXPECT_EQ(CVRXFileTool::GetFolderSize(dir.file("a"), TRUE, stopped.get_token()), 0u);

    // A file in the way: the folder cannot be made.
    Touch(dir.file("blocker"));
    // A plain file cannot be a parent folder. CreateFolder reports this as FALSE, CreateFolderPath
    // as 0.
    EXPECT_FALSE(CVRXFileTool::CreateFolder(dir.file("blocker/sub")));
    EXPECT_EQ(CreateFolderPath(dir.file("blocker/sub")), 0);
    EXPECT_EQ(CreateFolderPath(dir.file("p/q/r")), 1);
    // A relative path is made in the current directory, outside the TempDir, so it is removed by
    // hand below; the process id keeps parallel runs apart.
    EXPECT_EQ(CreateFolderPath("nofolder-separator-" + std::to_string(::getpid()) + "-x/"), 1);
    ::rmdir(("nofolder-separator-" + std::to_string(::getpid()) + "-x").c_str());

    // Wildcards keep their Windows meaning; a matching folder goes with its tree.
    EXPECT_FALSE(CVRXFileTool::Remove(dir.file("a/*.wav")));
    // A pattern that matches nothing counts as a failure, as the .wav case above shows; this one
    // has top.mp3 to delete.
    EXPECT_TRUE(CVRXFileTool::Remove(dir.file("a/*.mp3")));
    EXPECT_FALSE(PathExists(dir.file("a/top.mp3")));
    EXPECT_TRUE(CVRXFileTool::Remove(dir.file("a/*.*"))); // "b" has no dot and still matches
    EXPECT_FALSE(PathExists(dir.file("a/b")));
    EXPECT_TRUE(IsDirectory(dir.file("a")));
    EXPECT_TRUE(CVRXFileTool::Remove(dir.file("p")));
    EXPECT_FALSE(PathExists(dir.file("p")));
    // The tree is already gone, and removing a missing path fails.
    EXPECT_FALSE(CVRXFileTool::Remove(dir.file("p")));
}

TEST(VRXFileToolNames, MakeUniqueFileName)
{
    TempDir dir;
    // Song(1) is left free on purpose: the search takes the first gap, not the number after the
    // highest one.
    for (const char* name : {"Song.mp3", "Song(3).mp3", "Song(2).mp3", "Live(x).mp3", "Live(x)(1).mp3"})
        Touch(dir.file(name));
    struct Case {
        const char* in;
        const char* out;
        HRESULT hr;
    } cases[] = {
        {"Free.mp3", "Free.mp3", S_OK},             // free: kept, nothing made
        {"Song.mp3", "Song(1).mp3", S_OK},
        {"Song(3).mp3", "Song(1).mp3", S_OK},       // existing number stripped
        {"Live(x).mp3", "Live(x)(2).mp3", S_OK},    // not a number: kept whole
        {"100%.mp3", "100%.mp3", S_OK},             // percent signs are literal
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.in);
        EXPECT_EQ(CVRXFileTool::MakeUniqueFileName(path), c.hr) << c.in;
        EXPECT_EQ(path, dir.file(c.out)) << c.in;
    }
    EXPECT_FALSE(PathExists(dir.file("Free.mp3")));
    std::string empty;
    EXPECT_EQ(CVRXFileTool::MakeUniqueFileName(empty), E_INVALIDARG);

    std::string cont = dir.file("Song(2).mp3");
    // With the last two flags set, the search goes on from the number in the name instead of
    // returning to the free Song(1).
    EXPECT_EQ(CVRXFileTool::MakeUniqueFileName(cont, FALSE, 1000, "(%d)", TRUE, TRUE), S_OK);
    EXPECT_EQ(cont, dir.file("Song(4).mp3")); // continue from 2: 2 and 3 taken

    // The plain name and all 1000 numbered variants taken: E_FAIL, path kept.
    TempDir full;
    Touch(full.file("T.wav"));
    for (int n = 1; n <= 1000; ++n)
        Touch(full.file("T(" + std::to_string(n) + ").wav"));
    std::string taken = full.file("T.wav");
    EXPECT_EQ(CVRXFileTool::MakeUniqueFileName(taken), E_FAIL);
    EXPECT_EQ(taken, full.file("T.wav"));
    // The third argument is the highest number tried; raising it by one from 1000 makes T(1001)
    // reachable.
    EXPECT_EQ(CVRXFileTool::MakeUniqueFileName(taken, FALSE, 1001), S_OK);
    EXPECT_EQ(taken, full.file("T(1001).wav"));
}

// With TRUE the first call claims the name it returns. The test creates no file itself, yet the
// second call for the same name has to move on to R(1).
TEST(VRXFileToolNames, ReservedNamesAreSkipped)
{
    TempDir dir;
    std::string a = dir.file("R.mp3"), b = dir.file("R.mp3");
    EXPECT_EQ(CVRXFileTool::MakeUniqueFileName(a, TRUE), S_OK);
    EXPECT_EQ(CVRXFileTool::MakeUniqueFileName(b, TRUE), S_OK);
    EXPECT_EQ(a, dir.file("R.mp3"));
    EXPECT_EQ(b, dir.file("R(1).mp3"));
}

TEST(VRXFileToolNames, UniqueTempFileNameIsCreated)
{
    TempDir dir;
    std::string folder = dir.path() + "/";
    std::string first = CVRXFileTool::GetUniqueTempFileName(".m3u", folder.c_str());
    // The default prefix is CTT and numbering starts at 1.
    EXPECT_EQ(first, folder + "CTT1.m3u");
    EXPECT_TRUE(IsFile(first)); // held, so no one else gets the name
    // The first file is still on disk, so the number moves to 2; the extension may come without
    // its dot.
    EXPECT_EQ(CVRXFileTool::GetUniqueTempFileName("m3u", folder.c_str()), folder + "CTT2.m3u");
    // Another prefix starts again at 1, and a null extension becomes ".tmp". A folder that does
    // not exist gives an empty string.
    EXPECT_EQ(CVRXFileTool::GetUniqueTempFileName(nullptr, folder.c_str(), "pl"), folder + "pl1.tmp");
    EXPECT_EQ(CVRXFileTool::GetUniqueTempFileName(nullptr, (folder + "missing/").c_str()), "");

    {
        ScopedEnvironment temp("TMPDIR", dir.path());
        EXPECT_EQ(CVRXFileTool::GetTempFolder(), folder);
    }
    ScopedEnvironment noTemp("TMPDIR", nullptr);
    // Without TMPDIR the folder falls back to /tmp, again with a closing "/".
    EXPECT_EQ(CVRXFileTool::GetTempFolder(), "/tmp/");
}

TEST(VRXFileToolSizes, SizeTexts)
{
    // Fixes the decimal separator as a point, which the expected texts rely on.
    setenv("LC_ALL", "C", 1);
    struct Case {
        ULONGLONG size;
        // TRUE picks a unit with one decimal, up to GB; 1ULL << 40 is past that range and is
        // written in bytes. FALSE gives whole kilobytes plus one, except for 0: 1024 becomes 1 + 1
        // = 2 KB, and 5000000 / 1024 = 4882 becomes 4883 KB.
        BOOL scaled;
        const char* text;
    } cases[] = {
        {0, TRUE, "0.0 KB"},
        {1536, TRUE, "1.5 KB"},
        {3ULL << 20, TRUE, "3.0 MB"},
        {(1ULL << 30) * 5 / 2, TRUE, "2.5 GB"},
        {1ULL << 40, TRUE, "1099511627776 Byte"},
        {0, FALSE, "0"},
        {1, FALSE, "1 KB"},
        {1023, FALSE, "1 KB"},
        {1024, FALSE, "2 KB"},
        {5000000, FALSE, "4883 KB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVRXFileTool::FormatSize(c.size, c.scaled), c.text) << c.size;
    unsetenv("LC_ALL");

    TempDir dir;
    Touch(dir.file("f"), std::string(2048, 'x'));
    EXPECT_EQ(CVRXFileTool::GetFileSize(dir.file("f")), 2048u);
    EXPECT_EQ(CVRXFileTool::GetFileSize(dir.file("none")), 0u);
    EXPECT_EQ(CVRXFileTool::GetFileSize(dir.path()), 0u); // a folder is not read as a file
    EXPECT_EQ(CVRXFileTool::GetFileSizeText(dir.file("f"), TRUE), "2.0 KB");
    // File times count 100 ns steps from 1601, so Unix seconds are multiplied by 10 million and
    // shifted by the distance between 1601 and 1970. The tolerance of 1e8 steps is 10 seconds, far
    // coarser than the rounding of the conversion to double.
    LONGLONG now = static_cast<LONGLONG>(::time(nullptr)) * 10000000LL + 116444736000000000LL;
    EXPECT_NEAR(static_cast<double>(CVRXFileTool::GetFileTime(dir.file("f"))), static_cast<double>(now), 5e7 * 2);
    EXPECT_EQ(CVRXFileTool::GetFileTime(dir.file("none")), 0);
}

// A file past 4 GB (sparse: no disk space taken) keeps its whole size in
// the size of the file, of its folder and in the size text.
TEST(VRXFileToolSizes, FilesPastFourGigabytesKeepTheirSize)
{
    TempDir dir;
    ASSERT_TRUE(CVRXFileTool::CreateFolder(dir.file("a/b")));
    const std::string big = dir.file("a/b/big.bin");
    Touch(dir.file("a/small"), "abc");
    Touch(big, "");
    // 5ULL << 30 is 5368709120, above the 32-bit limit of 4294967296; a size cut to 32 bits would
    // read as 1 GB.
    std::filesystem::resize_file(big, 5ULL << 30);
    EXPECT_EQ(CVRXFileTool::GetFileSize(big), 5ULL << 30);
    // The 3 extra bytes are those of a/small, one level higher.
    EXPECT_EQ(CVRXFileTool::GetFolderSize(dir.file("a"), TRUE), (5ULL << 30) + 3);
    EXPECT_EQ(CVRXFileTool::GetFileSizeText(big, TRUE), "5.0 GB");
}

TEST(VRXFileToolText, WriteTextEndsLinesWithCrLf)
{
    TempDir dir;
    int fd = ::open(dir.file("t").c_str(), O_WRONLY | O_CREAT, 0600);
    // A lone "\n" becomes "\r\n", while an existing "\r\n" must not gain a second "\r".
    CVRXFileTool::WriteText(fd, "a\nb\r\nc");
    CVRXFileTool::WriteText(fd, "\nz");
    // Null text writes nothing; the 5000 characters after it must arrive whole.
    CVRXFileTool::WriteText(fd, nullptr);
    std::string longText(5000, 'q');
    CVRXFileTool::WriteText(fd, longText.c_str());
    ::close(fd);
    EXPECT_EQ(ReadWholeFile(dir.file("t")), "a\r\nb\r\nc\r\nz" + longText);
}

TEST(VRXFileToolShortcuts, ResolveShortcut)
{
    TempDir dir;
    Touch(dir.file("target.pls"));
    ::symlink("target.pls", dir.file("link").c_str());
    EXPECT_EQ(ResolveShortcut(""), "");
    EXPECT_EQ(ResolveShortcut(dir.file("target.pls")), dir.file("target.pls"));
    // The link holds the bare name "target.pls", so it has to be resolved against the link's own
    // folder, not the current directory.
    EXPECT_EQ(ResolveShortcut(dir.file("link")), dir.file("target.pls"));
    EXPECT_EQ(CVRXFileTool::GetShortPath(dir.file("none")), "");
}

TEST(VRXFileToolFolders, SpecialFoldersWithFallbacks)
{
    TempDir dir;
    // All three variables point into the TempDir, so the user's real folders play no part.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    setenv("HOME", dir.path().c_str(), 1);
    std::string path;
    // Without the 0x8000 bit the call only names the folder, which need not exist; with it, below,
    // the folder is created.
    EXPECT_EQ(CVRXFileTool::GetFolderPath(nullptr, 0x001A, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, dir.file("data/"));
    EXPECT_FALSE(PathExists(path));
    EXPECT_EQ(CVRXFileTool::GetFolderPath(nullptr, 0x001A | 0x8000, nullptr, 0, path), S_OK);
    EXPECT_TRUE(IsDirectory(path));

    // No music folder configured: documents (here home) + the local name.
    EXPECT_EQ(CVRXFileTool::GetFolderPath(nullptr, 0x000D, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, dir.path() + "/Mi Música/");
    // From here the lookups find entries: $HOME is expanded, the comment line is skipped, and the
    // absolute "/docs" is used as it stands with a "/" added.
    Touch(dir.file("user-dirs.dirs"), "# comment\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_DOCUMENTS_DIR=\"/docs\"\n");
    EXPECT_EQ(CVRXFileTool::GetFolderPath(nullptr, 0x000D, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, dir.path() + "/Tunes/");
    EXPECT_EQ(CVRXFileTool::GetFolderPath(nullptr, 0x0005, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, "/docs/");
    EXPECT_EQ(CVRXFileTool::GetFolderPath(nullptr, 0x0063, nullptr, 0, path), E_INVALIDARG);

    // A FIFO in place of the user-dirs file reads at once as no file.
    Fifo fifo("user-dirs.dirs");
    setenv("XDG_CONFIG_HOME", std::filesystem::path(fifo.Path()).parent_path().c_str(), 1);
    // A lookup that blocks on the FIFO leaves the optional empty, which never equals a string, so
    // the check below fails instead of hanging. HOME is still the TempDir, hence the same fallback
    // as before.
    const std::optional<std::string> music = fifo.Within([] {
        std::string folder;
        CVRXFileTool::GetFolderPath(nullptr, 0x000D, nullptr, 0, folder);
        return folder;
    });
    EXPECT_EQ(music, dir.path() + "/Mi Música/") << "the user-dirs FIFO was waited on";
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}

} // namespace

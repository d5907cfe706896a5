/*
 * Tests RegistryStore, which keeps a tree of keys and values in a text file. The usual pattern is
 * to change something through the fixture's store and then ask a second store on the same path,
 * whose answer can come only from the file. Other tests write or damage the file by hand and check
 * what the store reads, refuses and reports. Reports go through a process-wide reporter into two
 * global lists, emptied before each test. Saving is checked for modes, links, leftover files,
 * failing steps and several writers at once.
 */
#include "platform/win/RegFile.h"
#include "platform/win/RegistryStore.h"
#include "support/FailingCommit.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Gives the data bytes of a string value, with or without the ending zero, as both forms must
// survive a save.
std::vector<BYTE> Bytes(const std::string& s, bool withZero)
{
    std::vector<BYTE> v(s.begin(), s.end());
    if (withZero)
        v.push_back(0);
    return v;
}

// Replaces the whole file. The stream is a temporary object, so it is closed, and the text written
// out, by the end of the statement.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// "\k\k..." of the given depth.
std::string DeepPath(size_t depth)
{
    std::string path;
    for (size_t i = 0; i < depth; ++i)
        path += "\\k";
    return path;
}

// Runs the body in a child that is killed after the time; its result, or
// -1 when it hung or crashed.
int RunWithin(unsigned seconds, const std::function<int()>& body)
{
    // SIGALRM ends a child that hangs, so it did not exit normally and the parent gets -1. The
    // child leaves through _exit and so never runs the rest of the test program.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Sorts the names, because a directory iterator gives them in no fixed order.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The reporter is a plain function without state of its own, so what it collects has to be global.
std::vector<std::string> g_reports;
std::vector<RegistryReport> g_reportKinds;
void CollectReport(RegistryReport kind, const char* text)
{
    g_reports.emplace_back(text);
    g_reportKinds.push_back(kind);
}

// Gives each test an empty folder and a store on a file not yet there; its folder "reg" does not
// exist either. The members depend on their order: path is built from dir, and store from path.
struct StoreTest : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("reg/user.reg");
    RegistryStore store{path, "HKEY_CURRENT_USER", RegistryStore::Access::Private};

    void SetUp() override
    {
        g_reports.clear();
        g_reportKinds.clear();
        SetRegistryReporter(CollectReport);
    }
    void TearDown() override { SetRegistryReporter(nullptr); }

    // Gives a store that has nothing in memory yet, so that its answers show what really reached
    // the file.
    RegistryStore Reopen() { return RegistryStore(path, "HKEY_CURRENT_USER", RegistryStore::Access::Private); }
};

} // namespace

TEST_F(StoreTest, EveryTypeSurvivesSaveAndReload)
{
    std::vector<BYTE> longBinary;
    // 300 bytes are enough to make the hex list run over several lines; the cast keeps the low
    // byte of each product.
    for (int i = 0; i < 300; ++i)
        longBinary.push_back(static_cast<BYTE>(i * 7));
    // The odd cases must come back byte for byte: a string without its zero, a REG_DWORD of two
    // bytes, values without data, and a value with an empty name, which the file writes as @.
    const std::vector<RegValue> values = {
        {"Plain", REG_SZ, Bytes("Hola, año", true)},
        {"Escapes", REG_SZ, Bytes("C:\\dir \"quoted\" \\\"", true)},
        {"Empty", REG_SZ, Bytes("", true)},
        {"NoTerminator", REG_SZ, Bytes("abc", false)},
        {"Lines", REG_SZ, Bytes("one\ntwo\r\n", true)},
        {"Expand", REG_EXPAND_SZ, Bytes("%HOME%/x", true)},
        {"Count", REG_DWORD, DwordToBytes(10)},
        {"Short", REG_DWORD, {1, 2}},
        {"Blob", REG_BINARY, longBinary},
        {"NoBytes", REG_BINARY, {}},
        {"List", REG_MULTI_SZ, {'a', 0, 'b', 'c', 0, 0}},
        {"Big", REG_QWORD, {0x0a, 0, 0, 0, 0, 0, 0, 0x80}},
        {"Nothing", REG_NONE, {}},
        {"", REG_SZ, Bytes("default", true)},
        {"name \\ with \"quotes\"", REG_DWORD, DwordToBytes(0xFFFFFFFF)},
    };
    ASSERT_EQ(store.CreateKey("Software\\Co\\Prod", nullptr), ERROR_SUCCESS);
    for (const RegValue& v : values)
        ASSERT_EQ(store.SetValue("Software\\Co\\Prod", v), ERROR_SUCCESS) << v.name;

    RegistryStore again = Reopen();
    for (const RegValue& v : values) {
        RegValue read;
        ASSERT_EQ(again.QueryValue("Software\\Co\\Prod", v.name, read), ERROR_SUCCESS) << v.name;
        EXPECT_EQ(read.type, v.type) << v.name;
        EXPECT_EQ(read.data, v.data) << v.name;
    }
    std::string text = ReadWholeFile(path);
    // rfind with position 0 looks only at the start, so this means "begins with".
    EXPECT_EQ(text.rfind("REGEDIT4\n\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Co\\Prod]\n"), std::string::npos);
    // In the file each quote and each backslash gets a backslash before it, so the final \" of the
    // value becomes \\\".
    EXPECT_NE(text.find("\"Escapes\"=\"C:\\\\dir \\\"quoted\\\" \\\\\\\"\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Count\"=dword:0000000a\n"), std::string::npos);
    EXPECT_NE(text.find("\"List\"=hex(7):61,00,62,63,00,00\n"), std::string::npos);
    EXPECT_NE(text.find("\"Big\"=hex(b):0a,00,00,00,00,00,00,80\n"), std::string::npos);
    // A quoted string cannot hold line breaks, so this REG_SZ value is written as hex with its
    // type number 1.
    EXPECT_NE(text.find("\"Lines\"=hex(1):"), std::string::npos);
    EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos);
    EXPECT_NE(text.find(",\\\n  "), std::string::npos) << "long hex lists are continued";
}

TEST_F(StoreTest, NamesIgnoreCaseAndKeepTheirSpelling)
{
    bool created = false;
    ASSERT_EQ(store.CreateKey("Software\\MyCompany", &created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    // Another case and a trailing backslash still name the same key, so nothing new is created.
    ASSERT_EQ(store.CreateKey("SOFTWARE\\MYCOMPANY\\", &created), ERROR_SUCCESS);
    EXPECT_FALSE(created);
    ASSERT_EQ(store.SetValue("software\\mycompany", {"LastProjectType", REG_DWORD, DwordToBytes(3)}), ERROR_SUCCESS);
    // Writing under another spelling changes the data but keeps the name as first written, which
    // the checks below read back from the file.
    ASSERT_EQ(store.SetValue("SOFTWARE\\MyCompany", {"LASTPROJECTTYPE", REG_DWORD, DwordToBytes(4)}), ERROR_SUCCESS);

    RegistryStore again = Reopen();
    RegValue v;
    ASSERT_EQ(again.EnumValue("Software\\MyCompany", 0, v), ERROR_SUCCESS);
    EXPECT_EQ(v.name, "LastProjectType");
    EXPECT_EQ(BytesToDword(v.data), 4u);
    // No second value means that both spellings went to one entry.
    EXPECT_EQ(again.EnumValue("Software\\MyCompany", 1, v), ERROR_NO_MORE_ITEMS);
    std::string name;
    ASSERT_EQ(again.EnumKey("SOFTWARE", 0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, "MyCompany");
    EXPECT_EQ(again.OpenKey("software\\MYCOMPANY"), ERROR_SUCCESS);
}

TEST_F(StoreTest, KeyAndValueErrors)
{
    RegValue v;
    EXPECT_EQ(store.OpenKey("Missing"), ERROR_FILE_NOT_FOUND);
    // For value calls a missing key is ERROR_KEY_DELETED, while a missing value in a key that
    // exists is ERROR_FILE_NOT_FOUND, as checked below.
    EXPECT_EQ(store.QueryValue("Missing", "x", v), ERROR_KEY_DELETED);
    EXPECT_EQ(store.SetValue("Missing", {"x", REG_DWORD, DwordToBytes(1)}), ERROR_KEY_DELETED);
    // Two backslashes in a row leave an empty key name between them, which is refused.
    EXPECT_EQ(store.CreateKey("A\\\\B", nullptr), ERROR_BAD_PATHNAME);
    ASSERT_EQ(store.CreateKey("A\\B", nullptr), ERROR_SUCCESS);
    EXPECT_EQ(store.QueryValue("A", "x", v), ERROR_FILE_NOT_FOUND);
    // The file holds one entry per line, so a name with a line break could not be written as a
    // quoted name.
    EXPECT_EQ(store.SetValue("A", {"bad\nname", REG_DWORD, DwordToBytes(1)}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(store.DeleteKey("A"), ERROR_ACCESS_DENIED) << "a key with sub-keys stays";
    EXPECT_EQ(store.DeleteKey("A\\B"), ERROR_SUCCESS);
    EXPECT_EQ(store.DeleteKey("A\\B"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.DeleteValue("A", "x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Reopen().OpenKey("A\\B"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Reopen().OpenKey("A"), ERROR_SUCCESS) << "empty keys are kept in the file";
}

TEST_F(StoreTest, FilesArePrivate)
{
    // Creating one key is enough to make the folder, the file and the lock file, whose modes are
    // checked next.
    ASSERT_EQ(store.CreateKey("K", nullptr), ERROR_SUCCESS);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file("reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((path + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, ReadsHandWrittenFiles)
{
    ASSERT_EQ(::mkdir(dir.file("reg").c_str(), 0700), 0);
    // One file gathers the liberties a person or another tool may take: a byte order mark, CRLF
    // line ends, comments, blanks around the equals sign, a short upper-case DWORD, a list
    // continued on the next line, and the same key opened twice in different case.
    WriteText(path, "\xEF\xBB\xBFREGEDIT4\r\n"
                    "; a comment\r\n"
                    "\r\n"
                    "[hkey_current_user\\Software\\X]\r\n"
                    "\"Text\" = \"say \\\"hi\\\" \\\\ bye\"\r\n"
                    "\"Num\"=DWORD:FF\r\n"
                    "\"Bin\"=hex:01, 02,\\\r\n"
                    "   03\r\n"
                    "@=hex(2):41,00\r\n"
                    "[HKEY_CURRENT_USER\\Software\\X]\r\n"
                    "\"Num\"=dword:00000002\r\n");
    RegValue v;
    ASSERT_EQ(store.QueryValue("Software\\X", "Text", v), ERROR_SUCCESS);
    // The escapes are undone, and the ending zero, which the quoted form does not show, is added.
    EXPECT_EQ(v.data, Bytes("say \"hi\" \\ bye", true));
    ASSERT_EQ(store.QueryValue("Software\\X", "Num", v), ERROR_SUCCESS);
    EXPECT_EQ(BytesToDword(v.data), 2u) << "a later line wins";
    ASSERT_EQ(store.QueryValue("Software\\X", "Bin", v), ERROR_SUCCESS);
    EXPECT_EQ(v.data, (std::vector<BYTE>{1, 2, 3}));
    // The empty name reads the @ line, and hex(2) gives it the type REG_EXPAND_SZ.
    ASSERT_EQ(store.QueryValue("Software\\X", "", v), ERROR_SUCCESS);
    EXPECT_EQ(v.type, REG_EXPAND_SZ);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(store.LoadError(), ERROR_SUCCESS);
}

TEST_F(StoreTest, DamagedFileIsReportedAndKept)
{
    const std::string good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"Kept\"=dword:00000007\n";
    // A value that continues over several lines is reported at the line where it starts. The case
    // with a value before any key uses substr(9) to drop the header line of the good text, having
    // written its own.
    const struct {
        const char* what;
        std::string text;
        int line;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\K]\n\"Kept\"=dword:00000007\n", 1},
        {"other header", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n", 1},
        {"cut in a line", good + "\"Next\"=dword:0000", 5},
        {"cut in a continued value", good + "\"Next\"=hex:01,02,\\\n", 5},
        {"bad escape", good + "\"S\"=\"a\\tb\"\n", 5},
        {"unterminated string", good + "\"S\"=\"abc\n", 5},
        {"bad hex", good + "\"B\"=hex:01,zz\n", 5},
        {"dword too long", good + "\"D\"=dword:123456789\n", 5},
        {"garbage line", good + "garbage\n", 5},
        {"other root", good + "[HKEY_LOCAL_MACHINE\\X]\n", 5},
        {"value before a key", "REGEDIT4\n\"V\"=dword:00000001\n" + good.substr(9), 2},
        {"key too deep", good + "[HKEY_CURRENT_USER" + DeepPath(kMaxRegKeyDepth + 1) + "]\n", 5},
    };
    ASSERT_EQ(::mkdir(dir.file("reg").c_str(), 0700), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryKey root;
        // The parser is asked directly first, so that a wrong line number can be told apart from a
        // wrong report by the store.
        EXPECT_EQ(ParseRegFile(c.text, "HKEY_CURRENT_USER", root).line, c.line);

        WriteText(path, c.text);
        g_reports.clear();
        RegistryStore fresh = Reopen();
        // A save writes the whole tree, so accepting a change here would lose the lines that could
        // not be read. All three writes are therefore refused, with one report between them.
        EXPECT_EQ(fresh.SetValue("K", {"New", REG_DWORD, DwordToBytes(1)}), ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(fresh.CreateKey("Other", nullptr), ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(fresh.SetValue("K", {"New", REG_DWORD, DwordToBytes(1)}), ERROR_REGISTRY_CORRUPT);
        ASSERT_EQ(g_reports.size(), 1u) << "told once";
        EXPECT_NE(g_reports[0].find("damaged at line " + std::to_string(c.line)), std::string::npos) << g_reports[0];
        EXPECT_EQ(ReadWholeFile(path), c.text) << "the file stays as it was";
    }
    // What could be read stays readable; a mended file takes writes again.
    WriteText(path, good + "garbage\n");
    RegValue v;
    EXPECT_EQ(store.QueryValue("K", "Kept", v), ERROR_SUCCESS);
    // Reading succeeds for the part before the damage, and LoadError is where a caller learns that
    // the rest is missing.
    EXPECT_EQ(store.LoadError(), ERROR_REGISTRY_CORRUPT);
    // The same store object is used on purpose: it must notice the changed file and drop its
    // refusal without being reopened.
    WriteText(path, good + "\n");
    EXPECT_EQ(store.SetValue("K", {"New", REG_DWORD, DwordToBytes(1)}), ERROR_SUCCESS);
    EXPECT_EQ(Reopen().QueryValue("K", "Kept", v), ERROR_SUCCESS);
}

TEST_F(StoreTest, UnreadableFileRefusesWrites)
{
    ASSERT_EQ(::mkdir(dir.file("reg").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); // a folder where the file should be
    // To a reader an unreadable file looks like one without keys, but writes fail, so that nothing
    // is put in its place.
    EXPECT_EQ(store.OpenKey("K"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.CreateKey("K", nullptr), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(store.SetValue("", {"V", REG_DWORD, DwordToBytes(1)}), ERROR_REGISTRY_IO_FAILED);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("cannot be read"), std::string::npos) << g_reports[0];
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The folder must still be there: no save may have removed or replaced it.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(StoreTest, ReloadsWhenTheFileChanges)
{
    ASSERT_EQ(store.CreateKey("K", nullptr), ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue("K", {"V", REG_DWORD, DwordToBytes(1)}), ERROR_SUCCESS);
    RegValue v;
    // This read makes sure the store holds the tree in memory before another store changes the
    // file behind it.
    ASSERT_EQ(store.QueryValue("K", "V", v), ERROR_SUCCESS);

    RegistryStore other = Reopen();
    ASSERT_EQ(other.SetValue("K", {"V", REG_DWORD, DwordToBytes(2)}), ERROR_SUCCESS);
    ASSERT_EQ(store.QueryValue("K", "V", v), ERROR_SUCCESS);
    EXPECT_EQ(BytesToDword(v.data), 2u);

    // An edit in place, same size and same inode.
    std::string text = ReadWholeFile(path);
    size_t at = text.find("dword:00000002");
    ASSERT_NE(at, std::string::npos);
    // "dword:00000002" has 14 characters and so has its replacement, which keeps the file's size
    // the same.
    text.replace(at, 14, "dword:00000003");
    {
        // Opening for both in and out does not truncate or replace the file, and the block closes
        // it before the next read. Neither size nor inode gives this change away.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ASSERT_EQ(store.QueryValue("K", "V", v), ERROR_SUCCESS);
    EXPECT_EQ(BytesToDword(v.data), 3u);

    ::unlink(path.c_str());
    // Once the file is gone its keys are gone too; the copy in memory must not answer for them.
    EXPECT_EQ(store.OpenKey("K"), ERROR_FILE_NOT_FOUND);
}

TEST_F(StoreTest, ConcurrentWritersKeepEveryValue)
{
    constexpr int kPerWriter = 40;
    // SetValue does not create keys, so the key has to stand before the writers start.
    ASSERT_EQ(store.CreateKey("K", nullptr), ERROR_SUCCESS);
    auto writeMany = [this](const std::string& prefix) {
        // Each writer has a store of its own, so the writers meet only at the file and its lock. A
        // save that did not first take in the others' changes would wipe out their values.
        RegistryStore own = Reopen();
        bool ok = true;
        for (int i = 0; i < kPerWriter; ++i)
            ok = own.SetValue("K", {prefix + std::to_string(i), REG_DWORD, DwordToBytes(static_cast<DWORD>(i))}) ==
                     ERROR_SUCCESS && ok;
        return ok;
    };
    std::vector<pid_t> children;
    for (const char* prefix : {"procA", "procB"}) {
        // The processes are forked before the threads start, since a child gets only the calling
        // thread and could inherit a lock that another thread holds.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            ::_exit(writeMany(prefix) ? 0 : 1);
        children.push_back(pid);
    }
    bool threadA = false, threadB = false;
    std::thread a([&] { threadA = writeMany("threadA"); });
    std::thread b([&] { threadB = writeMany("threadB"); });
    a.join();
    b.join();
    // The two flags are read only after both joins, so no thread can still be writing them.
    EXPECT_TRUE(threadA && threadB);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryStore reader = Reopen();
    // Four writers with 40 values each must leave all 160 in the file.
    for (const char* prefix : {"procA", "procB", "threadA", "threadB"})
        for (int i = 0; i < kPerWriter; ++i) {
            RegValue v;
            EXPECT_EQ(reader.QueryValue("K", prefix + std::to_string(i), v), ERROR_SUCCESS) << prefix << i;
        }
}

TEST_F(StoreTest, KeyDepthIsCappedAndDeepTreesAreFreedFlat)
{
    // The leading backslash is cut off, since key paths here start with a name.
    std::string deepest = DeepPath(kMaxRegKeyDepth).substr(1);
    EXPECT_EQ(store.CreateKey(deepest, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(Reopen().OpenKey(deepest), ERROR_SUCCESS);
    // One level more is refused as a bad path, and the check below shows that this does not count
    // as damage to the file.
    EXPECT_EQ(store.CreateKey(deepest + "\\k", nullptr), ERROR_BAD_PATHNAME);
    EXPECT_EQ(store.LoadError(), ERROR_SUCCESS);

    // Far deeper than the stack could free one level per call.
    auto root = std::make_unique<RegistryKey>();
    RegistryKey* key = root.get();
    // The tree is built directly from nodes, which bypasses the store's limit on depth.
    for (int i = 0; i < 200000; ++i)
        key = &key->AddSubKey("k");
    // A destructor that called itself for each level would overflow the stack here.
    root.reset();
}

// Each key's path is written once: a chain of long names as deep as allowed
// makes a file about as long as its deepest path, not its square, and
// every key of it, with or without values, comes back.
TEST_F(StoreTest, DeepKeysAreWrittenInTheLengthOfTheirPaths)
{
    const std::string name(200, 'n');
    std::string deepest, middle;
    for (size_t level = 1; level <= kMaxRegKeyDepth; ++level) {
        // Each level adds 200 letters and, after the first, one backslash. The path halfway down
        // is remembered for the value set below.
        deepest += (level > 1 ? "\\" : "") + name;
        if (level == kMaxRegKeyDepth / 2)
            middle = deepest;
    }
    ASSERT_EQ(store.CreateKey(deepest, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(middle, {"V", REG_DWORD, DwordToBytes(7)}), ERROR_SUCCESS);
    ASSERT_EQ(store.CreateKey("Empty\\Leaf", nullptr), ERROR_SUCCESS);
    // Writing a line with the full path for each level would add up to about half the depth times
    // the deepest path, far above the allowed factor of two.
    EXPECT_LT(std::filesystem::file_size(path), 2 * deepest.size());
    RegistryStore again = Reopen();
    RegValue read;
    EXPECT_EQ(again.QueryValue(middle, "V", read), ERROR_SUCCESS);
    EXPECT_EQ(read.data, DwordToBytes(7));
    EXPECT_EQ(again.OpenKey(deepest), ERROR_SUCCESS);
    EXPECT_EQ(again.OpenKey("Empty\\Leaf"), ERROR_SUCCESS);
}

// A write that leaves the tree as it was does not touch the file.
TEST_F(StoreTest, AWriteThatChangesNothingKeepsTheFile)
{
    ASSERT_EQ(store.CreateKey("K", nullptr), ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue("K", {"V", REG_DWORD, DwordToBytes(1)}), ERROR_SUCCESS);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The writes repeat a value, repeat a key, and repeat the value through a new store that must
    // load the file before it can tell that nothing changes.
    const std::function<LONG()> same[] = {
        [&] { return store.SetValue("K", {"V", REG_DWORD, DwordToBytes(1)}); },
        [&] { return store.CreateKey("K", nullptr); },
        [&] { return Reopen().SetValue("K", {"V", REG_DWORD, DwordToBytes(1)}); },
    };
    for (const auto& write : same) {
        ASSERT_EQ(write(), ERROR_SUCCESS);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // A save renames a new file into place, so an unchanged inode number shows that no save
        // took place.
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    }
    ASSERT_EQ(store.SetValue("K", {"V", REG_DWORD, DwordToBytes(2)}), ERROR_SUCCESS);
    struct stat changed {};
    ASSERT_EQ(::stat(path.c_str(), &changed), 0);
    // This real change proves that the inode check can fail: the new file exists beside the old
    // one until the rename, so their numbers differ.
    EXPECT_NE(changed.st_ino, before.st_ino);
    RegValue read;
    EXPECT_EQ(Reopen().QueryValue("K", "V", read), ERROR_SUCCESS);
    EXPECT_EQ(read.data, DwordToBytes(2));
}

TEST_F(StoreTest, ReadOnlyFileIsRefusedNotReplaced)
{
    ASSERT_EQ(store.SetValue("", {"V", REG_DWORD, DwordToBytes(1)}), ERROR_SUCCESS);
    std::string before = ReadWholeFile(path);
    // A rename needs write permission only on the folder, so a read-only file could be replaced if
    // the store did not look at the file itself.
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    EXPECT_EQ(store.SetValue("", {"V", REG_DWORD, DwordToBytes(2)}), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadWholeFile(path), before);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0400u);
    RegValue v;
    ASSERT_EQ(store.QueryValue("", "V", v), ERROR_SUCCESS);
    EXPECT_EQ(BytesToDword(v.data), 1u) << "the refused change is not kept in memory either";
}

// The settings (the schedules among them) are saved through the atomic
// writer: a save whose sync or rename fails leaves the file as it was.
TEST_F(StoreTest, ASaveThatFailsAtTheLastStepKeepsTheFileWhole)
{
    ASSERT_EQ(store.SetValue("", {"V", REG_DWORD, DwordToBytes(1)}), ERROR_SUCCESS);
    const std::string before = ReadWholeFile(path);
    for (FailingCommit::Step step : FailingCommit::kSteps) {
        SCOPED_TRACE(FailingCommit::Name(step));
        FailingCommit failing(step);
        // The new value must not stay in memory after the failure. Otherwise the next round would
        // find nothing to change, succeed without saving, and make no attempt.
        EXPECT_NE(store.SetValue("", {"V", REG_DWORD, DwordToBytes(2)}), ERROR_SUCCESS);
        EXPECT_EQ(1, failing.Attempts());
        EXPECT_TRUE(KeptWhole(path, before));
    }
}

// Saves onto a full disk (a small file system of its own) fail and keep the
// file; the full disk is told about once, however many saves meet it.
TEST_F(StoreTest, SavesOntoAFullDiskAreToldAboutOnce)
{
    // Mounting needs root rights, so the test is skipped for other users rather than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system is mounted by root only";
    const std::string disk = dir.file("reg");
    ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    // Results go into local variables and are checked only after the unmount, so that a failed
    // check cannot leave the file system mounted.
    const LONG first = store.SetValue("", {"V", REG_DWORD, DwordToBytes(1)});
    const std::string before = ReadWholeFile(path);
    {
        std::ofstream filler(disk + "/filler", std::ios::binary);
        // The filler is as large as the whole file system, so it takes all the room left beside
        // the saved file. The block closes the stream, and so writes it out, before the next save.
        filler << std::string(64 * 1024, 'x');
    }
    const LONG second = store.SetValue("", {"V", REG_DWORD, DwordToBytes(2)});
    const LONG third = store.SetValue("", {"W", REG_SZ, Bytes(std::string(8192, 'y'), true)});
    const bool kept = ReadWholeFile(path) == before;
    ::umount2(disk.c_str(), MNT_DETACH);
    EXPECT_EQ(first, ERROR_SUCCESS);
    EXPECT_NE(second, ERROR_SUCCESS);
    EXPECT_NE(third, ERROR_SUCCESS);
    EXPECT_TRUE(kept);
    // Two saves failed but one report is expected, and its kind must be DiskFull so that it can be
    // told from other failures.
    ASSERT_EQ(g_reports.size(), 1u) << ::testing::PrintToString(g_reports);
    EXPECT_NE(g_reports[0].find("the disk is full"), std::string::npos) << g_reports[0];
    EXPECT_EQ(g_reportKinds, std::vector<RegistryReport>{RegistryReport::DiskFull});
}

TEST_F(StoreTest, SymbolicLinkIsSavedThroughToItsTarget)
{
    ASSERT_EQ(::mkdir(dir.file("reg").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0700), 0);
    WriteText(dir.file("real/user.reg"), "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"Old\"=dword:00000001\n");
    // A relative link is resolved from the folder it lies in, so from "reg" it leads to the file
    // in "real".
    ASSERT_EQ(::symlink("../real/user.reg", path.c_str()), 0);

    ASSERT_EQ(store.SetValue("K", {"New", REG_DWORD, DwordToBytes(2)}), ERROR_SUCCESS);
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    // A rename onto the link's own path would replace it with a plain file and leave the real one
    // without the change.
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    RegistryStore target(dir.file("real/user.reg"), "HKEY_CURRENT_USER", RegistryStore::Access::Private);
    RegValue v;
    EXPECT_EQ(target.QueryValue("K", "Old", v), ERROR_SUCCESS);
    EXPECT_EQ(target.QueryValue("K", "New", v), ERROR_SUCCESS);
    // Nothing is left beside the real file, while the lock file stands beside the link, since its
    // name comes from the path the store was given.
    EXPECT_EQ(FolderEntries(dir.file("real")), std::vector<std::string>{"user.reg"});
    EXPECT_EQ(FolderEntries(dir.file("reg")), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
}

TEST_F(StoreTest, NextSaveRemovesWhatAKilledSaveLeft)
{
    ASSERT_EQ(::mkdir(dir.file("reg").c_str(), 0700), 0);
    // Only the first name fits a temporary file of this store. The second has too short an ending
    // and the third belongs to another file, so both must stay.
    for (const char* name : {"user.reg.tmp-Ab12Cd", "user.reg.tmp-zz", "other.reg.tmp-Ab12Cd"})
        WriteText(dir.file(std::string("reg/") + name), "half a save");
    ASSERT_EQ(store.CreateKey("K", nullptr), ERROR_SUCCESS);
    EXPECT_EQ(FolderEntries(dir.file("reg")),
              (std::vector<std::string>{"other.reg.tmp-Ab12Cd", "user.reg", "user.reg.lock", "user.reg.tmp-zz"}));
}

TEST_F(StoreTest, FifoAtTheFileOrItsLockIsRefusedAtOnce)
{
    const struct {
        const char* what;
        std::string fifo;
        LONG readError;
    } cases[] = {
        {"file", path, ERROR_FILE_NOT_FOUND},
        {"lock", path + ".lock", ERROR_FILE_NOT_FOUND},
    };
    ASSERT_EQ(::mkdir(dir.file("reg").c_str(), 0700), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening a FIFO normally waits for the other end, and no one opens it here. The store
        // therefore runs in a child with a limit of ten seconds.
        ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0600), 0);
        int result = RunWithin(10, [&] {
            RegistryStore fresh = Reopen();
            // The read must find no key and the write must fail as an I/O error, whether the FIFO
            // stands in for the file or for its lock.
            bool ok = fresh.OpenKey("K") == c.readError &&
                      fresh.SetValue("", {"V", REG_DWORD, DwordToBytes(1)}) == ERROR_REGISTRY_IO_FAILED;
            return ok ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << "-1: the store hung on the FIFO";
        struct stat st;
        ASSERT_EQ(::lstat(c.fifo.c_str(), &st), 0);
        // The refused write must not have put a plain file in the FIFO's place.
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        // Both paths are removed so that the next case starts with only its own FIFO; removing a
        // path that does not exist is no error.
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".lock");
    }
}

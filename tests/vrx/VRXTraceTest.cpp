/*
 * Checks how trace records are laid out, filtered by category, written to a file, rotated and
 * shared between processes, and how the settings and the standard error output behave. Most tests
 * build their own CVRXTrace on a file in a temporary folder, giving mode, category mask, path,
 * size limit in KiB and file count, then read the file back. Only the settings test works on the
 * global theTrace. Tests about locking, whole lines and FIFOs fork a writer, which leaves through
 * _exit so that it does not run the test program's own clean-up.
 */
#include "vrx/VRXTrace.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/Sync.h"
#include "vrx/VRXProgramName.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXTraceDumpFile.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

// Matches the date and time with milliseconds and the space after it.
const std::regex kStamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");

// Sets access and modification time in whole seconds, so callers keep their files well apart.
void SetMTime(const std::string& path, time_t when)
{
    struct utimbuf times{when, when};
    ::utime(path.c_str(), &times);
}

// The stream is a temporary, so the file is closed and its size final when the statement ends.
// Earlier content is replaced.
void WriteBytes(const std::string& path, size_t n)
{
    std::ofstream(path, std::ios::binary) << std::string(n, 'x');
}

} // namespace

TEST(Trace, LineLayoutWithContinuation)
{
    CVRXTrace trace(CVRXTrace::ModeOn, 1, "", 1024, 10);
    trace.SetPrefix("audio.exe");
    std::string out = trace.FormatLines("a\nb");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, kStamp));
    // The prefix loses its extension and is padded to seven characters; with the colon and space
    // that makes nine, so the stamp starts at 9. A continuation line repeats the prefix but not
    // the stamp.
    EXPECT_EQ(out.substr(0, 9), "audio  : ");
    EXPECT_EQ(m.position(0), 9);
    EXPECT_EQ(out.substr(9 + m.length(0)), "a\naudio  : b\n") << "a record ends its line";

    // While this object lives, text moves right by one space, which is the tenth character checked
    // below.
    CVRXTraceIndent indent;
    EXPECT_EQ(trace.FormatLines("x\n").substr(0, 10), "audio  :  ");
    EXPECT_EQ(trace.FormatLines("x\n").back(), '\n');
}

TEST(Trace, CategoryMaskAndFileLineEnds)
{
    TempDir dir;
    std::string path = dir.file("Trace/trace.txt");
    CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, path, 1024, 10);
    trace.Trace(1, "framework %d\n", 7);
    trace.Trace(2, "activation\n");
    // A record passes when its category shares a bit with the mask. Mask 1 lets through 1 and this
    // all-ones category, but not 2.
    trace.Trace(0xFFFFFFFF, "error\n");
    trace.Trace(1, "adding view %d ", 0);
    trace.Trace(1, "done\n");
    trace.SetMode(CVRXTrace::ModeFile); // tracing off: nothing more
    trace.Trace(1, "hidden\n");
    std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find("adding view 0 \r\n"), std::string::npos) << "two records, two lines";
    EXPECT_NE(text.find("framework 7\r\n"), std::string::npos);
    EXPECT_NE(text.find("error\r\n"), std::string::npos);
    EXPECT_EQ(text.find("activation"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST(Trace, DefaultMaskWritesNothing)
{
    TempDir dir;
    std::string path = dir.file("trace.txt");
    CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 0, path, 1024, 10);
    // Even an all-ones category shares no bit with mask 0, and the file is not so much as created.
    trace.Trace(0xFFFFFFFF, "error\n");
    EXPECT_FALSE(fs::exists(path));
}

TEST(Trace, RotatesOnlyAboveTheLimit)
{
    TempDir dir;
    std::string path = dir.file("trace.txt");
    CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, path, 1024, 10);
    // Exactly 1024 KiB. The size is checked before writing and must be above the limit, so the
    // first record still goes into this file and the second one finds it too large and rotates it.
    WriteBytes(path, 1024 * 1024);
    trace.Trace(1, "at the limit\n");
    EXPECT_FALSE(fs::exists(dir.file("trace.1.txt")));
    EXPECT_GT(fs::file_size(path), 1024u * 1024u);

    trace.Trace(1, "above the limit\n");
    ASSERT_TRUE(fs::exists(dir.file("trace.1.txt")));
    EXPECT_NE(ReadWholeFile(dir.file("trace.1.txt")).find("at the limit"), std::string::npos);
    std::string current = ReadWholeFile(path);
    EXPECT_NE(current.find("above the limit"), std::string::npos);
    EXPECT_EQ(current.find("at the limit"), std::string::npos);
}

TEST(Trace, RotationContinuesAfterNewestFileAndWraps)
{
    TempDir dir;
    std::string path = dir.file("trace.txt");
    for (int k : {1, 2, 7})
        WriteBytes(dir.file("trace." + std::to_string(k) + ".txt"), 1);
    time_t now = ::time(nullptr);
    // File 7 is the newest, so numbering goes on at 8 although 3 to 6 are free; the modification
    // time decides, not the gaps.
    SetMTime(dir.file("trace.1.txt"), now - 300);
    SetMTime(dir.file("trace.2.txt"), now - 200);
    SetMTime(dir.file("trace.7.txt"), now - 100);

    CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, path, 1, 10);
    EXPECT_EQ(trace.GetCounter(), 8u);
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        // 2000 bytes is above the limit of 1 KiB, so each record forces a rotation.
        WriteBytes(path, 2000);
        trace.Trace(1, "line %d\n", i);
        // With a count of 10 the highest number is 9, so the three rounds use 8, 9 and then 1
        // again, replacing the old one-byte file there.
        order.push_back(ReadWholeFile(dir.file("trace." + std::to_string(8 + i > 9 ? 1 : 8 + i) + ".txt")));
    }
    for (const std::string& rotated : order)
        EXPECT_EQ(rotated, std::string(2000, 'x'));
}

TEST(Trace, CountBelowTwoIsUsedAsTwo)
{
    TempDir dir;
    CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, dir.file("t.txt"), 1, 1);
    // Two is the least that works: the current file and one rotated file.
    EXPECT_EQ(trace.GetFileCount(), 2u);
    EXPECT_EQ(trace.RotatedFilePath(1), dir.file("t.1.txt"));
    EXPECT_EQ(trace.RotatedFilePath(1).substr(0, dir.path().size()), dir.path());
}

TEST(Trace, TwoProcessesWriteWholeLines)
{
    TempDir dir;
    std::string path = dir.file("trace.txt");
    std::string payload(300, 'p');
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        if (child == 0) {
            // Each child opens its own trace after the fork. The limit of 100000 KiB is far above
            // what 600 lines need, so no rotation moves lines out of the file that is counted.
            CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, path, 100000, 2);
            for (int i = 0; i < 300; ++i)
                trace.Trace(1, "%d %s\n", ::getpid(), payload.c_str());
            ::_exit(0);
        }
    }
    for (pid_t child : children)
        ::waitpid(child, nullptr, 0);
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int lines = 0;
    // getline takes off the line feed and leaves the carriage return. Text of two writers mixed in
    // one line would not match.
    const std::regex whole(R"(vrx_tests: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \d+ p{300}\r)");
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_TRUE(std::regex_match(line, whole)) << line.substr(0, 80);
    }
    EXPECT_EQ(lines, 600);
}

TEST(Trace, LongRecordKeepsItsLineEnd)
{
    TempDir dir;
    std::string path = dir.file("trace.txt");
    CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, path, 1024, 10);
    std::string longText(10000, 'l');
    // The same long text goes through both the formatting and the plain entry point. The length
    // kept is left open; what counts is that each record ends its line, so the next one does not
    // run on behind it.
    trace.Trace(1, "%s\n", longText.c_str());
    trace.TraceText(1, (longText + "\n").c_str());
    trace.Trace(1, "next record\n");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].back(), '\r');
        EXPECT_EQ(lines[i].find("next"), std::string::npos);
    }
    EXPECT_NE(lines[2].find("next record\r"), std::string::npos);
}

TEST(Trace, WriterInAnotherProcessWaitsForTheTraceLock)
{
    TempDir dir;
    // A line written before the runtime folder moves, as earlier cases of the
    // process do: the writer must still take the lock of the folder it is in.
    CVRXTrace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, dir.file("before.txt"), 1024, 10).Trace(1, "before\n");
    ASSERT_EQ(::mkdir(dir.file("run").c_str(), 0700), 0);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir.file("run"));
    std::string path = dir.file("trace.txt");
    CNamedMutex lock;
    ASSERT_TRUE(lock.Create(GetGlobalObjectName(" MUTEX_VRXTRACE")));
    // The parent takes the lock before forking, so the child cannot get in first.
    ASSERT_EQ(lock.Wait(0), WAIT_OBJECT_0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, path, 1024, 10);
        // The byte is sent when the trace is built and the write is next, so the pause in the
        // parent starts with the child at the point of writing.
        char c = 1;
        ::_exit(::write(ready[1], &c, 1) == 1 ? (trace.Trace(1, "written\n"), 0) : 1);
    }
    // The parent keeps its own write end open, so a child that dies early would not end the wait;
    // the limit of ten seconds does.
    pollfd pfd{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 10000), 1);
    Sleep(300); // the writer runs meanwhile (it gives up only after 1000 ms)
    EXPECT_EQ(ReadWholeFile(path).find("written"), std::string::npos) << "written while the lock was held";
    lock.Release();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_NE(ReadWholeFile(path).find("written"), std::string::npos);
}

TEST(Trace, FifoAsTraceFileIsRefusedAtOnce)
{
    TempDir dir;
    std::string path = dir.file("trace.txt");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    pid_t child = ::fork();
    // Opening a FIFO for writing normally blocks until a reader comes. If that happens, the alarm
    // kills the child, WIFEXITED is false and the test fails instead of hanging.
    if (child == 0) {
        ::alarm(10);
        CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, path, 1024, 10);
        trace.Trace(1, "into a FIFO\n");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer hung on the FIFO";
}

TEST(Trace, ReportErrorLineAndSuccessCodes)
{
    TempDir dir;
    std::string path = dir.file("trace.txt");
    CVRXTrace trace(CVRXTrace::ModeOn | CVRXTrace::ModeFile, 1, path, 1024, 10);
    // S_FALSE is a success code: it comes back unchanged and writes no line, so there is no file
    // yet.
    EXPECT_EQ(ReportError(trace, ".\\VRXWinApp.cpp", 601, S_FALSE), S_FALSE);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReportError(trace, ".\\VRXWinApp.cpp", 601, E_INVALIDARG), E_INVALIDARG);
    // A failure code without a known message text still gets its line, marked as unknown.
    EXPECT_EQ(ReportError(trace, ".\\X.cpp", 9, static_cast<HRESULT>(0x80041234)), static_cast<HRESULT>(0x80041234));
    std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find(" .\\VRXWinApp.cpp(601) : error 0x80070057: The parameter is incorrect.\r\n"),
              std::string::npos);
    EXPECT_NE(text.find(" .\\X.cpp(9) : error 0x80041234: <unknown>\r\n"), std::string::npos);
}

TEST(TraceDumpFile, LongTextIsSentInPieces)
{
    EXPECT_EQ(CFileTrace::Chunk(nullptr), "########## EMPTY STRING ##########\n");
    EXPECT_EQ(CFileTrace::Chunk("short\r\ntext"), "short\r\ntext");
    std::string longLine(2500, 'a');
    // The lone carriage return in front is dropped. The 2500 characters are cut after 1000 and
    // 2000 with a line feed each, the last 500 keep their own line end.
    std::string out = CFileTrace::Chunk(("\r" + longLine + "\r\nend").c_str());
    EXPECT_EQ(out, std::string(1000, 'a') + "\n" + std::string(1000, 'a') + "\n" + std::string(500, 'a') + "\r\nend");
}

TEST(TraceSettings, MissingValuesAreWrittenBackWithDefaults)
{
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
    CVRXRegistry::Init("Varnholt Media", "Melodara Audio Studio");
    // Stored beforehand to tell a present value from a missing one: 1 is used as 2 but stays 1 in
    // the registry, while the missing size and name are written back.
    CVRXRegistry::SetUserEntry("Trace", "TraceFileCount", DWORD(1));
    ReadTraceSettings();
    EXPECT_EQ(theTrace.GetMask(), 0u);
    EXPECT_EQ(theTrace.GetMode(), 5u);
    EXPECT_EQ(theTrace.GetFileCount(), 2u);
    EXPECT_EQ(theTrace.GetFilePath(), dir.file("state") + "/melodara/Trace/trace.txt");
    DWORD stored = 0;
    ASSERT_EQ(CVRXRegistry::GetUserEntry("Trace", "TraceFileCount", &stored), S_OK);
    EXPECT_EQ(stored, 1u);
    ASSERT_EQ(CVRXRegistry::GetUserEntry("Trace", "TraceFileSize", &stored), S_OK);
    EXPECT_EQ(stored, 1024u);
    std::string name;
    ASSERT_EQ(CVRXRegistry::GetUserEntry("Trace", "TraceFileName", &name), S_OK);
    EXPECT_EQ(name, theTrace.GetFilePath());
}

// Standard error is the dump context: before the settings are read a line
// waits, and reaches it only when the settings select it, so a start with
// the default settings says nothing there.
TEST(TraceDumpFile, LinesBeforeTheSettingsWaitForThem)
{
    // Shown needs both tracing on with the dump context in the mode, and a mask that selects
    // category 1.
    struct Case {
        DWORD mode;
        DWORD mask;
        bool shown;
    };
    const Case cases[] = {
        {5, 0, false},          // the default settings
        {5, 1, true},           // framework lines to the dump context
        {3, 1, false},          // to the file only
        {4, 0xFFFFFFFF, false}, // tracing off
    };
    InstallTraceDumpFile();
    for (const Case& c : cases) {
        CVRXTrace trace; // as theTrace is from static initialisation on
        testing::internal::CaptureStderr();
        trace.Trace(1, "early\n");
        // This category has only the top bit, which mask 1 does not select, so the line must be
        // dropped on release and not printed with the others.
        trace.Trace(0x80000000, "###CVRXRegistry::GetEntry\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.mode << "/" << c.mask;

        // Mode and mask have to be set before the release, since the held lines are judged by
        // them.
        trace.SetMode(c.mode);
        trace.SetMask(c.mask);
        testing::internal::CaptureStderr();
        trace.ReleaseHeldLines();
        trace.Trace(1, "late\n");
        std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown.find("early\n") != std::string::npos, c.shown) << shown;
        EXPECT_EQ(shown.find("late\n") != std::string::npos, c.shown) << shown;
        EXPECT_EQ(shown.find("###"), std::string::npos) << shown;
    }
    RemoveTraceDumpFile();
}

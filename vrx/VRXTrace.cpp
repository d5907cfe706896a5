/*
 * Writes trace records to the installed dump file and to a log file that rotates by size. The
 * Trace calls test mode and category, then Write takes the lock of the runtime folder, has
 * FormatLines stamp and prefix the text, and passes the result to WriteDump and WriteFile. The
 * default-constructed trace holds its dump lines in memory until ReleaseHeldLines is called, so
 * that the settings in force by then decide which are written. The indent is one counter for the
 * whole process.
 */
#include "vrx/VRXTrace.h"

#include "platform/win/ErrorText.h"
#include "platform/win/FileIo.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/RuntimeDir.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXProgramName.h"
#include "vrx/VRXTraceDumpFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

CVRXTrace theTrace;

namespace {

constexpr size_t kBufferSize = 4096;
// Lines held for the dump context before the settings are read (a start
// writes a few dozen).
constexpr size_t kMaxHeldLines = 1000;
// Shared by all threads and traces: a CVRXTraceIndent on one thread also indents what others write
// meanwhile.
std::atomic<int> g_indent{0};

// The trace lock of the runtime folder a line is written in: looked up at
// each write, so a trace never takes the lock of a folder it left. Locks
// stay open to the end of the process (one per runtime folder used), also
// for traces written by the destructors of other globals.
CNamedMutex* TraceMutex()
{
    static std::mutex guard;
    static auto& locks = *new std::map<std::string, std::unique_ptr<CNamedMutex>>;
    std::string name = GetGlobalObjectName(" MUTEX_VRXTRACE");
    std::string path = RuntimeObjectPath(name, ".lock");
    if (path.empty())
        return nullptr;
    // Guards the map only, not the named lock. The pointer handed out stays good after this,
    // because entries are never removed and a map does not move them.
    std::lock_guard<std::mutex> hold(guard);
    std::unique_ptr<CNamedMutex>& lock = locks[path];
    if (!lock) {
        lock = std::make_unique<CNamedMutex>();
        lock->Create(name);
    }
    return lock.get();
}

std::string TimeStamp()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    unsigned ms = static_cast<unsigned>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    ::localtime_r(&secs, &local);
    char buf[32];
    // The stamp ends in a blank and is 24 characters long, which count toward the line buffer in
    // FormatLines.
    std::snprintf(buf, sizeof(buf), "%4.4u-%2.2u-%2.2u %2.2u:%2.2u:%2.2u.%3.3u ",
                  static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
                  static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                  static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec), ms);
    return buf;
}

bool FileSize(const std::string& path, off_t& size)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    size = st.st_size;
    return true;
}

// Creates the folders above a file, private to the user.
void CreateParentFolders(const std::string& path)
{
    // The search starts past a leading slash: "/a/b/c.log" makes /a and /a/b. Results of mkdir are
    // ignored, as the folders mostly exist already; a real failure shows when the file is opened.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0700);
}

} // namespace

CVRXTrace::CVRXTrace()
    : m_mode(ModeOn | ModeDump), m_mask(0xFFFFFFFF), m_sizeKB(2048), m_count(2), m_counter(&m_ownCounter),
      m_holdDump(true)
{
    SetPrefix(GetProgramFileName());
    // Set last, as IsEnabled refuses everything until the trace is complete.
    m_ready = true;
}

// At least two files are kept, the current one and one rotated, since WriteFile divides by the
// count less one. The counter is set up here because it needs the path to look for earlier files.
CVRXTrace::CVRXTrace(DWORD mode, DWORD mask, const std::string& path, DWORD sizeKB, DWORD count)
    : m_mode(mode), m_mask(mask), m_path(path), m_sizeKB(sizeKB), m_count(count < 2 ? 2 : count),
      m_counter(&m_ownCounter), m_holdDump(false)
{
    SetPrefix(GetProgramFileName());
    InitCounterFromFiles();
    m_ready = true;
}

CVRXTrace::~CVRXTrace()
{
    m_ready = false;
}

void CVRXTrace::SetPrefix(const std::string& programName)
{
    // "viewer.bin" gives "viewer", and a name without a dot stays whole. Short names are padded to
    // 7 characters so that the lines align.
    std::string name = programName.substr(0, programName.find_last_of('.'));
    if (name.size() < 7)
        name.resize(7, ' ');
    m_prefix = name + ": ";
}

bool CVRXTrace::IsEnabled(DWORD category) const
{
    // One bit shared by category and mask is enough.
    return m_ready && (m_mode & ModeOn) && (category & m_mask) != 0;
}

void CVRXTrace::Trace(DWORD category, const char* format, ...)
{
    if (!IsEnabled(category))
        return;
    va_list args;
    va_start(args, format);
    TraceV(category, format, args);
    va_end(args);
}

void CVRXTrace::TraceV(DWORD category, const char* format, va_list args)
{
    if (!IsEnabled(category) || !format)
        return;
    // Formatted whole, so that the cut to the line buffer knows the end.
    va_list copy;
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the real
    // formatting.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        return;
    // One character more than the text, for the zero vsnprintf writes; it is removed again
    // afterwards.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    m_category = category;
    Write(text.c_str());
}

void CVRXTrace::TraceText(DWORD category, const char* text)
{
    if (!IsEnabled(category) || !text)
        return;
    m_category = category;
    Write(text);
}

// Only the first line of a record carries the time; each line gets the prefix and the indent. With
// prefix P, "a\nb" becomes "P: <time> a" and "P: b". The buffer limit covers stamp and text, not
// the prefixes added later.
std::string CVRXTrace::FormatLines(const char* text) const
{
    std::string stamped = TimeStamp() + text;
    if (stamped.size() > kBufferSize - 1) {
        // A record cut to the line buffer keeps its line end.
        bool ended = stamped.back() == '\n';
        stamped.resize(kBufferSize - 1);
        if (ended)
            stamped.back() = '\n';
    }
    std::string lead = m_prefix + std::string(static_cast<size_t>(std::max(0, g_indent.load())), ' ');
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t lf = stamped.find('\n', start);
        out += lead;
        if (lf == std::string::npos) {
            // Each record ends its line: the next never joins it.
            out.append(stamped, start, std::string::npos);
            out += '\n';
            return out;
        }
        out.append(stamped, start, lf - start + 1);
        start = lf + 1;
        // Text ending in a line feed stops here, which avoids an empty prefixed line after it.
        if (start >= stamped.size())
            return out;
    }
}

void CVRXTrace::Write(const char* text)
{
    if (!(m_mode & (ModeDump | ModeFile)))
        return;
    CNamedMutex* mutex = TraceMutex();
    // Without the lock within the time the line is written all the same.
    bool locked = mutex && mutex->Wait(1000) == WAIT_OBJECT_0;
    std::string out = FormatLines(text);
    if (m_mode & ModeDump)
        WriteDump(out);
    if (m_mode & ModeFile)
        WriteFile(out);
    if (locked)
        mutex->Release();
}

void CVRXTrace::WriteDump(const std::string& out)
{
    // Without an installed dump file the lines are dropped, not held.
    if (!IsTraceDumpFileInstalled())
        return;
    {
        std::lock_guard<std::mutex> hold(m_heldGuard);
        if (m_holdDump) {
            // Once the limit is reached the earliest lines are kept and later ones dropped. The
            // category goes with each line so that it can be tested again on release.
            if (m_held.size() < kMaxHeldLines)
                m_held.emplace_back(m_category, out);
            return;
        }
    }
    CFileTrace::WriteInstalled(out.c_str());
}

void CVRXTrace::ReleaseHeldLines()
{
    std::vector<std::pair<DWORD, std::string>> held;
    {
        std::lock_guard<std::mutex> hold(m_heldGuard);
        // The lines are taken and holding ends under one lock; a line held between the two steps
        // would never be written. The writing itself is done after the lock is let go.
        held.swap(m_held);
        m_holdDump = false;
    }
    if (!(m_mode & ModeDump))
        return;
    for (const auto& [category, out] : held)
        if (IsEnabled(category))
            CFileTrace::WriteInstalled(out.c_str());
}

std::string CVRXTrace::RotatedFilePath(DWORD k) const
{
    size_t slash = m_path.find_last_of('/');
    size_t dot = m_path.find_last_of('.');
    // Only a dot after the last slash starts an extension: for k = 1, "/log/a.txt" gives
    // "/log/a.1.txt", and "/log.d/a" gives "/log.d/a.1".
    bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string stem = hasExt ? m_path.substr(0, dot) : m_path;
    std::string ext = hasExt ? m_path.substr(dot) : std::string();
    return stem + "." + std::to_string(k) + ext;
}

void CVRXTrace::WriteFile(const std::string& out)
{
    if (m_path.empty())
        return;
    off_t size = 0;
    // The size is tested before the write, so a file can pass the limit by its last record.
    if (FileSize(m_path, size) && size > static_cast<off_t>(m_sizeKB) * 1024) {
        DWORD n = *m_counter;
        // Runs through 1 to m_count - 1 and starts over: with a count of 4, counters 1, 2, 3, 4
        // give files 1, 2, 3, 1. The file that had the number before is removed.
        DWORD k = ((n > 0 ? n - 1 : 0) % (m_count - 1)) + 1;
        __atomic_fetch_add(m_counter, 1, __ATOMIC_SEQ_CST);
        std::string rotated = RotatedFilePath(k);
        ::unlink(rotated.c_str());
        ::rename(m_path.c_str(), rotated.c_str());
    }
    CreateParentFolders(m_path);
    // Opened anew for each record, so after a rotation the next write creates a new file, readable
    // by the user only. If it cannot be opened the record is lost without notice.
    int fd = OpenRegularFile(m_path, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return;
    CVRXFileTool::WriteText(fd, out.c_str());
    ::close(fd);
}

// Continues the rotation of an earlier run by finding the rotated file changed last. With a count
// of 4 and file 2 the newest, the counter becomes 3 and the next rotation uses file 3; with file 3
// the newest it becomes 4, which leads back to file 1. With no files it starts at 1. A counter
// that is already set is left alone.
void CVRXTrace::InitCounterFromFiles()
{
    if (*m_counter != 0)
        return;
    if (m_count < 2)
        m_count = 2;
    std::tm y1990{};
    y1990.tm_year = 90;
    y1990.tm_mday = 1;
    y1990.tm_isdst = -1;
    std::time_t newest = std::mktime(&y1990);
    long newestNs = 0;
    DWORD best = 0;
    for (DWORD k = 1; k < m_count; ++k) {
        struct stat st;
        if (::stat(RotatedFilePath(k).c_str(), &st) != 0)
            continue;
        // Nanoseconds decide between files changed within the same second.
        bool newer = st.st_mtim.tv_sec > newest ||
                     (st.st_mtim.tv_sec == newest && st.st_mtim.tv_nsec > newestNs);
        if (newer) {
            newest = st.st_mtim.tv_sec;
            newestNs = st.st_mtim.tv_nsec;
            best = k;
        }
    }
    *m_counter = best + 1;
}

// Indents trace lines by one more blank for as long as the object lives, so nested scopes add up.
CVRXTraceIndent::CVRXTraceIndent()
{
    ++g_indent;
}

CVRXTraceIndent::~CVRXTraceIndent()
{
    --g_indent;
}

std::string GetErrorText(HRESULT hr)
{
    std::string text = GetSystemErrorText(hr);
    if (text.empty())
        return "<unknown>";
    return text.size() > 127 ? text.substr(0, 127) : text;
}

// Returns hr unchanged, so a caller can report and return in one statement. Success codes are not
// traced.
HRESULT ReportError(CVRXTrace& trace, const char* file, int line, HRESULT hr)
{
    if (SUCCEEDED(hr))
        return hr;
    // With all category bits set, the line passes any mask that is not zero.
    trace.Trace(0xFFFFFFFF, "%s(%d) : error 0x%x: %s\n", file ? file : "", line,
                static_cast<unsigned>(hr), GetErrorText(hr).c_str());
    return hr;
}

std::string LoadModuleString(UINT id)
{
    return LoadStringResource(id);
}

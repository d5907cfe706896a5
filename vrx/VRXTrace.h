// The program's trace log: one process-wide object, theTrace, writes
// formatted lines by category to a rotating file and/or standard error.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdarg>
#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CVRXTrace {
public:
    enum : DWORD { ModeOn = 1, ModeFile = 2, ModeDump = 4 };

    CVRXTrace();
    // A trace object of its own (tests): its own counter, not the shared block's.
    CVRXTrace(DWORD mode, DWORD mask, const std::string& path, DWORD sizeKB, DWORD count);
    ~CVRXTrace();
    CVRXTrace(const CVRXTrace&) = delete;
    CVRXTrace& operator=(const CVRXTrace&) = delete;

    void Trace(DWORD category, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void TraceV(DWORD category, const char* format, va_list args);
    void TraceText(DWORD category, const char* text);

    // True when a line of this category would be written.
    bool IsEnabled(DWORD category) const;

    void SetMode(DWORD mode) { m_mode = mode; }
    void SetMask(DWORD mask) { m_mask = mask; }
    void SetFilePath(const std::string& path) { m_path = path; }
    void SetFileSize(DWORD kb) { m_sizeKB = kb; }
    void SetFileCount(DWORD count) { m_count = count < 2 ? 2 : count; }
    DWORD GetMode() const { return m_mode; }
    DWORD GetMask() const { return m_mask; }
    const std::string& GetFilePath() const { return m_path; }
    DWORD GetFileSize() const { return m_sizeKB; }
    DWORD GetFileCount() const { return m_count; }
    void SetPrefix(const std::string& programName);
    const std::string& GetPrefix() const { return m_prefix; }

    // Points the rotation counter at a shared location (the shared block).
    void SetCounter(volatile DWORD* counter) { m_counter = counter; }
    bool HasSharedCounter() const { return m_counter != &m_ownCounter; }
    DWORD GetCounter() const { return *m_counter; }
    // Picks the start counter from the rotated files when the counter is 0.
    void InitCounterFromFiles();
    // Path of rotated file number k (1 .. count-1).
    std::string RotatedFilePath(DWORD k) const;

    // Builds the output text of one line (prefix, indent, stamp, text).
    std::string FormatLines(const char* text) const;

    // The settings are in force: the dump context's lines held back until
    // now go to it when the settings select them, and later lines go at once.
    void ReleaseHeldLines();

private:
    void Write(const char* text);
    void WriteDump(const std::string& out);
    void WriteFile(const std::string& out);

    bool m_ready = false;
    DWORD m_mode;
    DWORD m_mask;
    DWORD m_category = 0;
    std::string m_path;
    DWORD m_sizeKB;
    DWORD m_count;
    DWORD m_ownCounter = 0;
    volatile DWORD* m_counter;
    std::string m_prefix;
    // Until the settings are read, the dump context (standard error) gets
    // no line: what it would have got waits here, with its category.
    bool m_holdDump;
    std::vector<std::pair<DWORD, std::string>> m_held;
    std::mutex m_heldGuard;
};

extern CVRXTrace theTrace;

// Raises the trace indent for the length of a scope.
class CVRXTraceIndent {
public:
    CVRXTraceIndent();
    ~CVRXTraceIndent();
};

// Traces a failing HRESULT with its source file, line and the system's text
// at category 0xFFFFFFFF; returns the code. Success codes write nothing.
// Every caller passes a fixed pair as literals: ".\\<source>.cpp" and the
// line number the program's traces have always named for that failure
// (never __LINE__), so trace files read the same from build to build.
HRESULT ReportError(CVRXTrace& trace, const char* file, int line, HRESULT hr);

// The system's message text for a code, "<unknown>" when there is none.
std::string GetErrorText(HRESULT hr);

// String-table text by id, empty when absent.
std::string LoadModuleString(UINT id);

// Reads the "Trace" settings from the per-user registry, writes back the
// missing ones and applies them to theTrace.
void ReadTraceSettings();
void SetTraceFlag(DWORD value);
void SetTraceMode(DWORD value);
HRESULT SetTraceFileName(const char* value);
void SetTraceFileSize(DWORD value);
void SetTraceFileCount(DWORD value);
void SetTraceFileOfflineFilter(DWORD value);

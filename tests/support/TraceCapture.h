// Sends theTrace's lines of the categories to a file of the test's own and
// puts the trace back as it was at the end of the scope.
#pragma once

#include "support/TempDir.h"
#include "vrx/VRXTrace.h"

#include <string>
#include <unistd.h>

class TraceCapture {
public:
    TraceCapture(const TempDir& dir, DWORD categories)
        : m_path(dir.file("trace.txt")), m_mode(theTrace.GetMode()), m_mask(theTrace.GetMask()),
          m_oldPath(theTrace.GetFilePath())
    {
        theTrace.SetMode(CVRXTrace::ModeOn | CVRXTrace::ModeFile);
        theTrace.SetMask(categories);
        theTrace.SetFilePath(m_path);
    }
    ~TraceCapture()
    {
        theTrace.SetMode(m_mode);
        theTrace.SetMask(m_mask);
        theTrace.SetFilePath(m_oldPath);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::string Text() const { return ReadWholeFile(m_path); }
    void Clear() const { ::unlink(m_path.c_str()); }

private:
    std::string m_path;
    DWORD m_mode;
    DWORD m_mask;
    std::string m_oldPath;
};

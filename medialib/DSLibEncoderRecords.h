// The locked records of an encoder run: progress (what the writer reports
// and the time since the start) and completion (the graph's event code and
// the elapsed time). The posted progress and completion messages carry a
// copy made with new: the window that receives one deletes it.
#pragma once

#include "platform/dshow/DShowTypes.h"
#include "platform/win/Sync.h"

#include <cstdint>
#include <string>

class EncoderProgressInfo {
public:
    EncoderProgressInfo() = default;
    EncoderProgressInfo(const EncoderProgressInfo& other);
    EncoderProgressInfo& operator=(const EncoderProgressInfo&) = delete;

    void SetTimeFormat(const GUID& format);
    void SetWriterValues(int64_t first, int64_t second);
    void SetWriterCounts(int64_t first, int64_t second);
    void SetElapsedSeconds(int64_t seconds);
    void SetOutputFile(const std::string& name);

    GUID GetTimeFormat() const;
    int64_t GetElapsedSeconds() const;
    std::string GetOutputFile() const;
    // Writer values and counts, in the order of the setters.
    void GetWriterFigures(int64_t* first, int64_t* second, int64_t* count, int64_t* secondCount) const;

private:
    mutable CCriticalSection m_lock;
    GUID m_timeFormat = {};
    int64_t m_first = 0;
    int64_t m_second = 0;
    int64_t m_count = 0;
    int64_t m_secondCount = 0;
    int64_t m_elapsed = 0;
    std::string m_outputFile;
};

class EncoderCompletionInfo {
public:
    EncoderCompletionInfo() = default;
    EncoderCompletionInfo(const EncoderCompletionInfo& other);
    EncoderCompletionInfo& operator=(const EncoderCompletionInfo&) = delete;

    void Set(int32_t eventCode, int64_t elapsedSeconds);
    int32_t GetEventCode() const;
    int64_t GetElapsedSeconds() const;

private:
    mutable CCriticalSection m_lock;
    int32_t m_eventCode = -1;
    int64_t m_elapsed = -1;
};

/*
 * Holds the figures of an encoder run behind one lock per record, so that one thread can set them
 * while another reads. Each setter and getter takes the lock for its whole body, and values set in
 * one call are therefore never seen half changed. The copy constructors take a snapshot under the
 * source's lock.
 */
#include "medialib/DSLibEncoderRecords.h"

#include <mutex>

EncoderProgressInfo::EncoderProgressInfo(const EncoderProgressInfo& other)
{
    // Only the source is locked, as no other thread can know the new object yet. The copy gets a
    // lock of its own.
    std::lock_guard lock(other.m_lock);
    m_timeFormat = other.m_timeFormat;
    m_first = other.m_first;
    m_second = other.m_second;
    m_count = other.m_count;
    m_secondCount = other.m_secondCount;
    m_elapsed = other.m_elapsed;
    m_outputFile = other.m_outputFile;
}

void EncoderProgressInfo::SetTimeFormat(const GUID& format)
{
    std::lock_guard lock(m_lock);
    m_timeFormat = format;
}

void EncoderProgressInfo::SetWriterValues(int64_t first, int64_t second)
{
    // Both values change under one lock, so a reader can't get the first of this call with the
    // second of an earlier one.
    std::lock_guard lock(m_lock);
    m_first = first;
    m_second = second;
}

void EncoderProgressInfo::SetWriterCounts(int64_t first, int64_t second)
{
    std::lock_guard lock(m_lock);
    m_count = first;
    m_secondCount = second;
}

void EncoderProgressInfo::SetElapsedSeconds(int64_t seconds)
{
    std::lock_guard lock(m_lock);
    m_elapsed = seconds;
}

void EncoderProgressInfo::SetOutputFile(const std::string& name)
{
    std::lock_guard lock(m_lock);
    m_outputFile = name;
}

GUID EncoderProgressInfo::GetTimeFormat() const
{
    std::lock_guard lock(m_lock);
    return m_timeFormat;
}

int64_t EncoderProgressInfo::GetElapsedSeconds() const
{
    std::lock_guard lock(m_lock);
    return m_elapsed;
}

std::string EncoderProgressInfo::GetOutputFile() const
{
    std::lock_guard lock(m_lock);
    // The returned string is copied before the lock is released, so a later SetOutputFile doesn't
    // affect it.
    return m_outputFile;
}

void EncoderProgressInfo::GetWriterFigures(int64_t* first, int64_t* second, int64_t* count,
                                           int64_t* secondCount) const
{
    // All four pointers must be valid. Values and counts come from separate setters, so new values
    // may appear beside the previous counts.
    std::lock_guard lock(m_lock);
    *first = m_first;
    *second = m_second;
    *count = m_count;
    *secondCount = m_secondCount;
}

EncoderCompletionInfo::EncoderCompletionInfo(const EncoderCompletionInfo& other)
{
    std::lock_guard lock(other.m_lock);
    m_eventCode = other.m_eventCode;
    m_elapsed = other.m_elapsed;
}

void EncoderCompletionInfo::Set(int32_t eventCode, int64_t elapsedSeconds)
{
    std::lock_guard lock(m_lock);
    m_eventCode = eventCode;
    m_elapsed = elapsedSeconds;
}

int32_t EncoderCompletionInfo::GetEventCode() const
{
    // Gives -1 until Set has been called, and the elapsed time does the same.
    std::lock_guard lock(m_lock);
    return m_eventCode;
}

int64_t EncoderCompletionInfo::GetElapsedSeconds() const
{
    std::lock_guard lock(m_lock);
    return m_elapsed;
}

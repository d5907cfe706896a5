/*
 * A worker thread reads the sequence block by block into a short queue, and Read empties that
 * queue on the caller's thread. Both sides share the queue, the flags and the stored error under
 * one mutex, and one condition variable signals changes in both directions. The destructor raises
 * the stop flag, wakes the worker and joins it.
 */
#include "platform/audiocontrols/SampleReadAhead.h"

#include <algorithm>
#include <memory>

SampleReadAhead::SampleReadAhead(SampleSequence samples) : m_samples(std::move(samples))
{
    m_thread = std::thread([this] { Run(); });
}

SampleReadAhead::~SampleReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SampleReadAhead::Run()
{
    try {
        for (std::size_t at = 0; at < m_samples.Size();) {
            // Read from the sequence without holding the mutex, so the consumer can go on taking
            // queued blocks meanwhile.
            std::vector<int16_t> block = m_samples.Read(at, SampleBlockFile::kBlockSamples);
            at += block.size();
            std::unique_lock<std::mutex> lock(m_mutex);
            // With four blocks queued the worker waits holding a fifth, so up to five blocks are
            // in memory.
            m_changed.wait(lock, [this] { return m_ready.size() < kAhead || m_stopping; });
            if (m_stopping)
                return;
            m_ready.push_back(std::move(block));
            m_changed.notify_all();
        }
    } catch (...) {
        // The error is kept for the consumer's thread; m_ended is still set below, or a waiting
        // Read would never wake.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

std::size_t SampleReadAhead::Read(int16_t* to, std::size_t room)
{
    std::size_t given = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (given < room) {
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
        if (m_ready.empty())
            break;
        const std::vector<int16_t>& block = m_ready.front();
        const std::size_t count = std::min(room - given, block.size() - m_taken);
        std::copy_n(block.begin() + long(m_taken), count, to + given);
        given += count;
        m_taken += count;
        if (m_taken == block.size()) {
            // This destroys the vector that block refers to, so block must not be used after it.
            m_ready.pop_front();
            m_taken = 0;
            m_changed.notify_all();
        }
    }
    if (m_error)
        std::rethrow_exception(m_error);
    return given;
}

audioeditor::SampleSource SampleReadAhead::Source(SampleSequence samples)
{
    // Taken before the move below, which may leave samples empty.
    const std::size_t total = samples.Size();
    auto reader = std::make_shared<SampleReadAhead>(std::move(samples));
    // Copies of the callback share one reader; the last to go destroys it and so joins the thread.
    return {total, [reader](int16_t* to, std::size_t room) { return reader->Read(to, room); }};
}

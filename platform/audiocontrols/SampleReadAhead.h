// The samples of a sequence read ahead on a thread of their own, so that a
// save's encoder never waits for the disk: the thread reads the next
// blocks of the sample file while the encoder works on the one before.
#pragma once

#include "platform/audiocontrols/AudioEditorFiles.h"
#include "platform/audiocontrols/SampleSequence.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class SampleReadAhead {
public:
    explicit SampleReadAhead(SampleSequence samples);
    // Ends the reading, read or not.
    ~SampleReadAhead();
    SampleReadAhead(const SampleReadAhead&) = delete;
    SampleReadAhead& operator=(const SampleReadAhead&) = delete;

    // Up to room samples, 0 at the end; throws what the reading threw.
    std::size_t Read(int16_t* to, std::size_t room);

    // The sequence as the source of a save.
    static audioeditor::SampleSource Source(SampleSequence samples);

private:
    static constexpr std::size_t kAhead = 4; // blocks read and not yet taken

    void Run();

    const SampleSequence m_samples;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<int16_t>> m_ready;
    std::size_t m_taken = 0; // of the first ready block
    bool m_ended = false;
    bool m_stopping = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

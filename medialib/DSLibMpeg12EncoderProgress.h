// The progress poller of an encoder run: until stopped, it updates the
// encoder's statistics, calls the progress callback and posts the progress
// message, then waits the progress interval.
#pragma once

#include "platform/dshow/DShowTypes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CDSLibBaseEncoder;

class CDSLibMpeg12EncoderProgress {
public:
    explicit CDSLibMpeg12EncoderProgress(CDSLibBaseEncoder& encoder);
    ~CDSLibMpeg12EncoderProgress();
    CDSLibMpeg12EncoderProgress(const CDSLibMpeg12EncoderProgress&) = delete;
    CDSLibMpeg12EncoderProgress& operator=(const CDSLibMpeg12EncoderProgress&) = delete;

    // E_FAIL without a progress callback or window; S_OK when it runs already.
    HRESULT Start();
    // Wakes the wait and joins the thread.
    void Stop();

private:
    void Loop();

    CDSLibBaseEncoder& m_encoder;
    std::mutex m_control; // starting and stopping the thread
    std::thread m_thread;
    std::mutex m_mutex; // the stop flag and the wait
    std::condition_variable m_wake;
    bool m_stop = false;
};

/*
 * Runs a worker thread that polls an encoder and reports its progress to a callback, a window or
 * both. Start and Stop take m_control, so they cannot overlap; m_mutex guards the stop flag, and
 * Loop lets go of it while it reports.
 */
#include "medialib/DSLibMpeg12EncoderProgress.h"

#include "medialib/DSLibBaseEncoder.h"
#include "platform/ui/Window.h"

#include <chrono>

CDSLibMpeg12EncoderProgress::CDSLibMpeg12EncoderProgress(CDSLibBaseEncoder& encoder) : m_encoder(encoder) {}

CDSLibMpeg12EncoderProgress::~CDSLibMpeg12EncoderProgress()
{
    Stop();
}

HRESULT CDSLibMpeg12EncoderProgress::Start()
{
    if (!m_encoder.ProgressCallback() && !m_encoder.ProgressWindow())
        return E_FAIL;
    std::lock_guard control(m_control);
    if (m_thread.joinable())
        return S_OK;
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
    }
    m_thread = std::thread([this] { Loop(); });
    return S_OK;
}

void CDSLibMpeg12EncoderProgress::Stop()
{
    std::lock_guard control(m_control);
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // A callback that calls Stop runs on the worker, and a thread cannot join itself.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void CDSLibMpeg12EncoderProgress::Loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        lock.unlock();
        m_encoder.UpdateStatistics();
        if (EncoderProgressCallback callback = m_encoder.ProgressCallback())
            callback(&m_encoder.Progress(), m_encoder.ProgressContext());
        if (HWND window = m_encoder.ProgressWindow()) {
            // A successful post hands the copy to the window's handler, which must delete it.
            auto* copy = new EncoderProgressInfo(m_encoder.Progress());
            if (!PostMessage(window, m_encoder.ProgressMessage(), 0, reinterpret_cast<LPARAM>(copy)))
                delete copy;
        }
        lock.lock();
        // The predicate ends the wait at once when m_stop was set during reporting.
        m_wake.wait_for(lock, std::chrono::milliseconds(m_encoder.ProgressInterval()), [this] { return m_stop; });
    }
}

/*
 * Plays 16-bit samples on a worker thread in short blocks, and records through a capture backend.
 * Play and Record both begin with Stop, so the two never run together and the worker is joined
 * before its data is replaced. Pause, Resume and Stop reach the worker through flags guarded by
 * m_mutex and the m_wake condition. Positions and recorded samples are posted to the UI thread
 * along with a flag for that run, which Stop clears, so calls still queued from an earlier run do
 * nothing.
 */
#include "platform/audiocontrols/AudioEditorPlayer.h"

#include "platform/ui/UiDispatcher.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>

namespace {

// Also the step in which the position advances and in which the worker looks for a pause or stop.
constexpr int kBlockMs = 20;

struct SimpleFree {
    void operator()(pa_simple* s) const { pa_simple_free(s); }
};

// The sound server's playback stream, or none without a server.
std::unique_ptr<pa_simple, SimpleFree> OpenPlayback(int rate, int channels)
{
    pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(rate), uint8_t(channels)};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // Asks for a buffer of four blocks, 80 ms, which is 14112 bytes for 44.1 kHz stereo. This sets
    // roughly how far the reported position runs ahead of the sound; -1 leaves the other values to
    // the server.
    attr.tlength = uint32_t(pa_usec_to_bytes(4 * kBlockMs * 1000, &spec));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    int error = 0;
    return std::unique_ptr<pa_simple, SimpleFree>(
        pa_simple_new(nullptr, "Melodara", PA_STREAM_PLAYBACK, nullptr, "Audio editor", &spec, nullptr, &attr, &error));
}

} // namespace

AudioEditorPlayer::AudioEditorPlayer(PositionSink position, RecordSink recorded)
    : m_position(std::move(position)), m_recorded(std::move(recorded))
{
}

AudioEditorPlayer::~AudioEditorPlayer()
{
    Stop();
}

void AudioEditorPlayer::Play(SampleSequence samples, int rate, int channels, std::size_t first)
{
    Stop();
    // Size counts single samples, so this gives frames. It has to be taken before the move below.
    m_frames = samples.Size() / std::size_t(channels);
    m_samples = std::move(samples);
    m_offset = first;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_played = 0;
        m_paused = false;
        // Stop has just set this; left set, it would end the new worker's loop at its first check.
        m_stopping = false;
    }
    m_run = std::make_shared<std::atomic<bool>>(true);
    // The worker gets its own copy of the flag pointer, so a later run that replaces m_run cannot
    // revive this one's queued calls.
    m_thread = std::thread([this, rate, channels, run = m_run] { Run(rate, channels, run); });
}

bool AudioEditorPlayer::WaitWhilePaused()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns at once unless paused. The result is false when stopping, which ends the loop in
    // Run.
    m_wake.wait(lock, [this] { return !m_paused || m_stopping; });
    return !m_stopping;
}

void AudioEditorPlayer::Run(int rate, int channels, std::shared_ptr<std::atomic<bool>> run)
{
    auto stream = OpenPlayback(rate, channels);
    // At 44100 Hz a block is 44100 * 20 / 1000 = 882 frames. The rate must be at least 50, or the
    // block would be empty and the loop would not advance.
    const std::size_t block = std::size_t(rate) * kBlockMs / 1000;
    const std::size_t frames = m_frames;
    std::vector<int16_t> samples(block * std::size_t(channels));
    auto due = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < frames && WaitWhilePaused();) {
        const std::size_t count = std::min(block, frames - at);
        const int16_t* data = samples.data();
        try {
            m_samples.Read(at * std::size_t(channels), count * std::size_t(channels), samples.data());
        } catch (const SampleBlockFile::Failure&) {
            break; // the sample file cannot be read: the playing ends
        }
        int error = 0;
        if (!stream || pa_simple_write(stream.get(), data, count * std::size_t(channels) * 2, &error) < 0) {
            stream.reset(); // paced by the clock from here on
            // Taking the later of the two times keeps a pause from being made up for by a burst of
            // blocks; otherwise each wait ends 20 ms after the last one.
            due = std::max(due, std::chrono::steady_clock::now()) + std::chrono::milliseconds(kBlockMs);
            std::this_thread::sleep_until(due);
        }
        at += count;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_played = at;
        }
        const std::size_t frame = m_offset + at;
        ui::Post([this, run, frame] {
            // Tested when the call runs, not when it is posted, so a position queued before Stop
            // is dropped after it.
            if (*run)
                m_position(frame);
        });
    }
    if (stream) {
        int error = 0;
        // Waits until the server has played what it buffered, so the end is not reported ahead of
        // the last sound.
        pa_simple_drain(stream.get(), &error);
    }
    ui::Post([this, run] {
        if (*run && !Playing())
            m_position(std::nullopt);
    });
}

bool AudioEditorPlayer::Record(int rate, int channels)
{
    Stop();
    m_capture = audiocontrols::MakeCaptureBackend();
    const auto devices = m_capture->Devices();
    if (devices.empty())
        return false;
    m_run = std::make_shared<std::atomic<bool>>(true);
    auto took = [this, run = m_run](const int16_t* samples, std::size_t count) {
        // The post runs later, when the backend's buffer may hold other samples, so it takes a
        // copy along.
        auto copy = std::make_shared<std::vector<int16_t>>(samples, samples + count);
        ui::Post([this, run, copy] {
            if (*run)
                m_recorded(copy->data(), copy->size());
        });
    };
    m_recording = m_capture->Open(devices.front(), rate, channels, took, [] {});
    return m_recording;
}

void AudioEditorPlayer::Pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once the last block is handed over m_played equals m_frames, so a pause during the final
    // drain has no effect.
    m_paused = m_thread.joinable() && !m_stopping && m_played < m_frames; // only while playing
}

void AudioEditorPlayer::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = false;
    }
    m_wake.notify_all();
}

void AudioEditorPlayer::Stop()
{
    // The order matters: queued calls are disabled first, then the worker is woken and joined, and
    // only then is m_samples replaced, because Run reads it without the lock.
    if (m_run)
        *m_run = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_paused = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_samples = SampleSequence(); // the blocks go back once nothing else holds them
    if (m_capture)
        m_capture->Close();
    m_capture.reset();
    m_recording = false;
}

bool AudioEditorPlayer::Playing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable() && !m_stopping && m_played < m_frames;
}

bool AudioEditorPlayer::Paused() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paused;
}

std::size_t AudioEditorPlayer::Position() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts frames handed over rather than heard: started at frame 1000, two blocks of 882 give
    // 2764.
    return m_offset + m_played;
}

// Playing a part of the editor's document through the sound server (a
// clock-paced sink stands in when there is no server), and recording from
// the first capture device of the recorder's backend. Positions and
// recorded samples reach the owner on the UI thread (ui::Post).
#pragma once

#include "platform/audiocontrols/CaptureBackend.h"
#include "platform/audiocontrols/SampleSequence.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class AudioEditorPlayer {
public:
    // The frame of the document being played; none once playing ended.
    using PositionSink = std::function<void(std::optional<std::size_t> frame)>;
    using RecordSink = std::function<void(const int16_t* samples, std::size_t count)>;

    AudioEditorPlayer(PositionSink position, RecordSink recorded);
    ~AudioEditorPlayer();
    AudioEditorPlayer(const AudioEditorPlayer&) = delete;
    AudioEditorPlayer& operator=(const AudioEditorPlayer&) = delete;

    // Plays the samples, the document's frames from the first one on;
    // stops what ran.
    void Play(SampleSequence samples, int rate, int channels, std::size_t first);
    // Starts recording; false without a capture device.
    bool Record(int rate, int channels);
    // Holds a playing where it is (nothing once it ended).
    void Pause();
    void Resume();
    // Ends playing or recording; no sink is called after the return.
    void Stop();
    bool Playing() const;
    bool Paused() const;
    bool Recording() const { return m_recording; }
    // The document frame played last.
    std::size_t Position() const;

private:
    void Run(int rate, int channels, std::shared_ptr<std::atomic<bool>> run);
    bool WaitWhilePaused();

    PositionSink m_position;
    RecordSink m_recorded;
    SampleSequence m_samples;
    std::size_t m_offset = 0; // the document frame of the first sample
    std::size_t m_frames = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_paused = false;
    bool m_stopping = false;
    std::size_t m_played = 0; // frames
    std::thread m_thread;
    std::unique_ptr<audiocontrols::CaptureBackend> m_capture;
    bool m_recording = false;
    // The flag of the latest run, cleared by Stop (the destructor's too): a
    // call it posted runs only while it is set.
    std::shared_ptr<std::atomic<bool>> m_run;
};

// What the radio tests share: the program folder with the radio module,
// an event log fed by the stream callback, tone analysis and ffprobe.
#pragma once

#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibHttpRadio2.h"
#include "support/RadioServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// One stream event copied out of the callback's record, so tests can read it long after the
// callback has returned.
struct RadioEvent {
    long code;
    std::string name, genre, contentType, artist, title, meta, fileName;
    unsigned bitrate, channels, rate, recordValue1;
    bool recordable;
};

class RadioEventLog {
public:
    // The context is the log itself, as MakeRadio passes it to SetCallback. Events can arrive on a
    // thread other than the test's, so the append holds the mutex that Events() also takes.
    static LONG Callback(StreamInfoRecord* r, void* context)
    {
        auto* log = static_cast<RadioEventLog*>(context);
        std::lock_guard<std::mutex> lock(log->m_mutex);
        // The braces fill RadioEvent by position, so their order must follow the struct's:
        // track[0] becomes artist and track[1] title. A field added in the middle of the struct
        // has to be added here at the same place.
        log->m_events.push_back({r->event, r->name, r->genre, r->contentType, r->track[0].text, r->track[1].text,
                                 r->meta.text, r->fileName, r->bitrate, r->channels, r->sampleRate,
                                 r->recordValue1, r->recordable != 0});
        return 1;
    }
    // Returns a copy, so callers can walk it without the lock while the callback goes on
    // appending.
    std::vector<RadioEvent> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    int Count(long code)
    {
        auto events = Events();
        return int(std::count_if(events.begin(), events.end(), [&](const RadioEvent& e) { return e.code == code; }));
    }
    // The count runs from the creation of the log, not from this call: waiting for a second event
    // of a code needs count = 2, and the wait is over at once if both are already logged.
    bool WaitFor(long code, int count = 1, int ms = 15000)
    {
        return WaitUntil([&] { return Count(code) >= count; }, std::chrono::milliseconds(ms));
    }
    // The last event of the code (zeroed when none).
    RadioEvent Last(long code)
    {
        auto events = Events();
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->code == code)
                return *it;
        return RadioEvent{};
    }
    std::vector<long> Codes()
    {
        std::vector<long> codes;
        // The vector returned by Events() lives until the loop ends, because the range-for binds
        // it to a reference.
        for (const RadioEvent& e : Events())
            codes.push_back(e.code);
        return codes;
    }

private:
    std::mutex m_mutex;
    std::vector<RadioEvent> m_events;
};

inline std::string BuildDir()
{
    const char* dir = std::getenv("MELODARA_BUILD_DIR");
    return dir ? dir : "..";
}

// Frequency of the first channel of interleaved 16-bit samples, by zero
// crossings; 0 for silence.
inline double ToneFrequency(const std::vector<std::int16_t>& samples, int channels, int rate, double* rms = nullptr)
{
    // A trailing partial frame is dropped. The channel count must not be zero here; WaveFrequency
    // checks it first.
    std::size_t frames = samples.size() / std::size_t(channels);
    double sum = 0;
    int crossings = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        double v = samples[i * std::size_t(channels)];
        sum += v * v;
        // Zero counts as positive, and the first frame has no predecessor to compare with.
        if (i && (samples[(i - 1) * std::size_t(channels)] < 0) != (v < 0))
            ++crossings;
    }
    double level = frames ? std::sqrt(sum / double(frames)) : 0;
    if (rms)
        *rms = level;
    // A period has two crossings. 4096 frames at 44100 Hz last 0.0929 s; 186 crossings make 93
    // periods, so about 1001 Hz. An RMS level under 100 counts as silence.
    return level < 100 || !frames ? 0 : crossings / 2.0 / (double(frames) / rate);
}

// ffprobe's duration in seconds of a file it reads without error; -1 else.
inline double ProbeDuration(const std::string& path)
{
    // Errors are merged into the output, so a message in front of the number makes strtod convert
    // nothing and the result -1.
    std::string command = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        if (::pclose(pipe) != 0)
            return -1;
    }
    char* end = nullptr;
    double value = std::strtod(out.c_str(), &end);
    return end == out.c_str() ? -1 : value;
}

class RadioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RadioServer::Available())
            GTEST_SKIP() << "icecast2, ffmpeg or curl is missing";
        CDSLibFiltersManager::SetProgramFolder(BuildDir() + "/app");
    }
    std::unique_ptr<CDSLibHttpRadio2> MakeRadio(const std::string& url)
    {
        HRESULT hr = E_FAIL;
        auto radio = std::make_unique<CDSLibHttpRadio2>(&hr);
        EXPECT_EQ(S_OK, hr);
        // The radio gets a plain pointer to the log, so the log must outlive it.
        EXPECT_EQ(S_OK, radio->SetCallback(0, 0, &log, &RadioEventLog::Callback));
        EXPECT_EQ(S_OK, radio->SetUrl(url.c_str()));
        EXPECT_EQ(S_OK, radio->CheckFilterVersion(3));
        return radio;
    }
    // The frequency of the wave data, once it holds a steady tone (the
    // decoder's first samples are silence); the last reading otherwise.
    double WaveFrequency(CDSLibHttpRadio2& radio)
    {
        double frequency = -1;
        WaitUntil(
            [&] {
                std::vector<std::int16_t> samples(8192);
                int count = 0;
                WAVEFORMATEX format{};
                // A failed call or an unset format only means another try.
                if (radio.GetWaveData(samples.data(), 8192, &count, &format) != S_OK || !format.nChannels)
                    return false;
                // Cut to what was delivered; zeros left at the end would lower the measured
                // frequency.
                samples.resize(std::size_t(count));
                frequency = ToneFrequency(samples, format.nChannels, int(format.nSamplesPerSec));
                return std::abs(frequency - 1000) < 30;
            },
            std::chrono::milliseconds(15000));
        return frequency;
    }
    bool LiveTone(RadioServer& server, const std::string& mount, int seconds)
    {
        server.StartTone(mount, seconds);
        return WaitUntil([&] { return server.MountLive(mount); }, std::chrono::milliseconds(15000));
    }

    RadioEventLog log;
};

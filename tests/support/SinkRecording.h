// Records the null sink's monitor (mono, 44.1 kHz) while it lives: what the
// programs under test gave the sound server, at the server's own pace.
#pragma once

#include "support/TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class SinkRecording {
public:
    SinkRecording()
    {
        std::string command = "parec --device=ci_sink.monitor --latency-msec=20 --format=s16le --rate=44100 "
                              "--channels=1 --raw '" +
                              m_raw + "' & echo $! > '" + m_dir.path() + "/parec.pid'";
        m_started = std::system(command.c_str()) == 0;
    }
    ~SinkRecording() { Stop(); }
    void Stop()
    {
        std::string pid = "$(cat '" + m_dir.path() + "/parec.pid')";
        if (m_started) // and wait (at most 2 s) until it has written what it had
            std::system(("kill " + pid + "; for i in $(seq 40); do kill -0 " + pid +
                         " 2>/dev/null || break; sleep 0.05; done").c_str());
        m_started = false;
    }
    // Every sample, once the recording has stopped.
    std::vector<std::int16_t> Samples()
    {
        Stop();
        return SoFar();
    }
    // The samples recorded until now, while it goes on.
    std::vector<std::int16_t> SoFar() const
    {
        std::ifstream in(m_raw, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

private:
    TempDir m_dir;
    std::string m_raw = m_dir.path() + "/sink.raw";
    bool m_started = false;
};

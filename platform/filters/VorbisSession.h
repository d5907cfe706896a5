// A libvorbisenc encoding session: the three header packets, then audio
// packets with their granule positions for planar float or interleaved
// 16-bit samples. Shared by the Ogg Vorbis encoder filter and the
// audio-file component.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <vorbis/codec.h>

namespace vorbis {

struct Packet {
    std::vector<std::uint8_t> data;
    std::int64_t granule = -1;
};

struct Setup {
    int channels = 2;
    long rate = 44100;
    long nominal = 192000; // bit/s
    long minimum = -1;     // bit/s, -1 for none
    long maximum = -1;
};

// Whether libvorbis has a mode for the setup.
bool CanEncode(const Setup& setup);

class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False when libvorbis has no mode for the setup.
    bool Open(const Setup& setup, const std::vector<std::pair<std::string, std::string>>& comments = {});
    // The identification, comment and setup headers, once after Open.
    std::vector<Packet> TakeHeaders();
    // Room for frames of planar float samples; Wrote hands them over.
    float** Buffer(int frames);
    bool Wrote(int frames, std::vector<Packet>* out);
    bool Encode(const short* interleaved, int frames, std::vector<Packet>* out);
    bool Drain(std::vector<Packet>* out);
    int Channels() const { return m_channels; }

private:
    bool Collect(std::vector<Packet>* out);

    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    bool m_initialised = false;
    bool m_started = false;
    int m_channels = 2;
    std::vector<Packet> m_headers;
};

} // namespace vorbis

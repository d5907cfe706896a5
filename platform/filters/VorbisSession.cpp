/*
 * Wraps one libvorbis encoding run. Open sets up the encoder and stores the header packets;
 * samples then go in through Encode, or through Buffer followed by Wrote, and Drain ends the
 * stream. Each handover of samples ends in Collect, which appends the finished packets to the
 * caller's list. The libvorbis structures carry the state between calls and nothing here locks
 * them, so a session belongs to one thread at a time.
 */
#include "platform/filters/VorbisSession.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstddef>

namespace vorbis {

namespace {

// The frames of interleaved samples handed to libvorbis at a time.
constexpr int kChunkFrames = 1024;

// Managed rates within the limits given; with no limit the nominal rate is
// an average (libvorbis's slow rate management off).
bool SetUp(vorbis_info* info, const Setup& setup)
{
    if (setup.channels < 1 || setup.channels > 8 || setup.rate <= 0 || setup.nominal <= 0)
        return false;
    if (vorbis_encode_setup_managed(info, setup.channels, setup.rate, setup.maximum, setup.nominal, setup.minimum) != 0)
        return false;
    // This request has to sit between the managed setup and vorbis_encode_setup_init, which fixes
    // the settings.
    if (setup.minimum < 0 && setup.maximum < 0 && vorbis_encode_ctl(info, OV_ECTL_RATEMANAGE2_SET, nullptr) != 0)
        return false;
    return vorbis_encode_setup_init(info) == 0;
}

// The bytes of an ogg_packet belong to libvorbis and are reused by later calls, hence the deep
// copy.
Packet Copy(const ogg_packet& packet)
{
    return {std::vector<std::uint8_t>(packet.packet, packet.packet + packet.bytes), packet.granulepos};
}

} // namespace

bool CanEncode(const Setup& setup)
{
    vorbis_info info;
    vorbis_info_init(&info);
    const bool ok = SetUp(&info, setup);
    vorbis_info_clear(&info);
    return ok;
}

Session::~Session()
{
    // Cleared in reverse order of setup, as the block refers to the dsp state and that to the
    // info. After a failed Open only the info and comment exist, which is why there are two flags.
    if (m_started) {
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
    }
    if (m_initialised) {
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
}

bool Session::Open(const Setup& setup, const std::vector<std::pair<std::string, std::string>>& comments)
{
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
    // Set before SetUp can fail, so the destructor frees both structures in that case too.
    m_initialised = true;
    if (!SetUp(&m_info, setup))
        return false;
    for (const auto& [name, value] : comments)
        vorbis_comment_add_tag(&m_comment, name.c_str(), value.c_str());
    m_channels = setup.channels;
    vorbis_analysis_init(&m_dsp, &m_info);
    vorbis_block_init(&m_dsp, &m_block);
    m_started = true;
    ogg_packet id, comment, codebooks;
    vorbis_analysis_headerout(&m_dsp, &m_comment, &id, &comment, &codebooks);
    for (const ogg_packet* p : {&id, &comment, &codebooks})
        m_headers.push_back(Copy(*p));
    return true;
}

std::vector<Packet> Session::TakeHeaders()
{
    return std::move(m_headers);
}

float** Session::Buffer(int frames)
{
    return vorbis_analysis_buffer(&m_dsp, frames);
}

bool Session::Wrote(int frames, std::vector<Packet>* out)
{
    // The count may not exceed what was asked of Buffer; 0 marks the end of the stream.
    vorbis_analysis_wrote(&m_dsp, frames);
    return Collect(out);
}

bool Session::Encode(const short* interleaved, int frames, std::vector<Packet>* out)
{
    // libvorbis moves what its buffer holds beyond each block it takes out
    // to the buffer's front: fed a little at a time, that stays a little.
    for (int done = 0; done < frames;) {
        // 2500 frames go in as 1024, 1024 and 452.
        const int chunk = std::min(frames - done, kChunkFrames);
        float** buffer = Buffer(chunk);
        // Widened before multiplying, so the sample offset of a long input does not overflow an
        // int.
        const short* in = interleaved + std::ptrdiff_t(done) * m_channels;
        for (int c = 0; c < m_channels; ++c) {
            float* channel = buffer[c];
            for (int i = 0; i < chunk; ++i)
                channel[i] = float(in[i * m_channels + c]) / 32768.0f;
        }
        if (!Wrote(chunk, out))
            return false;
        done += chunk;
    }
    return true;
}

bool Session::Drain(std::vector<Packet>* out)
{
    return Wrote(0, out);
}

bool Session::Collect(std::vector<Packet>* out)
{
    // A handover may complete no block or several, so out can gain any number of packets,
    // including none.
    while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
        // No packet is taken from vorbis_analysis directly: the block goes through the bitrate
        // manager, which hands its packets out below. On failure the packets already appended stay
        // in out.
        if (vorbis_analysis(&m_block, nullptr) != 0 || vorbis_bitrate_addblock(&m_block) != 0)
            return false;
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1)
            out->push_back(Copy(packet));
    }
    return true;
}

} // namespace vorbis

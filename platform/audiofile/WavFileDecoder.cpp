/*
 * Reads PCM and float samples from a WAV file's data range and queues them as 16-bit samples for
 * the caller. While the transfer format equals the file's, Read takes the direct path, which
 * copies or converts each sample by itself; otherwise it feeds blocks to a converter until enough
 * samples wait. Both paths draw on one file position, and both end when a read yields no whole
 * frame. The transfer format has to be chosen before the first Read.
 */
#include "platform/audiofile/WavFileDecoder.h"
#include "platform/win/FileIo.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/FFmpegAudioModule.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace audiofile {

namespace {

// The bytes FFmpeg's WAV demuxer reads at a time: what the converter is fed.
constexpr std::size_t kPacketBytes = 4096;

// Full scale needs this: a float of 1.0 becomes 32768, one more than 16 bits hold, and is cut to
// 32767.
int16_t Clip(long value)
{
    return int16_t(std::clamp<long>(value, -32768, 32767));
}

// One sample of the file as libswresample makes it a 16-bit one.
int16_t Sample16(const unsigned char* p, const WavHeader& header)
{
    switch (header.type) {
    // Unsigned 8-bit silence is 0x80, so the offset is taken off first: 0x80 gives 0, 0 gives
    // -32768 and 255 gives 32512.
    case SampleType::U8: return int16_t((unsigned(p[0]) - 0x80u) << 8);
    case SampleType::S16: return int16_t(p[0] | p[1] << 8);
    case SampleType::S32: {
        // Works for 3-byte and 4-byte samples alike, starting at byte 1 or 2; the lower bits are
        // cut off, not rounded.
        const unsigned char* top = p + header.bytesPerSample - 2; // the high 16 bits
        return int16_t(top[0] | top[1] << 8);
    }
    case SampleType::Float: {
        float value;
        std::memcpy(&value, p, sizeof value);
        return Clip(std::lrintf(value * float(1 << 15)));
    }
    case SampleType::Double: {
        double value;
        std::memcpy(&value, p, sizeof value);
        return Clip(std::lrint(value * double(1 << 15)));
    }
    }
    return 0;
}

// The samples as FFmpeg's PCM decoders give them to the converter.
SampleLayout LayoutOf(const WavHeader& header)
{
    return {header.type, false, header.channels, header.mask, header.rate};
}

} // namespace

std::unique_ptr<WavFileDecoder> WavFileDecoder::Open(const std::string& path)
{
    // The descriptor belongs to this function until the decoder is built, whose destructor closes
    // it from then on.
    const int fd = OpenRegularFile(path, O_RDONLY);
    WavHeader header;
    if (fd < 0)
        return nullptr;
    if (!ReadWavHeader(fd, &header)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<WavFileDecoder>(new WavFileDecoder(fd, header));
}

// The transfer format starts as the file's own, so reading works without a converter until another
// format is set.
WavFileDecoder::WavFileDecoder(int fd, const WavHeader& header)
    : m_fd(fd), m_header(header), m_position(header.dataStart), m_rate(header.rate), m_channels(header.channels)
{
}

WavFileDecoder::~WavFileDecoder()
{
    ::close(m_fd);
}

int64_t WavFileDecoder::Frames() const
{
    // The length is scaled to the transfer rate in 128 bits, so that the product cannot overflow,
    // and half the divisor is added to round to nearest: 3 frames at 44100 Hz read at 22050 Hz are
    // 1.5, given as 2.
    const __int128 frames = __int128(m_header.lengthFrames) * m_rate;
    return int64_t((frames + m_header.rate / 2) / m_header.rate);
}

std::string WavFileDecoder::FormatName() const
{
    std::string name = m_header.CodecName();
    name += ", " + std::to_string(m_header.rate) + " Hz";
    // A bit rate that is not positive is left out of the name; others are cut to whole kilobits,
    // 1411200 giving 1411.
    if (const int64_t bitRate = m_header.FileBitRate(); bitRate > 0)
        name += ", " + std::to_string(bitRate / 1000) + " kbit/s";
    return name + ", " + std::to_string(m_header.channels) + " channels";
}

long WavFileDecoder::SetTransferFormat(int rate, int channels)
{
    if (rate <= 0 || channels <= 0 || channels > 8)
        return kAudioFileBadArgument;
    if (m_started && (rate != m_rate || channels != m_channels))
        return kAudioFileBadArgument; // samples of the old format are queued
    m_convert.reset();
    if (rate != m_header.rate || channels != m_header.channels) {
        m_convert = ffmpeg::NewConverter(LayoutOf(m_header), {SampleType::S16, false, channels, 0, rate});
        if (!m_convert)
            return kAudioFileBadArgument;
    }
    m_rate = rate;
    m_channels = channels;
    return kAudioFileOk;
}

std::size_t WavFileDecoder::ReadRaw(std::size_t bytes)
{
    m_raw.resize(bytes);
    return ReadInto(m_raw.data(), bytes);
}

std::size_t WavFileDecoder::ReadInto(unsigned char* into, std::size_t bytes)
{
    const std::size_t block = std::size_t(m_header.BlockAlign());
    // Keeps the read inside the data chunk, so that chunks after it are never taken for samples;
    // at or past its end the size becomes 0.
    bytes = std::size_t(std::min<int64_t>(int64_t(bytes), std::max<int64_t>(0, m_header.dataEnd - m_position)));
    std::size_t done = 0;
    while (done < bytes) {
        // pread may return less than asked, hence the loop, and it leaves the descriptor's own
        // offset alone: m_position is the only record of where reading stands.
        const ssize_t n = ::pread(m_fd, into + done, bytes - done, off_t(m_position + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        m_failed = m_failed || n < 0; // the stream is cut short where the file failed
        if (n <= 0)
            break; // the file's end: what was read counts
        done += std::size_t(n);
    }
    // After a short read the position jumps to the data's end, so the next call reads nothing and
    // the caller sees the end.
    m_position = done < bytes ? m_header.dataEnd : m_position + int64_t(done);
    // Drops a frame cut off at the end: with 4-byte frames, 4098 bytes read count as 4096. Callers
    // ask for whole frames, so a remainder arises only there.
    return done - done % block;
}

long WavFileDecoder::Read(std::size_t count, std::span<const int16_t>* out)
{
    if (count < std::size_t(m_channels))
        return kAudioFileBadArgument; // an empty answer means the end
    // Hands out whole frames only: 5 samples asked for in stereo become 4.
    count -= count % std::size_t(m_channels);
    m_started = true;
    // Has to come before anything is added: it drops the samples of the previous answer, whose
    // span is no longer valid after this.
    m_pending.Begin();
    if (m_convert)
        ReadConverted(count);
    else if (!m_finished)
        ReadDirect(count);
    // The flag is never cleared, so after a failed read each later call fails too, and out is left
    // unset.
    if (m_failed)
        return kAudioFileDamaged;
    *out = m_pending.HandOut(count);
    return kAudioFileOk;
}

void WavFileDecoder::ReadDirect(std::size_t count)
{
    // Samples asked for become bytes in the file: 2048 stereo samples are 1024 frames, or 6144
    // bytes at 6 bytes a frame.
    const std::size_t wanted = count / std::size_t(m_channels) * std::size_t(m_header.BlockAlign());
    if (m_header.type == SampleType::S16 && std::endian::native == std::endian::little) {
        // The file's bytes are the samples: read into the queue itself.
        int16_t* out = m_pending.Grow(count);
        const std::size_t bytes = ReadInto(reinterpret_cast<unsigned char*>(out), wanted);
        // The queue was grown for the full count; near the end fewer bytes come, and 1000 of them
        // keep just 500 samples.
        m_pending.Made(bytes / sizeof(int16_t));
        m_finished = bytes == 0;
        return;
    }
    const std::size_t bytes = ReadRaw(wanted);
    m_finished = bytes == 0;
    const std::size_t samples = bytes / std::size_t(m_header.bytesPerSample);
    int16_t* out = m_pending.Grow(samples);
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = Sample16(&m_raw[i * std::size_t(m_header.bytesPerSample)], m_header);
}

// Feeds the converter the file's samples a demuxer packet at a time, as
// the FFmpeg path does, until count samples wait or the file ends.
void WavFileDecoder::ReadConverted(std::size_t count)
{
    const std::size_t block = std::size_t(m_header.BlockAlign());
    // The largest whole number of frames within the packet size: 12-byte frames give 341 * 12 =
    // 4092 bytes. A frame larger than the packet would give 0, so at least one frame is read.
    const std::size_t packet = std::max(block, kPacketBytes / block * block);
    while (m_pending.Size() < count && !m_finished) {
        const std::size_t bytes = ReadRaw(packet);
        const int frames = int(bytes / block);
        // The pass that finds the end still runs on below, with null input, to fetch what the
        // converter holds.
        m_finished = frames == 0;
        const uint8_t* in = m_raw.data();
        // SampleType has no 24-bit kind, so the three bytes go into the top of a 32-bit sample
        // with a zero low byte: 01 02 03 becomes 0x03020100.
        if (m_header.bytesPerSample == 3) {
            m_widened.resize(std::size_t(frames) * std::size_t(m_header.channels));
            for (std::size_t i = 0; i < m_widened.size(); ++i) {
                const unsigned char* p = &m_raw[i * 3];
                m_widened[i] = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
            }
            in = reinterpret_cast<const uint8_t*>(m_widened.data());
        }
        const int room = m_convert->Room(frames);
        if (room <= 0)
            continue;
        auto* dest = reinterpret_cast<uint8_t*>(m_pending.Grow(std::size_t(room) * std::size_t(m_channels)));
        const int made = m_convert->Convert(&dest, room, frames ? &in : nullptr, frames);
        // Room is only an upper bound, so the queue is cut back to the frames made; a negative
        // result, a failure, adds none.
        m_pending.Made(std::size_t(std::max(made, 0)) * std::size_t(m_channels));
    }
}

} // namespace audiofile

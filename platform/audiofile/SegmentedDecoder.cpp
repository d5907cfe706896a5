#include "platform/audiofile/SegmentedDecoder.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/PacketDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <utility>

namespace audiofile {

namespace {

// How far back a frame's main data may begin (the bit reservoir), and the
// frames the filter bank's overlap needs besides before the output is that
// of a decode from the start: with one frame besides, a mono VBR file
// still differed; with two, every file tried came out bit-identical, and
// two more frames are the margin.
constexpr int kReservoirBytes = 511;
constexpr std::size_t kOverlapFrames = 2;
constexpr std::size_t kMarginFrames = 2;

using Packets = std::vector<std::shared_ptr<AVPacket>>;
using Result = std::pair<long, SampleQueue>;

std::shared_ptr<AVPacket> Referenced(const AVPacket* packet)
{
    AVPacket* copy = av_packet_clone(packet);
    return std::shared_ptr<AVPacket>(copy, [](AVPacket* p) { av_packet_free(&p); });
}

// The frames at the end of a segment that the next one decodes first.
std::size_t LeadInOf(const Packets& packets)
{
    std::size_t frames = 0;
    int bytes = 0;
    while (frames < packets.size() && bytes < kReservoirBytes)
        bytes += packets[packets.size() - ++frames]->size;
    return std::min(packets.size(), frames + kOverlapFrames + kMarginFrames);
}

// Decodes a segment with a decoder of its own, dropping the lead-in's
// samples; the last segment drains the decoder and the converter.
Result DecodeSegment(const AVCodec* codec, const AVCodecParameters* stream, const Packets& packets,
                     std::size_t leadIn, bool last, const std::atomic<bool>& stop)
{
    Result result{kAudioFileOk, {}};
    const std::unique_ptr<PacketDecoder> decoder = PacketDecoder::Open(codec, stream);
    if (!decoder)
        return {kAudioFileDamaged, {}};
    for (std::size_t i = 0; i < packets.size() && !stop; ++i)
        if (!decoder->Decode(packets[i].get(), i < leadIn ? nullptr : &result.second))
            return {kAudioFileBadData, {}};
    if (last) {
        decoder->Decode(nullptr, &result.second);
        decoder->Flush(&result.second);
    }
    return result;
}

} // namespace

SegmentedDecoder::SegmentedDecoder(const AVCodec* codec, const AVCodecParameters* stream, int threads)
    : m_codec(codec),
      m_stream(avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); }),
      m_threads(std::size_t(std::clamp(threads, 1, kMostInFlight)))
{
    avcodec_parameters_copy(m_stream.get(), stream);
}

SegmentedDecoder::~SegmentedDecoder()
{
    m_stop = true;
    m_inFlight.clear(); // each future waits for its thread
}

void SegmentedDecoder::Add(const AVPacket* packet)
{
    m_gathered.push_back(Referenced(packet));
    if (m_gathered.size() - m_leadIn >= kSegmentFrames)
        Start(false);
}

void SegmentedDecoder::Finish()
{
    if (m_gathered.size() > m_leadIn)
        Start(true);
    m_gathered.clear();
}

void SegmentedDecoder::Start(bool last)
{
    auto run = [this, packets = m_gathered, leadIn = m_leadIn, last] {
        return DecodeSegment(m_codec, m_stream.get(), packets, leadIn, last, m_stop);
    };
    // Where no thread can be made, the segment is decoded when it is taken.
    m_inFlight.push_back(std::async(std::launch::async | std::launch::deferred, std::move(run)));
    m_leadIn = LeadInOf(m_gathered);
    m_gathered.erase(m_gathered.begin(), m_gathered.end() - long(m_leadIn));
}

long SegmentedDecoder::TakeOldest(SampleQueue* out)
{
    if (m_inFlight.empty())
        return kAudioFileOk;
    Result result = m_inFlight.front().get();
    m_inFlight.pop_front();
    const std::span<const int16_t> samples = result.second.HandOut(result.second.Size());
    std::copy(samples.begin(), samples.end(), out->Grow(samples.size()));
    return result.first;
}

} // namespace audiofile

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

// Decodes the segment's packets from the first given on, the lead-in's
// samples dropped; the last segment drains the decoder and the converter.
long DecodeFrom(PacketDecoder& decoder, const SegmentedDecoder::Segment& segment, std::size_t first,
                const std::atomic<bool>& stop, SampleQueue* out)
{
    for (std::size_t i = first; i < segment.packets.size() && !stop; ++i)
        if (!decoder.Decode(segment.packets[i].get(), i < segment.leadIn ? nullptr : out))
            return kAudioFileBadData;
    if (segment.last) {
        decoder.Decode(nullptr, out);
        decoder.Flush(out);
    }
    return kAudioFileOk;
}

// Decodes a segment with a decoder of its own, which it hands back.
SegmentedDecoder::Decoded DecodeSegment(const AVCodec* codec, const AVCodecParameters* stream,
                                        const SegmentedDecoder::Segment& segment, const std::atomic<bool>& stop)
{
    SegmentedDecoder::Decoded result;
    result.decoder = PacketDecoder::Open(codec, stream);
    if (!result.decoder) {
        result.status = kAudioFileDamaged;
        return result;
    }
    bool decoded = true;
    for (std::size_t i = 0; i < segment.leadIn && decoded; ++i)
        decoded = result.decoder->Decode(segment.packets[i].get(), nullptr);
    result.leadInDamaged = result.decoder->MetDamage();
    result.status = decoded ? DecodeFrom(*result.decoder, segment, segment.leadIn, stop, &result.samples)
                            : kAudioFileBadData;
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
    auto run = [this, segment = Segment{m_gathered, m_leadIn, last}] {
        Decoded decoded = DecodeSegment(m_codec, m_stream.get(), segment, m_stop);
        decoded.segment = segment;
        return decoded;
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
    Decoded result = m_inFlight.front().get();
    m_inFlight.pop_front();
    // A damaged frame in the lead-in leaves the decoder of one decode from
    // the start holding what the frames before it left, from further back
    // than any lead-in reaches: the segment is decoded on from where the
    // one before ended instead.
    if (result.status == kAudioFileOk && m_previous && result.leadInDamaged) {
        result.samples = SampleQueue();
        result.status = DecodeFrom(*m_previous, result.segment, result.segment.leadIn, m_stop, &result.samples);
        result.decoder = std::move(m_previous);
    }
    m_previous = std::move(result.decoder);
    const std::span<const int16_t> samples = result.samples.HandOut(result.samples.Size());
    std::copy(samples.begin(), samples.end(), out->Grow(samples.size()));
    return result.status;
}

} // namespace audiofile

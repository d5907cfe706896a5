// Decoding an MP3 stream on several cores. The demuxed packets (one MP3
// frame each, with the skip the demuxer attached to the first and last
// ones: encoder delay, the LAME tag's gapless skip, padding) are cut into
// segments, each decoded by a decoder of its own on a thread of its own.
// A segment begins a few frames early, enough for the bit reservoir (up
// to 511 bytes of the frames before) and the filter bank's overlap, and
// the samples of those lead-in frames are dropped: so every segment gives
// exactly the samples one decode of the whole stream gives there. A
// segment whose lead-in holds a damaged frame is decoded on from where
// the one before ended, with that segment's decoder. At most
// kMostInFlight segments (one per core where there are fewer cores) are
// decoded ahead of the caller, who takes the samples of the oldest in
// order: what is decoded ahead, and the allocator's arenas of the threads
// that hold it, stay a few megabytes however many cores there are. Part of
// the FFmpeg module.
#pragma once

#include "platform/audiofile/PacketDecoder.h"
#include "platform/audiofile/SampleQueue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

struct AVCodec;
struct AVCodecParameters;
struct AVPacket;

namespace audiofile {

class SegmentedDecoder {
public:
    // Frames a segment decodes and keeps.
    static constexpr std::size_t kSegmentFrames = 256;
    // Segments decoded at once at most.
    static constexpr int kMostInFlight = 3;

    // A segment's packets, the lead-in first, and what its decode gave:
    // the decoder as the segment's last frame left it, too.
    struct Segment {
        std::vector<std::shared_ptr<AVPacket>> packets;
        std::size_t leadIn = 0;
        bool last = false;
    };
    struct Decoded {
        long status = 0; // an AudioFileError code
        SampleQueue samples;
        std::unique_ptr<PacketDecoder> decoder;
        bool leadInDamaged = false;
        Segment segment;
    };

    SegmentedDecoder(const AVCodec* codec, const AVCodecParameters* stream, int threads);
    // Stops the segments in flight (each at its next frame) and waits for them.
    ~SegmentedDecoder();
    SegmentedDecoder(const SegmentedDecoder&) = delete;
    SegmentedDecoder& operator=(const SegmentedDecoder&) = delete;

    // Whether as many segments are in flight as may be.
    bool Busy() const { return m_inFlight.size() >= m_threads; }
    bool Idle() const { return m_inFlight.empty(); }
    // Takes a reference to the packet; a full segment starts decoding.
    void Add(const AVPacket* packet);
    // The end of the stream: what is gathered starts as the last segment.
    void Finish();
    // Adds the oldest segment's samples (interleaved, 16-bit, the stream's
    // own rate and channels) to the queue, waiting for them; an
    // AudioFileError code.
    long TakeOldest(SampleQueue* out);

private:
    void Start(bool last);

    const AVCodec* m_codec;
    std::shared_ptr<AVCodecParameters> m_stream;
    std::size_t m_threads;
    std::vector<std::shared_ptr<AVPacket>> m_gathered; // the lead-in first
    std::size_t m_leadIn = 0;
    std::atomic<bool> m_stop{false};
    std::deque<std::future<Decoded>> m_inFlight;
    std::unique_ptr<PacketDecoder> m_previous; // the decoder of the segment taken last
};

} // namespace audiofile

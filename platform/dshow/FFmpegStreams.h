// libavformat over a byte source, and the push pins of its streams: the
// open demuxer reads through an AVIOContext and keeps the packets read for
// one stream in the queues of the others; each stream pin serves one
// stream's packets with times from 0, duration and seeking. The demux
// class and the DVD source stand on them.
#pragma once

#include "platform/dshow/ByteSource.h"
#include "platform/dshow/SourceStream.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace ffmpegstreams {

constexpr int kIoBufferSize = 32768;
constexpr REFERENCE_TIME kNoTime = std::numeric_limits<REFERENCE_TIME>::min();
constexpr LONG kAudioBuffer = 64 * 1024;
constexpr LONG kVideoBuffer = 512 * 1024;

inline REFERENCE_TIME ToUnits(int64_t value, AVRational base)
{
    return av_rescale_q(value, base, AVRational{1, int(kUnitsPerSecond)});
}

// The encoder padding at the end of an audio packet, in 100-ns units.
inline REFERENCE_TIME PaddingOf(const AVPacket* packet, const AVStream* s)
{
    size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 8 || s->codecpar->sample_rate <= 0)
        return 0;
    return ToUnits(AV_RL32(skip + 4), AVRational{1, s->codecpar->sample_rate});
}

} // namespace ffmpegstreams

// The open demuxer, shared by the output streams: packets read for one
// stream wait in the queues of the others.
class CFFmpegInput {
public:
    explicit CFFmpegInput(std::shared_ptr<CByteSource> bytes) : m_bytes(std::move(bytes)) {}
    ~CFFmpegInput()
    {
        if (m_context) {
            AVIOContext* io = m_context->pb;
            avformat_close_input(&m_context);
            if (io)
                av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // A null demuxer: libavformat probes the data.
    HRESULT Open(const char* demuxer)
    {
        const AVInputFormat* format = demuxer ? av_find_input_format(demuxer) : nullptr;
        auto* buffer = static_cast<unsigned char*>(av_malloc(ffmpegstreams::kIoBufferSize));
        AVIOContext* io = buffer ? avio_alloc_context(buffer, ffmpegstreams::kIoBufferSize, 0, this, &Read, nullptr, &Seek) : nullptr;
        m_context = avformat_alloc_context();
        if ((demuxer && !format) || !io || !m_context) {
            if (io)
                av_freep(&io->buffer);
            else
                av_free(buffer);
            avio_context_free(&io);
            return E_OUTOFMEMORY;
        }
        m_context->pb = io;
        m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&m_context, nullptr, format, nullptr) < 0) {
            av_freep(&io->buffer);
            avio_context_free(&io);
            return VFW_E_INVALID_FILE_FORMAT;
        }
        if (avformat_find_stream_info(m_context, nullptr) < 0)
            return VFW_E_INVALID_FILE_FORMAT;
        m_queues.resize(m_context->nb_streams);
        m_inWindow.assign(m_context->nb_streams, true);
        m_wanted.resize(m_context->nb_streams);
        m_served.assign(m_context->nb_streams, false);
        return S_OK;
    }

    AVFormatContext* Context() const { return m_context; }
    void Want(int stream, bool wanted)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted[stream] = wanted;
    }

    // Only the packets from `start` to `stop` of the whole stream (times from
    // the first packet of any stream) go out, with times from `start`.
    void SetWindow(REFERENCE_TIME start, REFERENCE_TIME stop)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_windowed = true;
        m_windowStart = start;
        m_windowStop = stop;
        m_lastSeek = ffmpegstreams::kNoTime; // the first start goes to the window
    }

    REFERENCE_TIME Duration(int stream) const
    {
        if (m_windowed)
            return m_windowStop - m_windowStart;
        const AVStream* s = m_context->streams[stream];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            return ffmpegstreams::ToUnits(s->duration, s->time_base);
        return m_context->duration > 0 ? ffmpegstreams::ToUnits(m_context->duration, AV_TIME_BASE_Q) : 0;
    }

    // The next packet of the stream; false at the end or on a read error.
    bool Next(int stream, std::vector<BYTE>* data, REFERENCE_TIME* time, REFERENCE_TIME* end)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_queues[stream].empty()) {
            if (!ReadPacket())
                return false;
        }
        m_served[stream] = true;
        Packet& packet = m_queues[stream].front();
        *data = std::move(packet.data);
        *time = packet.time;
        *end = packet.end;
        m_queues[stream].pop_front();
        return true;
    }

    // The streams restart one after another (each pin's thread): a stream
    // that took nothing since the last seek to the same time keeps its
    // queue, so the others do not get their packets again.
    void Seek(int stream, REFERENCE_TIME start)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (start == m_lastSeek && !m_served[stream])
            return;
        m_lastSeek = start;
        m_served.assign(m_served.size(), false);
        start += m_windowStart;
        if (start <= 0 && m_atStart)
            return; // a seek by time would land after the first packets of some streams
        for (auto& queue : m_queues)
            queue.clear();
        m_atStart = start <= 0;
        // A program stream goes back to its first pack by bytes, for the same reason.
        if (start <= 0 && (m_context->iformat->flags & AVFMT_TS_DISCONT)) {
            av_seek_frame(m_context, -1, 0, AVSEEK_FLAG_BYTE);
            return;
        }
        // In a window, packets before it are dropped: seek early enough for
        // the audio a multiplexer puts ahead of the video.
        if (m_windowed)
            start = std::max<REFERENCE_TIME>(start - kWindowRunIn, 0);
        int64_t target = av_rescale(start, AV_TIME_BASE, kUnitsPerSecond);
        if (m_context->start_time != AV_NOPTS_VALUE)
            target += m_context->start_time;
        av_seek_frame(m_context, -1, target, AVSEEK_FLAG_BACKWARD);
    }

private:
    struct Packet {
        std::vector<BYTE> data;
        REFERENCE_TIME time;
        REFERENCE_TIME end;
    };

    bool ReadPacket()
    {
        m_atStart = false;
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            return false;
        bool read = av_read_frame(m_context, packet) >= 0;
        if (read && packet->stream_index >= 0 && packet->stream_index < int(m_queues.size()) &&
            m_wanted[packet->stream_index]) {
            const AVStream* s = m_context->streams[packet->stream_index];
            int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            REFERENCE_TIME time = ffmpegstreams::kNoTime, end = ffmpegstreams::kNoTime;
            if (pts != AV_NOPTS_VALUE) {
                int64_t origin = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
                time = m_windowed ? ffmpegstreams::ToUnits(pts, s->time_base) - WindowOrigin()
                                  : ffmpegstreams::ToUnits(pts - origin, s->time_base);
                end = packet->duration > 0 ? time + ffmpegstreams::ToUnits(packet->duration, s->time_base) - ffmpegstreams::PaddingOf(packet, s) : time;
                m_inWindow[packet->stream_index] = !m_windowed || (time >= 0 && time < m_windowStop - m_windowStart);
            }
            if (m_inWindow[packet->stream_index])
                m_queues[packet->stream_index].push_back(
                    {std::vector<BYTE>(packet->data, packet->data + packet->size), time, end});
        }
        av_packet_free(&packet);
        return read;
    }

    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<CFFmpegInput*>(opaque);
        LONG n = LONG(std::clamp<LONGLONG>(self->m_bytes->Size() - self->m_position, 0, size));
        if (n == 0)
            return AVERROR_EOF;
        if (self->m_bytes->ReadBytes(self->m_position, n, buffer) != S_OK)
            return AVERROR(EIO);
        self->m_position += n;
        return n;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<CFFmpegInput*>(opaque);
        LONGLONG total = self->m_bytes->Size();
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return total;
        case SEEK_SET: break;
        case SEEK_CUR: offset += self->m_position; break;
        case SEEK_END: offset += total; break;
        default: return AVERROR(EINVAL);
        }
        if (offset < 0)
            return AVERROR(EINVAL);
        self->m_position = offset;
        return offset;
    }

    std::shared_ptr<CByteSource> m_bytes;
    LONGLONG m_position = 0;
    AVFormatContext* m_context = nullptr;
    std::mutex m_mutex;
    std::vector<std::deque<Packet>> m_queues;
    std::vector<bool> m_wanted;
    std::vector<bool> m_served; // whether the stream took a packet since the last seek
    REFERENCE_TIME m_lastSeek = 0;
    bool m_atStart = true; // nothing read since the start
    static constexpr REFERENCE_TIME kWindowRunIn = 2 * kUnitsPerSecond;
    // The window's start as a time of the streams' clock.
    REFERENCE_TIME WindowOrigin() const
    {
        REFERENCE_TIME first = m_context->start_time != AV_NOPTS_VALUE
                                   ? ffmpegstreams::ToUnits(m_context->start_time, AV_TIME_BASE_Q)
                                   : 0;
        return first + m_windowStart;
    }
    bool m_windowed = false;
    REFERENCE_TIME m_windowStart = 0;
    REFERENCE_TIME m_windowStop = 0;
    std::vector<bool> m_inWindow; // whether the stream's last timed packet was in the window
};

class CFFmpegStream : public CSourceStream {
public:
    CFFmpegStream(CBaseFilter* filter, std::shared_ptr<CFFmpegInput> input, int index, CMediaType type,
                  const WideString& name)
        : CSourceStream(filter, name), m_input(std::move(input)), m_index(index), m_type(std::move(type))
    {
    }

    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == m_type ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }
    HRESULT CompleteConnect(IPin* receive) override
    {
        HRESULT hr = CSourceStream::CompleteConnect(receive);
        if (SUCCEEDED(hr))
            m_input->Want(m_index, true);
        return hr;
    }
    HRESULT BreakConnect() override
    {
        m_input->Want(m_index, false);
        return CSourceStream::BreakConnect();
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        request->cBuffers = std::max<LONG>(request->cBuffers, 4);
        request->cbBuffer = std::max(request->cbBuffer, m_type.majortype == MEDIATYPE_Video ? ffmpegstreams::kVideoBuffer : ffmpegstreams::kAudioBuffer);
        ALLOCATOR_PROPERTIES actual;
        return allocator->SetProperties(request, &actual);
    }
    void OnRestart(REFERENCE_TIME start) override
    {
        m_input->Seek(m_index, start);
        m_pending.clear();
        m_offset = 0;
    }
    REFERENCE_TIME Duration() override { return m_input->Duration(m_index); }
    const CMediaType& Type() const { return m_type; }

    // A packet larger than the sample goes out in several samples.
    HRESULT FillBuffer(IMediaSample* sample) override
    {
        if (m_offset >= m_pending.size()) {
            m_offset = 0;
            if (!m_input->Next(m_index, &m_pending, &m_time, &m_end))
                return S_FALSE;
        }
        BYTE* data;
        sample->GetPointer(&data);
        LONG length = LONG(std::min<std::size_t>(sample->GetSize(), m_pending.size() - m_offset));
        std::memcpy(data, m_pending.data() + m_offset, length);
        sample->SetActualDataLength(length);
        sample->SetSyncPoint(m_offset == 0);
        if (m_offset == 0 && m_time != ffmpegstreams::kNoTime) {
            REFERENCE_TIME start = m_time - StreamStart(), end = m_end - StreamStart();
            sample->SetTime(&start, &end);
        } else {
            sample->SetTime(nullptr, nullptr);
        }
        m_offset += length;
        return S_OK;
    }

private:
    std::shared_ptr<CFFmpegInput> m_input;
    int m_index;
    CMediaType m_type;
    std::vector<BYTE> m_pending;
    std::size_t m_offset = 0;
    REFERENCE_TIME m_time = ffmpegstreams::kNoTime;
    REFERENCE_TIME m_end = ffmpegstreams::kNoTime;
};


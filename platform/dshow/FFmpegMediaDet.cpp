/*
 * Reports the audio and video streams of a file without building a graph. put_Filename opens the
 * file with libavformat, copies type, length and frame rate of its streams into a list and closes
 * the file again, so the getters answer from memory. They speak of the current stream, which is
 * the first after a new file name until put_CurrentStream picks another. One lock guards the name,
 * the list and the index.
 */
#include "platform/dshow/MediaDet.h"
#include "platform/win/FileIo.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/UnknownObject.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/FFmpegMediaTypes.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/StreamSubtype.h"
#include "platform/win/Sync.h"
#include "platform/win/WideText.h"

#include <vector>

namespace {

constexpr WORD kVorbisTag = 0x674F;

// Copied byte for byte into the format block, so the order and width of the fields are the layout
// a decoder reads: six fields of 4 bytes, 24 in all, with no padding.
struct VorbisBlock {
    DWORD channels;
    DWORD samplesPerSec;
    DWORD minBitsPerSec;
    DWORD avgBitsPerSec;
    DWORD maxBitsPerSec;
    float quality;
};

CMediaType VorbisType(const AVCodecParameters* p)
{
    // Only the average bit rate is known from the codec parameters; the minimum, the maximum and
    // the quality stay 0.
    VorbisBlock block{DWORD(p->ch_layout.nb_channels), DWORD(p->sample_rate), 0, DWORD(p->bit_rate), 0, 0.0f};
    CMediaType mt;
    mt.SetType(MEDIATYPE_Audio);
    mt.SetSubtype(dshow::SubtypeFromTag(kVorbisTag));
    mt.SetFormatType(FORMAT_VorbisFormat);
    mt.SetFormat(reinterpret_cast<const BYTE*>(&block), sizeof(block));
    return mt;
}

struct DetectedStream {
    CMediaType type;
    double length = 0;
    double frameRate = 0;
};

// Seconds, from the stream's own duration where it has one: 450000 ticks of 1/90000 give 5.0.
// Otherwise the whole file's duration serves, counted in microseconds, and 0 stands for unknown.
double LengthOf(const AVFormatContext* context, const AVStream* s)
{
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        return double(s->duration) * av_q2d(s->time_base);
    return context->duration > 0 ? double(context->duration) / AV_TIME_BASE : 0.0;
}

// The audio and video streams of the file, in its order.
HRESULT ReadStreams(const std::string& path, std::vector<DetectedStream>* streams)
{
    // Tested first so that an absent or unreadable file gets a different error from one
    // libavformat cannot parse.
    if (!IsReadableRegularFile(path))
        return VFW_E_NOT_FOUND;
    // Null makes avformat_open_input allocate the context; it also frees it on failure, so the
    // early return below has nothing to close.
    AVFormatContext* context = nullptr;
    // The file protocol by name, so that no part of the path picks another protocol.
    if (avformat_open_input(&context, ("file:" + path).c_str(), nullptr, nullptr) < 0)
        return VFW_E_INVALID_FILE_FORMAT;
    // The failure is kept in hr rather than returned, because the open context must still reach
    // avformat_close_input.
    HRESULT hr = avformat_find_stream_info(context, nullptr) < 0 ? VFW_E_INVALID_FILE_FORMAT : S_OK;
    for (unsigned i = 0; SUCCEEDED(hr) && i < context->nb_streams; ++i) {
        const AVStream* s = context->streams[i];
        const AVCodecParameters* p = s->codecpar;
        DetectedStream d;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO)
            d.type = p->codec_id == AV_CODEC_ID_VORBIS ? VorbisType(p) : dshow::WaveTypeOf(p);
        else if (p->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            d.type = dshow::VideoInfoTypeOf(s);
            // A zero denominator means no average rate and would divide by zero; 30000/1001 gives
            // about 29.97.
            d.frameRate = s->avg_frame_rate.den > 0 ? av_q2d(s->avg_frame_rate) : 0.0;
        } else
            continue;
        d.length = LengthOf(context, s);
        // Other streams were skipped above, so indexes count audio and video only: with a subtitle
        // stream between two such streams, index 1 is libavformat's stream 2.
        streams->push_back(std::move(d));
    }
    avformat_close_input(&context);
    return hr;
}

class CMediaDet : public CUnknown, public IMediaDet {
public:
    explicit CMediaDet(IUnknown* outer) : CUnknown(outer) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IMediaDet)
            return GetInterface(static_cast<IMediaDet*>(this), out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }

    HRESULT get_OutputStreams(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        CAutoLock lock(m_lock);
        *count = LONG(m_streams.size());
        return S_OK;
    }
    HRESULT get_CurrentStream(LONG* index) override
    {
        if (!index)
            return E_POINTER;
        CAutoLock lock(m_lock);
        *index = m_current;
        return S_OK;
    }
    HRESULT put_CurrentStream(LONG index) override
    {
        CAutoLock lock(m_lock);
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        // Before a file is read, every index fails here.
        if (index < 0 || std::size_t(index) >= m_streams.size())
            return E_INVALIDARG;
        m_current = index;
        return S_OK;
    }
    // What the current stream answers into out: E_POINTER for no out,
    // E_INVALIDARG without a current stream.
    template <class T, class Read> HRESULT FromCurrent(T* out, Read read)
    {
        if (!out)
            return E_POINTER;
        CAutoLock lock(m_lock);
        // The pointer leads into m_streams, which put_Filename may clear, so read has to run while
        // the lock is held.
        const DetectedStream* s = Current();
        return s ? read(*s, *out) : E_INVALIDARG;
    }
    HRESULT get_StreamType(GUID* major) override
    {
        return FromCurrent(major, [](const DetectedStream& s, GUID& out) -> HRESULT {
            out = s.type.majortype;
            return S_OK;
        });
    }
    HRESULT get_StreamLength(double* seconds) override
    {
        return FromCurrent(seconds, [](const DetectedStream& s, double& out) -> HRESULT {
            out = s.length;
            return S_OK;
        });
    }
    HRESULT get_Filename(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        CAutoLock lock(m_lock);
        *name = SysAllocStringLen(m_name.data(), UINT(m_name.size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_Filename(BSTR name) override
    {
        if (!name)
            return E_POINTER;
        // Held while the file is read, so calls from other threads wait and never see a
        // half-filled list.
        CAutoLock lock(m_lock);
        // The former file is forgotten before the new one is tried. After a failure the object is
        // as if no file had been set: no name, no streams. A readable file with neither audio nor
        // video succeeds with a count of 0.
        m_streams.clear();
        m_current = 0;
        // The length comes from the BSTR's own prefix, not from a search for a terminator.
        m_name.assign(name, SysStringLen(name));
        HRESULT hr = ReadStreams(ToNarrowText(m_name), &m_streams);
        if (FAILED(hr)) {
            m_streams.clear();
            m_name.clear();
        }
        return hr;
    }
    HRESULT get_StreamMediaType(AM_MEDIA_TYPE* mt) override
    {
        // CopyMediaType duplicates the format block, so the caller owns and frees its copy, which
        // outlives a change of file.
        return FromCurrent(mt, [](const DetectedStream& s, AM_MEDIA_TYPE& out) -> HRESULT { return CopyMediaType(&out, &s.type); });
    }
    HRESULT get_FrameRate(double* rate) override
    {
        return FromCurrent(rate, [](const DetectedStream& s, double& out) -> HRESULT {
            // An audio stream is refused rather than reported with a rate of 0, which for video
            // means unknown.
            if (s.type.majortype != MEDIATYPE_Video)
                return VFW_E_INVALIDMEDIATYPE;
            out = s.frameRate;
            return S_OK;
        });
    }

private:
    const DetectedStream* Current() const
    {
        // m_current is never negative, since put_CurrentStream refuses that and put_Filename
        // resets it to 0. With an empty list, 0 is already out of range and the answer is null.
        return std::size_t(m_current) < m_streams.size() ? &m_streams[std::size_t(m_current)] : nullptr;
    }

    CCriticalSection m_lock;
    WideString m_name;
    std::vector<DetectedStream> m_streams;
    LONG m_current = 0;
};

} // namespace

namespace dshow {
HRESULT CreateMediaDet(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CMediaDet(outer), iid, out);
}
} // namespace dshow

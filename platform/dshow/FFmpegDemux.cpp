#include "platform/dshow/FFmpegDemux.h"

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/FFmpegStreams.h"
#include "platform/dshow/StreamSubtype.h"

#include <vector>

struct DemuxVariant {
    CLSID clsid;
    std::vector<std::pair<GUID, const char*>> demuxers; // input subtype, libavformat demuxer
    std::vector<AVCodecID> codecs;                      // the streams it offers
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** out);
};

using ffmpegstreams::ToUnits;

namespace {

template <const DemuxVariant& V>
HRESULT CreateVariant(IUnknown* outer, REFIID iid, void** out);

extern const DemuxVariant kMpeg1Splitter;

const DemuxVariant kMpeg1Splitter = {
    CLSID_MPEG1Splitter,
    {{MEDIASUBTYPE_MPEG1System, "mpeg"}, {MEDIASUBTYPE_MPEG1Audio, "mp3"}, {MEDIASUBTYPE_MPEG1Video, "mpegvideo"}},
    {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_MPEG1VIDEO},
    &CreateVariant<kMpeg1Splitter>,
};

template <const DemuxVariant& V>
HRESULT CreateVariant(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CFFmpegDemux(V, outer), iid, out);
}

// MPEG1VIDEOINFO: a VIDEOINFOHEADER, the start time code and the sequence header.
CMediaType Mpeg1VideoType(const AVStream* s)
{
    const AVCodecParameters* p = s->codecpar;
    std::vector<BYTE> block(sizeof(VIDEOINFOHEADER) + 8 + std::max(p->extradata_size, 4));
    auto* v = reinterpret_cast<VIDEOINFOHEADER*>(block.data());
    v->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v->bmiHeader.biWidth = p->width;
    v->bmiHeader.biHeight = p->height;
    v->dwBitRate = DWORD(p->bit_rate);
    if (s->avg_frame_rate.num > 0)
        v->AvgTimePerFrame = ToUnits(1, av_inv_q(s->avg_frame_rate));
    DWORD sequence = DWORD(p->extradata_size);
    std::memcpy(block.data() + sizeof(VIDEOINFOHEADER) + 4, &sequence, 4);
    if (p->extradata_size > 0)
        std::memcpy(block.data() + sizeof(VIDEOINFOHEADER) + 8, p->extradata, p->extradata_size);
    CMediaType mt;
    mt.SetType(MEDIATYPE_Video);
    mt.SetSubtype(MEDIASUBTYPE_MPEG1Payload);
    mt.SetFormatType(FORMAT_MPEGVideo);
    mt.SetFormat(block.data(), ULONG(sizeof(VIDEOINFOHEADER) + 8 + sequence));
    return mt;
}

CMediaType AudioType(const AVCodecParameters* p)
{
    WAVEFORMATEX wf{};
    wf.wFormatTag = p->codec_id == AV_CODEC_ID_MP3 ? WAVE_FORMAT_MPEGLAYER3 : 0x0050;
    wf.nChannels = WORD(p->ch_layout.nb_channels);
    wf.nSamplesPerSec = DWORD(p->sample_rate);
    wf.nAvgBytesPerSec = DWORD(p->bit_rate / 8);
    wf.nBlockAlign = 1;
    CMediaType mt;
    mt.SetType(MEDIATYPE_Audio);
    mt.SetSubtype(dshow::SubtypeFromTag(wf.wFormatTag));
    mt.SetFormatType(FORMAT_WaveFormatEx);
    mt.SetFormat(&wf, sizeof(wf));
    return mt;
}

// The upstream reader as the demuxer's byte source.
class CAsyncReaderBytes : public CByteSource {
public:
    explicit CAsyncReaderBytes(IAsyncReader* reader) : m_reader(reader) {}
    LONGLONG Size() override
    {
        LONGLONG total = 0, available = 0;
        return SUCCEEDED(m_reader->Length(&total, &available)) ? total : 0;
    }
    HRESULT ReadBytes(LONGLONG position, LONG length, BYTE* buffer) override
    {
        return m_reader->SyncRead(position, length, buffer);
    }

private:
    ComPtr<IAsyncReader> m_reader;
};

} // namespace

CFFmpegDemux::CFFmpegDemux(const DemuxVariant& variant, IUnknown* outer)
    : CPullParser(variant.clsid, outer), m_variant(variant)
{
}

CFFmpegDemux::~CFFmpegDemux() = default;

void CFFmpegDemux::RegisterClasses()
{
    com::RegisterClass(kMpeg1Splitter.clsid, kMpeg1Splitter.create);
}

HRESULT CFFmpegDemux::CheckStream(const CMediaType* mt)
{
    for (auto& [subtype, demuxer] : m_variant.demuxers)
        if (mt->subtype == subtype)
            return S_OK;
    return S_FALSE;
}

HRESULT CFFmpegDemux::Open(IAsyncReader* reader, Outputs* outputs)
{
    const char* demuxer = nullptr;
    for (auto& [subtype, name] : m_variant.demuxers)
        if (GetPin(0)->CurrentMediaType().subtype == subtype)
            demuxer = name;
    auto input = std::make_shared<CFFmpegInput>(std::make_shared<CAsyncReaderBytes>(reader));
    HRESULT hr = demuxer ? input->Open(demuxer) : VFW_E_TYPE_NOT_ACCEPTED;
    if (FAILED(hr))
        return hr;
    AVFormatContext* context = input->Context();
    int audio = 0, video = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* p = context->streams[i]->codecpar;
        if (std::find(m_variant.codecs.begin(), m_variant.codecs.end(), p->codec_id) == m_variant.codecs.end())
            continue;
        bool isVideo = p->codec_type == AVMEDIA_TYPE_VIDEO;
        if (!isVideo && (p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0))
            continue;
        char name[32];
        std::snprintf(name, sizeof(name), isVideo ? "Video %d" : "Audio %d", isVideo ? video++ : audio++);
        CMediaType type = isVideo ? Mpeg1VideoType(context->streams[i]) : AudioType(p);
        outputs->push_back(std::make_unique<CFFmpegStream>(this, input, int(i), std::move(type), ToWideText(name)));
    }
    if (outputs->empty())
        return VFW_E_INVALID_FILE_FORMAT;
    m_input = std::move(input);
    return S_OK;
}

void CFFmpegDemux::Close()
{
    m_input.reset();
}

/*
 * Splits a media file into one output pin per usable stream with libavformat, in five variants
 * that differ only in a table. The table gives the class id, the demuxer for each input subtype,
 * the codecs offered and the function that builds an output's media type. CheckStream accepts an
 * input by that table; Open then picks the demuxer, opens it over the connected reader and makes
 * the outputs, and Close drops the input again. The streams share one CFFmpegInput with the
 * filter.
 */
#include "platform/dshow/FFmpegDemux.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/FFmpegMediaTypes.h"
#include "platform/dshow/FFmpegStreams.h"
#include "platform/dshow/ReaderBytes.h"
#include "platform/dshow/StreamSubtype.h"

#include <vector>

struct DemuxVariant {
    CLSID clsid;
    // Input subtype and libavformat demuxer; a null demuxer probes the data.
    std::vector<std::pair<GUID, const char*>> demuxers;
    std::vector<AVCodecID> codecs; // the streams it offers; empty: every stream
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** out);
    CMediaType (*typeOf)(const AVStream* s);            // the media type of an output
    bool streamSelect;                                  // answers IAMStreamSelect
};

using ffmpegstreams::ToUnits;

namespace {

// Each table holds the address of the instance made for itself, so the template is declared before
// the tables and defined after them.
template <const DemuxVariant& V>
HRESULT CreateVariant(IUnknown* outer, REFIID iid, void** out);

CMediaType Mpeg1SplitterType(const AVStream* s);
CMediaType Mpeg2SplitterType(const AVStream* s);
CMediaType BitmapOrWaveType(const AVStream* s);

extern const DemuxVariant kMpeg1Splitter, kMpeg2Splitter, kAviSplitter, kDvSplitter, kAnySplitter;

// Takes bare audio and video streams as well as system streams. The codec list matters because the
// "mpeg" demuxer also finds streams such as AC-3 or MPEG-2 video, which this variant leaves out.
const DemuxVariant kMpeg1Splitter = {
    CLSID_MPEG1Splitter,
    {{MEDIASUBTYPE_MPEG1System, "mpeg"}, {MEDIASUBTYPE_MPEG1Audio, "mp3"}, {MEDIASUBTYPE_MPEG1Video, "mpegvideo"}},
    {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_MPEG1VIDEO},
    &CreateVariant<kMpeg1Splitter>,
    &Mpeg1SplitterType,
    false,
};

// MPEG-1 system and MPEG-2 program streams share one demuxer. This is the only variant that
// answers IAMStreamSelect.
const DemuxVariant kMpeg2Splitter = {
    CLSID_MPEG2Splitter,
    {{MEDIASUBTYPE_MPEG2_PROGRAM, "mpeg"}, {MEDIASUBTYPE_MPEG2_TRANSPORT, "mpegts"},
     {MEDIASUBTYPE_MPEG2_VIDEO, "mpegvideo"}, {MEDIASUBTYPE_MPEG1Video, "mpegvideo"},
     {MEDIASUBTYPE_MPEG1System, "mpeg"}},
    {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_AC3, AV_CODEC_ID_MPEG1VIDEO,
     AV_CODEC_ID_MPEG2VIDEO},
    &CreateVariant<kMpeg2Splitter>,
    &Mpeg2SplitterType,
    true,
};

const DemuxVariant kAviSplitter = {
    CLSID_AviSplitter, {{MEDIASUBTYPE_Avi, "avi"}}, {}, &CreateVariant<kAviSplitter>, &BitmapOrWaveType, false,
};

const DemuxVariant kDvSplitter = {
    CLSID_DVSplitter, {{MEDIASUBTYPE_dvsd, "dv"}}, {}, &CreateVariant<kDvSplitter>, &BitmapOrWaveType, false,
};

// Whatever libavformat recognises in a Windows Media file or a file of no
// known type (MP4, Matroska, ...): the last splitter of intelligent connection.
const DemuxVariant kAnySplitter = {
    CLSID_FFmpegSplitter, {{MEDIASUBTYPE_Asf, nullptr}, {GUID_NULL, nullptr}}, {}, &CreateVariant<kAnySplitter>,
    &BitmapOrWaveType, false,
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
    // After the header come 4 bytes of time code, 4 of sequence header length, then the sequence
    // header itself. The vector is zero-filled, so the time code and the fields not set below stay
    // 0.
    std::vector<BYTE> block(sizeof(VIDEOINFOHEADER) + 8 + std::max(p->extradata_size, 4));
    auto* v = reinterpret_cast<VIDEOINFOHEADER*>(block.data());
    v->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v->bmiHeader.biWidth = p->width;
    v->bmiHeader.biHeight = p->height;
    v->dwBitRate = DWORD(p->bit_rate);
    // An unknown rate has a numerator of 0, and its inverse would divide by zero. A rate of 25/1
    // becomes 1/25 s, or 40 ms.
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
    // Only the real length is passed on: 12 bytes of extra data give the header plus 20 bytes.
    mt.SetFormat(block.data(), ULONG(sizeof(VIDEOINFOHEADER) + 8 + sequence));
    return mt;
}

CMediaType AudioType(const AVCodecParameters* p)
{
    WAVEFORMATEX wf{};
    // Layer 1 and layer 2 audio share the second tag; the subtype below is derived from the same
    // tag, so the two agree.
    wf.wFormatTag = p->codec_id == AV_CODEC_ID_MP3 ? WAVE_FORMAT_MPEGLAYER3 : 0x0050;
    wf.nChannels = WORD(p->ch_layout.nb_channels);
    wf.nSamplesPerSec = DWORD(p->sample_rate);
    // From bits to bytes: 192000 bit/s gives 24000.
    wf.nAvgBytesPerSec = DWORD(p->bit_rate / 8);
    wf.nBlockAlign = 1;
    CMediaType mt;
    mt.SetType(MEDIATYPE_Audio);
    mt.SetSubtype(dshow::SubtypeFromTag(wf.wFormatTag));
    mt.SetFormatType(FORMAT_WaveFormatEx);
    mt.SetFormat(&wf, sizeof(wf));
    return mt;
}

CMediaType Mpeg1SplitterType(const AVStream* s)
{
    return s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? Mpeg1VideoType(s) : AudioType(s->codecpar);
}

CMediaType Mpeg2SplitterType(const AVStream* s)
{
    switch (s->codecpar->codec_id) {
    case AV_CODEC_ID_MPEG2VIDEO: return dshow::Mpeg2VideoTypeOf(s);
    case AV_CODEC_ID_AC3: return dshow::WaveTypeOf(s->codecpar, 0x2000, MEDIASUBTYPE_DOLBY_AC3);
    // MPEG-1 video and MPEG audio get the same types as from the MPEG-1 splitter.
    default: return Mpeg1SplitterType(s);
    }
}

// Video in a VIDEOINFOHEADER with the codec's extra data; audio in a wave
// format of the file's own tag (also one libavcodec does not know).
CMediaType BitmapOrWaveType(const AVStream* s)
{
    const AVCodecParameters* p = s->codecpar;
    // A wave format's tag has 16 bits: 0x0055 is passed on, while a four-character tag such as
    // "mp4a" does not fit and becomes 0.
    return p->codec_type == AVMEDIA_TYPE_VIDEO ? dshow::VideoInfoTypeOf(s)
                                               : dshow::WaveTypeOf(p, WORD(p->codec_tag <= 0xFFFF ? p->codec_tag : 0));
}

// The content texts of the file's tags (ID3v2, ID3v1, ...).
ContentTexts TextsOf(const AVDictionary* metadata)
{
    struct Key {
        ContentText text;
        const char* key;
    };
    ContentTexts texts;
    for (Key k : {Key{ContentText::Author, "artist"}, Key{ContentText::Title, "title"},
                  Key{ContentText::Description, "comment"}, Key{ContentText::Copyright, "copyright"}})
        if (const AVDictionaryEntry* e = av_dict_get(metadata, k.key, nullptr, 0))
            texts[static_cast<std::size_t>(k.text)] = ToWideText(e->value);
    return texts;
}

} // namespace

CFFmpegDemux::CFFmpegDemux(const DemuxVariant& variant, IUnknown* outer)
    : CPullParser(variant.clsid, outer), m_variant(variant)
{
}

CFFmpegDemux::~CFFmpegDemux() = default;

// Null for a foreign id lets the caller go on to the next class.
ClassCreateFunction CFFmpegDemux::CreatorOf(REFCLSID clsid)
{
    for (const DemuxVariant* v : {&kMpeg1Splitter, &kMpeg2Splitter, &kAviSplitter, &kDvSplitter, &kAnySplitter})
        if (v->clsid == clsid)
            return v->create;
    return nullptr;
}

HRESULT CFFmpegDemux::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IAMMediaContent)
        return GetInterface(static_cast<IAMMediaContent*>(this), out);
    // Variants without stream selection fall through to the base, although the object implements
    // the interface.
    if (out && iid == IID_IAMStreamSelect && m_variant.streamSelect)
        return GetInterface(static_cast<IAMStreamSelect*>(this), out);
    return CPullParser::NonDelegatingQueryInterface(iid, out);
}

HRESULT CFFmpegDemux::Count(DWORD* streams)
{
    if (!streams)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *streams = DWORD(GetPinCount() - 1);
    return S_OK;
}

HRESULT CFFmpegDemux::Info(LONG index, AM_MEDIA_TYPE** mt, DWORD* flags, LCID* lcid, DWORD* group, WCHAR** name,
                           IUnknown** object, IUnknown** unk)
{
    CAutoLock lock(m_lock);
    // Stream 0 is pin 1. The cast gives null for a missing pin, which ends as an invalid index.
    auto* pin = index >= 0 ? dynamic_cast<CFFmpegStream*>(GetPin(int(index) + 1)) : nullptr;
    if (!pin)
        return E_INVALIDARG;
    // The copy belongs to the caller, who has to free it.
    if (mt && !(*mt = CreateMediaType(&pin->Type())))
        return E_OUTOFMEMORY;
    if (flags)
        *flags = AMSTREAMSELECTINFO_ENABLED;
    if (lcid)
        *lcid = 0;
    // Video streams form group 0 and the others group 1.
    if (group)
        *group = pin->Type().majortype == MEDIATYPE_Video ? 0 : 1;
    if (name) {
        PIN_INFO info{};
        pin->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the filter it returns; kept, it would stop the filter
        // from ever being destroyed.
        if (info.pFilter)
            info.pFilter->Release();
        // Includes the terminating zero: "Video 0" needs 8 characters.
        std::size_t bytes = (WideLength(info.achName) + 1) * sizeof(WCHAR);
        *name = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
        if (*name)
            std::memcpy(*name, info.achName, bytes);
    }
    if (object)
        *object = nullptr;
    if (unk)
        *unk = nullptr;
    return S_OK;
}

// Each stream has its own output and Info reports it as enabled, so there is nothing to switch:
// only the index is checked.
HRESULT CFFmpegDemux::Enable(LONG index, DWORD)
{
    CAutoLock lock(m_lock);
    return index >= 0 && index < GetPinCount() - 1 ? S_OK : E_INVALIDARG;
}

// Compares subtypes only; the table of kAnySplitter also lists GUID_NULL, so it accepts data of no
// known type.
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
    // Kept apart from the name, because a null demuxer is a valid match that asks for probing.
    bool known = false;
    for (auto& [subtype, name] : m_variant.demuxers)
        if (GetPin(0)->CurrentMediaType().subtype == subtype) {
            demuxer = name;
            known = true;
        }
    // Shared because every stream made below is handed the same input as the filter keeps in
    // m_input.
    auto input = std::make_shared<CFFmpegInput>(std::make_shared<CAsyncReaderBytes>(reader));
    HRESULT hr = known ? input->Open(demuxer) : VFW_E_TYPE_NOT_ACCEPTED;
    if (FAILED(hr))
        return hr;
    AVFormatContext* context = input->Context();
    int audio = 0, video = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* p = context->streams[i]->codecpar;
        if (!m_variant.codecs.empty() &&
            std::find(m_variant.codecs.begin(), m_variant.codecs.end(), p->codec_id) == m_variant.codecs.end())
            continue;
        bool isVideo = p->codec_type == AVMEDIA_TYPE_VIDEO;
        // Leaves out cover pictures, which appear as video streams, and streams whose size, rate
        // or channel count is unknown. Subtitles and data fail the audio test.
        if (isVideo ? (context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) || p->width <= 0 || p->height <= 0
                    : p->codec_type != AVMEDIA_TYPE_AUDIO || p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0)
            continue;
        char name[32];
        // Only offered streams are counted, each kind by itself: one video and two audio streams
        // become "Video 0", "Audio 0" and "Audio 1".
        std::snprintf(name, sizeof(name), isVideo ? "Video %d" : "Audio %d", isVideo ? video++ : audio++);
        CMediaType type = m_variant.typeOf(context->streams[i]);
        // Passes the stream's index in the file, not its place among the outputs: with a subtitle
        // stream between video and audio, outputs 0 and 1 read streams 0 and 2.
        outputs->push_back(std::make_unique<CFFmpegStream>(this, input, int(i), std::move(type), ToWideText(name)));
    }
    // Checked before the texts and m_input are set, so a file with nothing to offer leaves both as
    // they were.
    if (outputs->empty())
        return VFW_E_INVALID_FILE_FORMAT;
    SetContentTexts(TextsOf(context->metadata));
    m_input = std::move(input);
    return S_OK;
}

void CFFmpegDemux::Close()
{
    SetContentTexts(ContentTexts{});
    // Gives up the filter's share only; the demuxer closes when the last holder lets go.
    m_input.reset();
}

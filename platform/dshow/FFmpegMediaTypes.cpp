/*
 * Translates libavformat's codec parameters into DirectShow media types. Each builder fills a
 * fixed header, puts the codec's extra data directly behind it in one byte block, and hands that
 * block to CMediaType as the format. For wave and VIDEOINFOHEADER types the codec tag also yields
 * the subtype, unless a wave caller names its own; the MPEG-2 type has a fixed one.
 */
#include "platform/dshow/FFmpegMediaTypes.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/StreamSubtype.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace dshow {

namespace {

// Time of one frame in 100-ns units, the inverse of the rate: 25/1 gives 400000, 30000/1001 gives
// 333667 after rounding. An unknown rate gives 0.
REFERENCE_TIME FrameTimeOf(const AVStream* s)
{
    if (s->avg_frame_rate.num <= 0 || s->avg_frame_rate.den <= 0)
        return 0;
    return av_rescale(kUnitsPerSecond, s->avg_frame_rate.den, s->avg_frame_rate.num);
}

DWORD VideoTagOf(const AVCodecParameters* p)
{
    // The tag stored in the file wins over the table, as several tags can stand for one codec. The
    // table's answer is 0 for a codec it lacks.
    if (p->codec_tag)
        return p->codec_tag;
    const AVCodecTag* tags[] = {avformat_get_riff_video_tags(), nullptr};
    return av_codec_get_tag(tags, p->codec_id);
}

void FillBitmap(const AVCodecParameters* p, BITMAPINFOHEADER* b)
{
    // The plain header size; VideoInfoTypeOf raises it afterwards to count the extra data.
    b->biSize = sizeof(BITMAPINFOHEADER);
    b->biWidth = p->width;
    b->biHeight = p->height;
    b->biPlanes = 1;
    b->biBitCount = WORD(p->bits_per_coded_sample ? p->bits_per_coded_sample : 24);
    b->biCompression = VideoTagOf(p);
}

} // namespace

WORD WaveTagOf(const AVCodecParameters* p)
{
    const AVCodecTag* tags[] = {avformat_get_riff_audio_tags(), nullptr};
    WORD tag = WORD(av_codec_get_tag(tags, p->codec_id));
    // PCM of any byte order or sign is PCM to a wave format (floats are 3).
    const AVCodecDescriptor* codec = avcodec_descriptor_get(p->codec_id);
    // Reached only when the RIFF table has no tag: pcm_s16be becomes WAVE_FORMAT_PCM and pcm_f32be
    // becomes 3, while a codec that is not PCM keeps 0.
    if (!tag && codec && std::strncmp(codec->name, "pcm_", 4) == 0)
        tag = std::strncmp(codec->name, "pcm_f", 5) == 0 ? 0x0003 : WAVE_FORMAT_PCM;
    return tag;
}

CMediaType WaveTypeOf(const AVCodecParameters* p, WORD tag, REFGUID subtype)
{
    // cbSize is a 16-bit field, so the extra data is cut to let header and data together stay
    // within 0xFFFF bytes. A negative size counts as none.
    std::size_t extra = std::size_t(std::clamp(p->extradata_size, 0, 0xFFFF - int(sizeof(WAVEFORMATEX))));
    std::vector<BYTE> block(sizeof(WAVEFORMATEX) + extra);
    WAVEFORMATEX wf{};
    wf.wFormatTag = tag ? tag : WaveTagOf(p);
    wf.nChannels = WORD(p->ch_layout.nb_channels);
    wf.nSamplesPerSec = DWORD(p->sample_rate);
    // Nonzero only for codecs with a fixed number of bits per sample, such as PCM; for others the
    // container's figure is used.
    int bits = av_get_bits_per_sample(p->codec_id);
    wf.wBitsPerSample = WORD(bits ? bits : p->bits_per_coded_sample);
    wf.nBlockAlign = WORD(p->block_align ? p->block_align : 1);
    // With fixed bits the rate is exact: 48000 Hz, 2 channels and 16 bits give 192000 bytes.
    // Otherwise the bit rate is divided by 8, so 128000 gives 16000.
    wf.nAvgBytesPerSec = bits ? DWORD(p->sample_rate) * wf.nChannels * DWORD(bits) / 8 : DWORD(p->bit_rate / 8);
    wf.cbSize = WORD(extra);
    std::memcpy(block.data(), &wf, sizeof(wf));
    if (extra)
        std::memcpy(block.data() + sizeof(wf), p->extradata, extra);
    CMediaType mt;
    mt.SetType(MEDIATYPE_Audio);
    mt.SetSubtype(subtype != GUID_NULL ? subtype : SubtypeFromTag(wf.wFormatTag));
    mt.SetFormatType(FORMAT_WaveFormatEx);
    mt.SetFormat(block.data(), ULONG(block.size()));
    return mt;
}

CMediaType VideoInfoTypeOf(const AVStream* s)
{
    const AVCodecParameters* p = s->codecpar;
    // Extra data beyond 1 MiB is cut off, and a negative size counts as none.
    std::size_t extra = std::size_t(std::clamp(p->extradata_size, 0, 1 << 20));
    std::vector<BYTE> block(sizeof(VIDEOINFOHEADER) + extra);
    VIDEOINFOHEADER v{};
    FillBitmap(p, &v.bmiHeader);
    // Readers find the extra data through this size: 10 bytes of it make 50. It must be set before
    // the header is copied into the block.
    v.bmiHeader.biSize = DWORD(sizeof(BITMAPINFOHEADER) + extra);
    v.dwBitRate = DWORD(p->bit_rate);
    v.AvgTimePerFrame = FrameTimeOf(s);
    std::memcpy(block.data(), &v, sizeof(v));
    if (extra)
        std::memcpy(block.data() + sizeof(v), p->extradata, extra);
    CMediaType mt;
    mt.SetType(MEDIATYPE_Video);
    mt.SetSubtype(SubtypeFromTag(v.bmiHeader.biCompression));
    mt.SetFormatType(FORMAT_VideoInfo);
    mt.SetFormat(block.data(), ULONG(block.size()));
    return mt;
}

CMediaType Mpeg2VideoTypeOf(const AVStream* s)
{
    const AVCodecParameters* p = s->codecpar;
    // MPEG2VIDEOINFO up to its sequence header: the video header, then five DWORDs for start time
    // code, sequence header length, profile, level and flags. The vector starts zeroed, so those
    // not written below stay 0.
    constexpr std::size_t kFixed = sizeof(VIDEOINFOHEADER2) + 5 * sizeof(DWORD);
    std::vector<BYTE> block(kFixed + std::size_t(std::max(p->extradata_size, 0)) + 4);
    auto* v = reinterpret_cast<VIDEOINFOHEADER2*>(block.data());
    v->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v->bmiHeader.biWidth = p->width;
    v->bmiHeader.biHeight = p->height;
    v->dwBitRate = DWORD(p->bit_rate);
    v->AvgTimePerFrame = FrameTimeOf(s);
    // Picture aspect is pixel aspect times width over height: 720x576 with 16:15 pixels gives 4:3.
    // Unknown pixel aspect counts as square, and a height of 0 is raised to 1 to keep the
    // denominator valid.
    AVRational aspect = av_mul_q(p->sample_aspect_ratio.num > 0 ? p->sample_aspect_ratio : AVRational{1, 1},
                                 AVRational{p->width, std::max(p->height, 1)});
    av_reduce(&aspect.num, &aspect.den, aspect.num, aspect.den, 1 << 16);
    v->dwPictAspectRatioX = DWORD(aspect.num);
    v->dwPictAspectRatioY = DWORD(aspect.den);
    DWORD sequence = DWORD(std::max(p->extradata_size, 0));
    // The length is the second of the five DWORDs, hence the step over one.
    std::memcpy(block.data() + sizeof(VIDEOINFOHEADER2) + sizeof(DWORD), &sequence, sizeof(DWORD));
    if (sequence)
        std::memcpy(block.data() + kFixed, p->extradata, sequence);
    CMediaType mt;
    mt.SetType(MEDIATYPE_Video);
    mt.SetSubtype(MEDIASUBTYPE_MPEG2_VIDEO);
    mt.SetFormatType(FORMAT_MPEG2Video);
    // The 4 spare bytes at the end of the buffer are left out of the format.
    mt.SetFormat(block.data(), ULONG(kFixed + sequence));
    return mt;
}

} // namespace dshow

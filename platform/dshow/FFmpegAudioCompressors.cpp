/*
 * Finds which encoders of a fixed table libavcodec offers and works out their output formats by
 * trial. CompressorFormats opens the encoder through OpenCompressor for each combination of sample
 * rate, channel count and bit rate, and describes every success as a wave format; refused
 * combinations are left out. The table is static, so the pointers from AvailableAudioCompressors
 * stay valid while the program runs.
 */
#include "platform/dshow/FFmpegAudioCompressors.h"

#include "platform/dshow/FFmpegMediaTypes.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

namespace {

const AudioCompressor kCompressors[] = {
    {"libmp3lame", 0x0055, u"MPEG Layer-3", {128000, 64000, 32000}},
    {"mp2", 0x0050, u"MPEG Layer-2", {192000, 128000, 64000}},
    {"ac3", 0x2000, u"AC-3", {192000, 128000}},
    {"wmav1", 0x0160, u"WMA Version 1", {128000, 64000}},
    {"wmav2", 0x0161, u"WMA Version 2", {128000, 64000}},
    {"adpcm_ms", 0x0002, u"ADPCM", {0}},
    {"adpcm_ima_wav", 0x0011, u"IMA ADPCM", {0}},
    {"libgsm_ms", 0x0031, u"GSM 6.10", {0}},
    {"pcm_alaw", 0x0006, u"CCITT A-Law", {0}},
    {"pcm_mulaw", 0x0007, u"CCITT u-Law", {0}},
};

constexpr int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

bool TakesRate(const AVCodec* codec, int rate)
{
    // An encoder without a list states no restriction, so the rate is left for avcodec_open2 to
    // judge. A list ends with a zero entry.
    if (!codec->supported_samplerates)
        return true;
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate)
            return true;
    return false;
}

// 16-bit samples when the encoder takes them, else its first format.
AVSampleFormat SampleFormatOf(const AVCodec* codec)
{
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16)
            return *f;
    return codec->sample_fmts[0];
}

// The wave format of the open encoder; a block-based encoder's byte rate
// is that of its blocks.
CMediaType TypeOf(const AVCodecContext* context, WORD tag)
{
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    CMediaType mt;
    // On failure the type goes back unfilled; CompressorFormats tests IsValid before it lists a
    // type.
    if (!parameters || avcodec_parameters_from_context(parameters, context) < 0) {
        avcodec_parameters_free(&parameters);
        return mt;
    }
    mt = dshow::WaveTypeOf(parameters, tag);
    avcodec_parameters_free(&parameters);
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat);
    // One block holds frame_size samples per channel. With blocks of 1024 bytes for 2048 samples
    // at 44100 Hz this gives 1024 * 44100 / 2048 = 22050 bytes per second. The product is made in
    // 64 bits so that it cannot overflow an int.
    if (context->frame_size > 0 && context->block_align > 0)
        wf->nAvgBytesPerSec = DWORD(int64_t(context->block_align) * context->sample_rate / context->frame_size);
    return mt;
}

} // namespace

namespace dshow {

std::vector<const AudioCompressor*> AvailableAudioCompressors()
{
    std::vector<const AudioCompressor*> available;
    for (const AudioCompressor& compressor : kCompressors)
        if (avcodec_find_encoder_by_name(compressor.encoder))
            available.push_back(&compressor);
    return available;
}

const char* CompressorDescription(const AudioCompressor& compressor)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(compressor.encoder);
    return codec && codec->long_name ? codec->long_name : compressor.encoder;
}

AVCodecContext* OpenCompressor(const AudioCompressor& compressor, int rate, int channels, int bitRate)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(compressor.encoder);
    if (!codec || rate <= 0 || !TakesRate(codec, rate))
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->sample_rate = rate;
    context->time_base = AVRational{1, rate};
    av_channel_layout_default(&context->ch_layout, channels);
    context->sample_fmt = SampleFormatOf(codec);
    // Zero leaves the default bit rate that the context got from the encoder.
    if (bitRate > 0)
        context->bit_rate = bitRate;
    // avcodec_free_context also sets the pointer to null, so a refused combination returns null
    // below.
    if (avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

std::vector<CompressedFormat> CompressorFormats(const AudioCompressor& compressor)
{
    std::vector<CompressedFormat> formats;
    for (int rate : kRates)
        for (int channels : {1, 2})
            for (int bitRate : compressor.bitRates) {
                AVCodecContext* context = OpenCompressor(compressor, rate, channels, bitRate);
                if (!context)
                    continue;
                CMediaType type = TypeOf(context, compressor.tag);
                avcodec_free_context(&context);
                // Different bit rates can end in the same media type. The first one found is kept,
                // and as the table lists rates from high to low, that is the higher rate.
                bool known = std::any_of(formats.begin(), formats.end(),
                                         [&](const CompressedFormat& f) { return f.type == type; });
                if (type.IsValid() && !known)
                    formats.push_back({type, bitRate});
            }
    return formats;
}

} // namespace dshow

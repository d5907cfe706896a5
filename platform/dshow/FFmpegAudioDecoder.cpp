/*
 * Decodes compressed audio to 16-bit PCM and times the result by counting samples. Connecting the
 * input opens a Codec, whose output type the output pin then offers, so the input has to be
 * connected first. While streaming, the input pin hands its data to DecodeAndDeliver, which
 * decodes under m_streamMutex and then copies the PCM into samples for the output pin. Draining is
 * the same call with null data, and Restart clears the decoder and its timing for a new segment.
 * Each variant decides which input types are taken and whether the output may be converted.
 */
#include "platform/dshow/FFmpegAudioDecoder.h"

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/PassingInputPin.h"
#include "platform/dshow/StreamSubtype.h"
#include "platform/dshow/TransformOutputPin.h"
#include "platform/ffmpeg/FrameResampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

// The variant is a template argument because the create member is a plain function pointer, which
// cannot carry an object along.
template <const AudioDecoderVariant& V>
HRESULT CreateVariant(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CFFmpegAudioDecoder(V, outer), iid, out);
}

bool Mp3Only(const AM_MEDIA_TYPE&, WORD tag)
{
    return tag == WAVE_FORMAT_MPEGLAYER3;
}

bool MpegAudio(const AM_MEDIA_TYPE& mt, WORD tag)
{
    return tag == 0x0050 || mt.subtype == MEDIASUBTYPE_MPEG1Packet || mt.subtype == MEDIASUBTYPE_MPEG1Payload;
}

// Compressed audio, or 16-bit PCM to convert.
bool CompressedOrPcm16(const AM_MEDIA_TYPE& mt, WORD tag)
{
    // The cast needs a complete WAVEFORMATEX. InputPin::CheckMediaType ensures that by calling
    // WaveOf before the variant's test.
    if (tag == WAVE_FORMAT_PCM)
        return mt.subtype == MEDIASUBTYPE_PCM && reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->wBitsPerSample == 16;
    return tag != WAVE_FORMAT_EXTENSIBLE;
}

extern const AudioDecoderVariant kMp3Decoder, kMpegAudioDecoder, kAcmWrapper;
const AudioDecoderVariant kMp3Decoder = {CLSID_MP3Decoder, &Mp3Only, &CreateVariant<kMp3Decoder>};
const AudioDecoderVariant kMpegAudioDecoder = {CLSID_MpegAudioDecoder, &MpegAudio, &CreateVariant<kMpegAudioDecoder>};
// The null leaves the choice of decoder to the format tag; the two flags turn on trimming and
// output conversion.
const AudioDecoderVariant kAcmWrapper = {CLSID_ACMWrapper, &CompressedOrPcm16, &CreateVariant<kAcmWrapper>, nullptr, true, true};

constexpr LONG kOutputBuffer = 128 * 1024;
// The time of a sample that carries none.
constexpr REFERENCE_TIME kNoTime = std::numeric_limits<REFERENCE_TIME>::min();

const WAVEFORMATEX* WaveOf(const AM_MEDIA_TYPE& mt)
{
    // The size test makes sure that the whole header can be read through the returned pointer,
    // which points into the media type and lives no longer than its format block.
    bool wave = mt.majortype == MEDIATYPE_Audio && mt.formattype == FORMAT_WaveFormatEx && mt.pbFormat &&
                mt.cbFormat >= sizeof(WAVEFORMATEX);
    return wave ? reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat) : nullptr;
}

// 16-bit PCM of 1 to 8 channels.
bool IsPcm16(const AM_MEDIA_TYPE& mt)
{
    const WAVEFORMATEX* wf = WaveOf(mt);
    return wf && mt.subtype == MEDIASUBTYPE_PCM && wf->wFormatTag == WAVE_FORMAT_PCM && wf->wBitsPerSample == 16 &&
           wf->nChannels >= 1 && wf->nChannels <= 8 && wf->nSamplesPerSec > 0 &&
           wf->nBlockAlign == wf->nChannels * 2;
}

AVCodecID CodecOf(WORD tag)
{
    // av_codec_get_id expects a list of tag tables that ends with null.
    const AVCodecTag* tags[] = {avformat_get_riff_audio_tags(), nullptr};
    return av_codec_get_id(tags, tag);
}

} // namespace

// The open decoder and resampler, and the timing of what they give out.
class CFFmpegAudioDecoder::Codec {
public:
    // Open can fail half way, so some of these pointers may still be null, which the libav free
    // functions accept.
    ~Codec()
    {
        avcodec_free_context(&m_context);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }

    // VFW_E_TYPE_NOT_ACCEPTED when libavcodec cannot decode the type.
    HRESULT Open(const AM_MEDIA_TYPE& mt, const AudioDecoderVariant& variant)
    {
        const char* decoder = variant.decoder;
        m_trim = variant.trimToInputEnd;
        const WAVEFORMATEX* wf = WaveOf(mt);
        // Without a wave format the codec stays null, and the test below then returns before it
        // reads wf.
        const AVCodec* codec = !wf ? nullptr
                               : decoder ? avcodec_find_decoder_by_name(decoder)
                                         : avcodec_find_decoder(CodecOf(wf->wFormatTag));
        if (!codec || !wf->nChannels || !wf->nSamplesPerSec || wf->nChannels > 8)
            return VFW_E_TYPE_NOT_ACCEPTED;
        m_context = avcodec_alloc_context3(codec);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_context || !m_frame || !m_packet)
            return E_OUTOFMEMORY;
        m_context->sample_rate = int(wf->nSamplesPerSec);
        av_channel_layout_default(&m_context->ch_layout, wf->nChannels);
        m_context->block_align = wf->nBlockAlign;
        // The wave format counts bytes per second, libavcodec bits per second.
        m_context->bit_rate = int64_t(wf->nAvgBytesPerSec) * 8;
        m_context->bits_per_coded_sample = wf->wBitsPerSample;
        // The smaller of the size the header claims and the size the block really has. With an
        // 18-byte header, cbFormat 30 and cbSize 20, only 12 bytes are copied and nothing is read
        // past the block.
        ULONG extra = std::min<ULONG>(wf->cbSize, mt.cbFormat - sizeof(WAVEFORMATEX));
        if (extra > 0) {
            // libavcodec may read beyond the extra data and requires zeroed padding there. The
            // context owns the buffer and frees it.
            m_context->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!m_context->extradata)
                return E_OUTOFMEMORY;
            std::memcpy(m_context->extradata, mt.pbFormat + sizeof(WAVEFORMATEX), extra);
            m_context->extradata_size = int(extra);
        }
        if (avcodec_open2(m_context, codec, nullptr) < 0)
            return VFW_E_TYPE_NOT_ACCEPTED;
        SetOutputType(MakePcmMediaType(WORD(wf->nChannels), wf->nSamplesPerSec, 16));
        return S_OK;
    }

    const CMediaType& OutputType() const { return m_output; }
    // Another 16-bit PCM type for the output: the resampler is made afresh for it.
    void SetOutputType(const CMediaType& mt)
    {
        // Has to be stored before the resampler is made, since Rate() and Channels() read it.
        m_output = mt;
        m_resampler = std::make_unique<ffmpeg::FrameResampler>(Rate(), Channels());
    }
    int Channels() const { return reinterpret_cast<const WAVEFORMATEX*>(m_output.pbFormat)->nChannels; }
    int Rate() const { return int(reinterpret_cast<const WAVEFORMATEX*>(m_output.pbFormat)->nSamplesPerSec); }

    // A new segment or a flush: times start again from the next input time.
    void Restart()
    {
        // Drops what the decoder still holds from the old position. The counters must be reset
        // with it, because they are relative to m_base.
        avcodec_flush_buffers(m_context);
        m_base = kNoTime;
        m_samples = 0;
        m_dropped = 0;
        m_limit = -1;
    }

    // Decodes the data (null: drains) and appends 16-bit PCM to out; the
    // PCM of negative times (before a seek target) is dropped.
    HRESULT Decode(const BYTE* data, int size, REFERENCE_TIME time, REFERENCE_TIME end, std::vector<BYTE>* out)
    {
        // kNoTime is the smallest possible value, so every real time, a negative one too, compares
        // as greater. Only the first timed input after a Restart sets the base; later times come
        // from the sample count.
        bool timed = time > kNoTime;
        if (m_base == kNoTime && timed)
            m_base = time;
        if (m_trim && timed && end > time)
            m_limit = std::max(m_limit, end);
        m_packet->data = const_cast<BYTE*>(data);
        m_packet->size = size;
        // A null packet tells the decoder to give out what it has buffered. S_FALSE is not a
        // failure to DecodeAndDeliver, which then has nothing to deliver and returns S_OK, so one
        // damaged packet does not stop the stream.
        int sent = avcodec_send_packet(m_context, data ? m_packet : nullptr);
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
            return S_FALSE; // a damaged packet is skipped
        while (avcodec_receive_frame(m_context, m_frame) == 0) {
            HRESULT hr = Convert(out);
            av_frame_unref(m_frame);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    REFERENCE_TIME TimeOf(LONGLONG samples) const
    {
        // Computed from the total count, so rounding errors do not add up. With a base of 1000000
        // (100 ns units) at 48000 Hz, sample 24000 lies at 1000000 + 5000000 = 6000000. A negative
        // base counts as 0 because the PCM before time 0 was dropped and never counted.
        return std::max<REFERENCE_TIME>(m_base, 0) + samples * kUnitsPerSecond / Rate();
    }
    LONGLONG Samples() const { return m_samples; }

private:
    // The frame's PCM, at the output's rate and channels whatever the frame's layout.
    HRESULT Convert(std::vector<BYTE>* out)
    {
        std::span<const int16_t> pcm;
        if (!m_resampler->Convert(m_frame, &pcm))
            return E_FAIL;
        std::size_t bytesPerFrame = std::size_t(Channels()) * 2;
        const auto* bytes = reinterpret_cast<const BYTE*>(pcm.data());
        LONGLONG made = LONGLONG(pcm.size_bytes() / bytesPerFrame);
        // The start is cut first and the limit applies to what remains. With a base of -100000 (10
        // ms before the segment) at 48000 Hz, 480 samples must go: a first frame of 1152 loses 480
        // and keeps 672, and the next loses none. PCM cut at the end is discarded, not held for
        // later.
        LONGLONG skip = std::min<LONGLONG>(ToDrop(), made);
        LONGLONG keep = std::min<LONGLONG>(made - skip, Allowed());
        m_dropped += skip;
        out->insert(out->end(), bytes + skip * bytesPerFrame, bytes + (skip + keep) * bytesPerFrame);
        m_samples += keep;
        return S_OK;
    }

    // Adding half a second's worth of units before the division rounds to the nearest sample
    // instead of down.
    LONGLONG SamplesIn(REFERENCE_TIME time) const { return (time * Rate() + kUnitsPerSecond / 2) / kUnitsPerSecond; }
    // The PCM before time 0 of the segment (the start of a seek, an encoder delay).
    LONGLONG ToDrop() const { return m_base != kNoTime && m_base < 0 ? std::max<LONGLONG>(SamplesIn(-m_base) - m_dropped, 0) : 0; }
    // No PCM past the end of the input received so far.
    LONGLONG Allowed() const
    {
        // A negative limit means that no end time is known, so nothing is cut. Otherwise, with
        // base 0 and a limit of 5000000 at 48000 Hz, 24000 samples are allowed in total; after
        // 23500 there is room for 500.
        if (m_limit < 0)
            return std::numeric_limits<LONGLONG>::max();
        return std::max<LONGLONG>(SamplesIn(m_limit - std::max<REFERENCE_TIME>(m_base, 0)) - m_samples, 0);
    }

    AVCodecContext* m_context = nullptr;
    std::unique_ptr<ffmpeg::FrameResampler> m_resampler;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    CMediaType m_output;
    // Time of the first timed input since the last Restart, or kNoTime before one arrives.
    REFERENCE_TIME m_base = kNoTime;
    // Samples per channel kept since the last Restart, without the dropped ones; the output times
    // derive from it.
    LONGLONG m_samples = 0;
    // Samples already dropped before time 0, so that a drop can extend over several frames.
    LONGLONG m_dropped = 0;
    // The latest input end time seen; it only grows until Restart sets it back to -1.
    REFERENCE_TIME m_limit = -1;
    bool m_trim = true;
};

class CFFmpegAudioDecoder::OutputPin : public CTransformOutputPin {
public:
    OutputPin(CFFmpegAudioDecoder* decoder, CBasePin* input)
        : CTransformOutputPin(decoder, u"Output", input, 4, kOutputBuffer), m_decoder(decoder)
    {
    }
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        // The codec exists only once the input has been connected, so before that no output type
        // is acceptable.
        if (!m_decoder->m_codec)
            return S_FALSE;
        return *mt == m_decoder->m_codec->OutputType() || (m_decoder->m_variant->convertsOutput && IsPcm16(*mt)) ? S_OK
                                                                                                              : S_FALSE;
    }
    HRESULT SetMediaType(const CMediaType* mt) override
    {
        HRESULT hr = CBaseOutputPin::SetMediaType(mt);
        // Replacing the output type also replaces the resampler, which Decode uses under this same
        // mutex.
        std::lock_guard<std::mutex> lock(m_decoder->m_streamMutex);
        if (SUCCEEDED(hr) && m_decoder->m_codec && m_decoder->m_variant->convertsOutput)
            m_decoder->m_codec->SetOutputType(*mt);
        return hr;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position != 0 || !m_input->IsConnected() || !m_decoder->m_codec)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_decoder->m_codec->OutputType();
        return S_OK;
    }
private:
    CFFmpegAudioDecoder* m_decoder;
};

class CFFmpegAudioDecoder::InputPin : public CPassingInputPin {
public:
    explicit InputPin(CFFmpegAudioDecoder* decoder) : CPassingInputPin(decoder, u"Input"), m_decoder(decoder) {}

    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        const WAVEFORMATEX* wf = WaveOf(*mt);
        if (!wf || !m_decoder->m_variant->accepts(*mt, wf->wFormatTag))
            return S_FALSE;
        // The tag alone does not show whether libavcodec takes the parameters, so a throwaway
        // decoder is opened with the full type.
        Codec trial;
        return trial.Open(*mt, *m_decoder->m_variant) == S_OK ? S_OK : S_FALSE;
    }
    HRESULT CompleteConnect(IPin* peer) override
    {
        HRESULT hr = CBaseInputPin::CompleteConnect(peer);
        if (FAILED(hr))
            return hr;
        // The new codec is opened outside the lock and moved in only when it is ready, so a failed
        // Open leaves the previous one in place.
        auto codec = std::make_unique<Codec>();
        hr = codec->Open(CurrentMediaType(), *m_decoder->m_variant);
        if (FAILED(hr))
            return hr;
        // When the input is connected after the output, the fresh codec would produce its default
        // type. It has to follow the type already agreed with the downstream pin.
        if (m_decoder->m_variant->convertsOutput && m_decoder->m_output->IsConnected())
            codec->SetOutputType(m_decoder->m_output->CurrentMediaType());
        std::lock_guard<std::mutex> lock(m_decoder->m_streamMutex);
        m_decoder->m_codec = std::move(codec);
        return S_OK;
    }

protected:
    CBaseOutputPin* Output() override { return m_decoder->m_output.get(); }
    HRESULT ReceiveData(const BYTE* data, long length, REFERENCE_TIME start, REFERENCE_TIME end) override
    {
        return m_decoder->DecodeAndDeliver(data, int(length), start, end);
    }
    void Drain() override { m_decoder->DecodeAndDeliver(nullptr, 0, kNoTime, kNoTime); }
    void Restart() override
    {
        std::lock_guard<std::mutex> lock(m_decoder->m_streamMutex);
        if (m_decoder->m_codec)
            m_decoder->m_codec->Restart();
    }

private:
    CFFmpegAudioDecoder* m_decoder;
};

CFFmpegAudioDecoder::CFFmpegAudioDecoder(const AudioDecoderVariant& variant, IUnknown* outer)
    : CBaseFilter(variant.clsid, outer), m_variant(&variant)
{
    // The output pin is given the input pin's pointer, so the input has to be made first; the
    // destructor releases them in the opposite order.
    m_input = std::make_unique<InputPin>(this);
    m_output = std::make_unique<OutputPin>(this, m_input.get());
}

CFFmpegAudioDecoder::~CFFmpegAudioDecoder()
{
    m_output.reset();
    m_input.reset();
}

ClassCreateFunction CFFmpegAudioDecoder::CreatorOf(REFCLSID clsid)
{
    for (const AudioDecoderVariant* v : {&kMp3Decoder, &kMpegAudioDecoder, &kAcmWrapper})
        if (v->clsid == clsid)
            return v->create;
    return nullptr;
}

CBasePin* CFFmpegAudioDecoder::GetPin(int index)
{
    return index == 0 ? static_cast<CBasePin*>(m_input.get()) : index == 1 ? m_output.get() : nullptr;
}

HRESULT CFFmpegAudioDecoder::DecodeAndDeliver(const BYTE* data, int size, REFERENCE_TIME start, REFERENCE_TIME end)
{
    std::vector<BYTE> pcm;
    LONGLONG first;
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (!m_codec)
            return VFW_E_NOT_CONNECTED;
        // Read before Decode raises the count, so it is the index of the first sample in pcm.
        first = m_codec->Samples();
        HRESULT hr = m_codec->Decode(data, size, start, end, &pcm);
        if (FAILED(hr)) {
            // The graph is told as well as the caller, since a decoding failure ends playback.
            NotifyEvent(EC_ERRORABORT, hr, 0);
            return hr;
        }
    }
    std::size_t frame = std::size_t(m_codec->Channels()) * 2;
    for (std::size_t at = 0; at < pcm.size();) {
        IMediaSample* sample = nullptr;
        HRESULT hr = m_output->GetDeliveryBuffer(&sample);
        if (FAILED(hr))
            return hr;
        BYTE* buffer;
        sample->GetPointer(&buffer);
        // Only whole frames go into a buffer. With 6 channels a frame is 12 bytes, so a
        // 131072-byte buffer takes 131064 bytes, which is 10922 frames; the rest goes into the
        // next sample.
        std::size_t length = std::min<std::size_t>(pcm.size() - at, std::size_t(sample->GetSize()) / frame * frame);
        std::memcpy(buffer, pcm.data() + at, length);
        LONGLONG from = first + LONGLONG(at / frame), to = from + LONGLONG(length / frame);
        // Both times come from the running count, so one sample's end is exactly the next one's
        // start.
        REFERENCE_TIME startTime = m_codec->TimeOf(from), endTime = m_codec->TimeOf(to);
        sample->SetTime(&startTime, &endTime);
        sample->SetActualDataLength(LONG(length));
        sample->SetSyncPoint(TRUE);
        hr = m_output->Deliver(sample);
        sample->Release();
        // S_FALSE, with which the downstream pin refuses further data, also stops the loop, and
        // the remaining PCM is discarded.
        if (hr != S_OK)
            return hr;
        at += length;
    }
    return S_OK;
}

/*
 * Turns 16-bit PCM into compressed packets with libavcodec and delivers each packet as a media
 * sample. Activating the output pin opens a Codec from the input's wave format and the bit rate of
 * the chosen output type. Each received buffer then goes through EncodeAndDeliver, where the Codec
 * gathers whole frames, converts and encodes them and hands back timed packets. The input's type
 * narrows what the output offers, so the input has to be connected before the encoder can start.
 * m_streamMutex covers replacing and running the codec, but not the delivery downstream.
 */
#include "platform/dshow/FFmpegAudioEncoder.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/DeviceEnumerator.h"
#include "platform/dshow/DeviceMoniker.h"
#include "platform/dshow/PassingInputPin.h"
#include "platform/dshow/TransformOutputPin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <limits>

namespace {

// The sample size asked for at the output pin. DeliverPacket refuses a packet larger than the
// sample it gets.
constexpr LONG kOutputBuffer = 128 * 1024;
// Samples per frame for an encoder that takes frames of any length.
constexpr int kFreeFrameSamples = 4096;
// The time of a sample that carries none.
constexpr REFERENCE_TIME kNoTime = std::numeric_limits<REFERENCE_TIME>::min();

// The wave format of a 16-bit PCM type, else null.
const WAVEFORMATEX* Pcm16Of(const AM_MEDIA_TYPE& mt)
{
    // The size is checked before the cast, so the fields read below lie inside the format block.
    if (mt.majortype != MEDIATYPE_Audio || mt.subtype != MEDIASUBTYPE_PCM || mt.formattype != FORMAT_WaveFormatEx ||
        !mt.pbFormat || mt.cbFormat < sizeof(WAVEFORMATEX))
        return nullptr;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    // Tightly packed samples only: stereo must have a block of 2 * 2 = 4 bytes. Codec takes this
    // block as its sample size and divides by it, so it must not be zero.
    bool pcm16 = wf->wFormatTag == WAVE_FORMAT_PCM && wf->wBitsPerSample == 16 && wf->nChannels > 0 &&
                 wf->nBlockAlign == wf->nChannels * 2;
    return pcm16 ? wf : nullptr;
}

// Reads the format block without a check, so each CompressedFormat must carry at least a
// WAVEFORMATEX.
bool SameShape(const CompressedFormat& format, const WAVEFORMATEX& pcm)
{
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(format.type.pbFormat);
    return wf->nSamplesPerSec == pcm.nSamplesPerSec && wf->nChannels == pcm.nChannels;
}

} // namespace

std::vector<ComPtr<IMoniker>> CFFmpegAudioEncoder::ListCompressors()
{
    std::vector<ComPtr<IMoniker>> monikers;
    for (const AudioCompressor* compressor : dshow::AvailableAudioCompressors()) {
        DeviceProperties properties = {{u"FriendlyName", compressor->name},
                                       {u"Description", ToWideText(dshow::CompressorDescription(*compressor))}};
        // The filter is made only when the moniker is bound. The lambda keeps a bare pointer, so
        // the compressor's entry must outlive the moniker.
        auto bind = [compressor](REFIID iid, void** out) {
            return CreateInstanceOf(new CFFmpegAudioEncoder(*compressor, nullptr), iid, out);
        };
        monikers.push_back(ComPtr<IMoniker>::Adopt(new CDeviceMoniker(std::move(properties), bind)));
    }
    return monikers;
}

// Owns a copy of the encoded bytes, so it can be delivered after the codec's lock is released.
struct CFFmpegAudioEncoder::Packet {
    std::vector<BYTE> data;
    REFERENCE_TIME start;
    REFERENCE_TIME end;
};

// The open encoder, the converter of 16-bit PCM to its sample format, and
// the PCM still short of a whole frame.
class CFFmpegAudioEncoder::Codec {
public:
    // The free functions accept null, so a Codec whose Open failed halfway is destroyed the same
    // way.
    ~Codec()
    {
        avcodec_free_context(&m_context);
        swr_free(&m_converter);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }

    // Meant for one call on a fresh Codec. After a failure the object is only fit to be destroyed,
    // which frees whatever was made.
    HRESULT Open(const AudioCompressor& compressor, const WAVEFORMATEX& pcm, int bitRate)
    {
        m_context = dshow::OpenCompressor(compressor, int(pcm.nSamplesPerSec), pcm.nChannels, bitRate);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_context || !m_frame || !m_packet)
            return VFW_E_TYPE_NOT_ACCEPTED;
        AVChannelLayout layout;
        av_channel_layout_default(&layout, pcm.nChannels);
        // Both sides have the encoder's rate, so nothing is resampled and a call gives as many
        // samples as it takes. Send relies on that equality.
        if (swr_alloc_set_opts2(&m_converter, &m_context->ch_layout, m_context->sample_fmt, m_context->sample_rate,
                                &layout, AV_SAMPLE_FMT_S16, m_context->sample_rate, 0, nullptr) < 0 ||
            swr_init(m_converter) < 0)
            return E_FAIL;
        bool anyLength = m_context->frame_size <= 0 ||
                         (m_context->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        m_frameSamples = anyLength ? kFreeFrameSamples : m_context->frame_size;
        // Tells Finish whether the rest may go out short or must be filled up to a whole frame.
        m_shortLast = anyLength || (m_context->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        m_sampleBytes = std::size_t(pcm.nBlockAlign);
        return S_OK;
    }

    // The first time of the stream: that of its first timed sample.
    void NoteStart(REFERENCE_TIME start)
    {
        // Later times are ignored: packet times come from the count of samples, so jitter or gaps
        // in the input's times do not reach the output.
        if (m_base == kNoTime && start != kNoTime)
            m_base = start;
    }

    // Encodes the PCM (null: what is left, then drains the encoder) and
    // appends what the encoder gives.
    HRESULT Encode(const BYTE* data, std::size_t size, std::vector<Packet>* out)
    {
        if (data)
            m_pending.insert(m_pending.end(), data, data + size);
        // With frames of 1152 stereo samples a frame is 4608 bytes: 10000 pending bytes give two
        // frames, and 784 bytes wait for the next call.
        std::size_t frameBytes = std::size_t(m_frameSamples) * m_sampleBytes, at = 0;
        HRESULT hr = S_OK;
        for (; SUCCEEDED(hr) && m_pending.size() - at >= frameBytes; at += frameBytes)
            hr = Send(m_pending.data() + at, m_frameSamples, out);
        // Erased once after the loop, so the remainder is moved a single time and not after each
        // frame.
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(at));
        return data || FAILED(hr) ? hr : Finish(out);
    }

private:
    // The last short frame (padded with silence for an encoder that wants
    // whole frames), then the encoder's delayed packets.
    HRESULT Finish(std::vector<Packet>* out)
    {
        int samples = int(m_pending.size() / m_sampleBytes);
        // Zero bytes are silence in signed 16-bit PCM. With 500 samples left of 1152, the encoder
        // gets 500 real and 652 silent ones.
        if (samples > 0 && !m_shortLast) {
            m_pending.resize(std::size_t(m_frameSamples) * m_sampleBytes, 0);
            samples = m_frameSamples;
        }
        HRESULT hr = samples > 0 ? Send(m_pending.data(), samples, out) : S_OK;
        m_pending.clear();
        // A null frame starts the drain. The encoder takes no more input after it, so further PCM
        // needs the new Codec that StartEncoder makes.
        if (SUCCEEDED(hr) && avcodec_send_frame(m_context, nullptr) < 0)
            hr = E_FAIL;
        return SUCCEEDED(hr) ? Receive(out) : hr;
    }

    HRESULT Send(const BYTE* pcm, int samples, std::vector<Packet>* out)
    {
        // av_frame_get_buffer sizes the buffers from these fields, and the unref below clears
        // them, so they are set for each frame.
        m_frame->nb_samples = samples;
        m_frame->format = m_context->sample_fmt;
        m_frame->sample_rate = m_context->sample_rate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_context->ch_layout) < 0 ||
            av_frame_get_buffer(m_frame, 0) < 0)
            return E_OUTOFMEMORY;
        const uint8_t* in = pcm;
        int converted = swr_convert(m_converter, m_frame->extended_data, samples, &in, samples);
        // The pts counts samples: frames of 1152 get 0, 1152, 2304. TimeOf turns it back into a
        // time.
        m_frame->pts = m_samples;
        m_samples += samples;
        int sent = converted == samples ? avcodec_send_frame(m_context, m_frame) : -1;
        // The encoder holds its own reference to the data, so the frame can be emptied for reuse
        // whether or not the send succeeded.
        av_frame_unref(m_frame);
        return sent < 0 ? E_FAIL : Receive(out);
    }

    // Runs after each frame sent, so finished packets do not pile up in the encoder and block the
    // next send. One frame may give no packet, or several.
    HRESULT Receive(std::vector<Packet>* out)
    {
        int got;
        while ((got = avcodec_receive_packet(m_context, m_packet)) == 0) {
            out->push_back({std::vector<BYTE>(m_packet->data, m_packet->data + m_packet->size),
                            TimeOf(m_packet->pts), TimeOf(m_packet->pts + m_packet->duration)});
            av_packet_unref(m_packet);
        }
        // EAGAIN means that more input is needed and EOF that the drain is complete; both are
        // normal ends of the loop.
        return got == AVERROR(EAGAIN) || got == AVERROR_EOF ? S_OK : E_FAIL;
    }

    // With a base of 2 s and 48000 Hz, sample 24000 is at 2.5 s. Without any timed input the
    // stream starts at 0.
    REFERENCE_TIME TimeOf(int64_t samples) const
    {
        return (m_base == kNoTime ? 0 : m_base) + av_rescale(samples, kUnitsPerSecond, m_context->sample_rate);
    }

    AVCodecContext* m_context = nullptr;
    SwrContext* m_converter = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_frameSamples = 0;
    bool m_shortLast = false;
    std::size_t m_sampleBytes = 0; // of one sample of every channel
    std::vector<BYTE> m_pending;
    // Samples sent so far, padding included; also the pts of the next frame.
    int64_t m_samples = 0;
    REFERENCE_TIME m_base = kNoTime;
};

class CFFmpegAudioEncoder::OutputPin : public CTransformOutputPin {
public:
    OutputPin(CFFmpegAudioEncoder* encoder, CBasePin* input)
        : CTransformOutputPin(encoder, u"Output", input, 4, kOutputBuffer), m_encoder(encoder)
    {
    }
    HRESULT CheckMediaType(const CMediaType* mt) override { return FormatOf(*mt) ? S_OK : S_FALSE; }
    HRESULT SetMediaType(const CMediaType* mt) override
    {
        HRESULT hr = CBaseOutputPin::SetMediaType(mt);
        // The bit rate is taken only from a type the base accepted; the next StartEncoder uses it.
        if (const CompressedFormat* format = FormatOf(*mt); SUCCEEDED(hr) && format)
            m_encoder->m_bitRate = format->bitRate;
        return hr;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        std::vector<const CompressedFormat*> offered = m_encoder->Offered();
        if (position < 0 || std::size_t(position) >= offered.size())
            return VFW_S_NO_MORE_ITEMS;
        *mt = offered[std::size_t(position)]->type;
        return S_OK;
    }
    // An input connected again since with another rate or channel count
    // leaves the output's format behind: refused.
    HRESULT Active() override
    {
        if (!FormatOf(CurrentMediaType()))
            return VFW_E_TYPE_NOT_ACCEPTED;
        HRESULT hr = CBaseOutputPin::Active();
        return SUCCEEDED(hr) ? m_encoder->StartEncoder() : hr;
    }

private:
    // Searches only what is offered now, so a type found earlier can be missing once the input has
    // another format. The result points into the filter's m_formats.
    const CompressedFormat* FormatOf(const CMediaType& mt) const
    {
        for (const CompressedFormat* format : m_encoder->Offered())
            if (format->type == mt)
                return format;
        return nullptr;
    }

    CFFmpegAudioEncoder* m_encoder;
};

class CFFmpegAudioEncoder::InputPin : public CPassingInputPin {
public:
    explicit InputPin(CFFmpegAudioEncoder* encoder) : CPassingInputPin(encoder, u"Input"), m_encoder(encoder) {}

    HRESULT CheckMediaType(const CMediaType* mt) override { return m_encoder->TakesInput(*mt) ? S_OK : S_FALSE; }

protected:
    // Looked up at each call because the input pin is made before the output pin exists.
    CBaseOutputPin* Output() override { return m_encoder->m_output.get(); }
    HRESULT ReceiveData(const BYTE* data, long length, REFERENCE_TIME start, REFERENCE_TIME) override
    {
        return m_encoder->EncodeAndDeliver(data, std::size_t(length), start);
    }
    // The result has nowhere to go here; an encoding error is still reported by the event in
    // EncodeAndDeliver.
    void Drain() override { m_encoder->EncodeAndDeliver(nullptr, 0, kNoTime); }
    // What the encoder held is dropped: a fresh one starts.
    void Restart() override { m_encoder->StartEncoder(); }
    bool RestartsAtNewSegment() const override { return false; }

private:
    CFFmpegAudioEncoder* m_encoder;
};

CFFmpegAudioEncoder::CFFmpegAudioEncoder(const AudioCompressor& compressor, IUnknown* outer)
    : CBaseFilter(CLSID_FFmpegAudioEncoder, outer), m_compressor(&compressor),
      m_formats(dshow::CompressorFormats(compressor))
{
    m_input = std::make_unique<InputPin>(this);
    m_output = std::make_unique<OutputPin>(this, m_input.get());
}

CFFmpegAudioEncoder::~CFFmpegAudioEncoder()
{
    // The output was given the input's pointer, so it goes first.
    m_output.reset();
    m_input.reset();
}

CBasePin* CFFmpegAudioEncoder::GetPin(int index)
{
    return index == 0 ? static_cast<CBasePin*>(m_input.get()) : index == 1 ? m_output.get() : nullptr;
}

// An input at 44100 Hz stereo leaves only the formats with that rate and channel count. The
// pointers stay valid as long as m_formats is unchanged.
std::vector<const CompressedFormat*> CFFmpegAudioEncoder::Offered() const
{
    const WAVEFORMATEX* pcm = m_input->IsConnected() ? Pcm16Of(m_input->CurrentMediaType()) : nullptr;
    std::vector<const CompressedFormat*> offered;
    for (const CompressedFormat& format : m_formats)
        if (!pcm || SameShape(format, *pcm))
            offered.push_back(&format);
    return offered;
}

// Accepts PCM only if at least one format matches it, so a connected input leaves the output
// something to offer.
bool CFFmpegAudioEncoder::TakesInput(const CMediaType& mt) const
{
    const WAVEFORMATEX* pcm = Pcm16Of(mt);
    for (const CompressedFormat& format : m_formats)
        if (pcm && SameShape(format, *pcm))
            return true;
    return false;
}

HRESULT CFFmpegAudioEncoder::StartEncoder()
{
    const WAVEFORMATEX* pcm = Pcm16Of(m_input->CurrentMediaType());
    if (!pcm)
        return VFW_E_NOT_CONNECTED;
    auto codec = std::make_unique<Codec>();
    HRESULT hr = codec->Open(*m_compressor, *pcm, m_bitRate);
    if (FAILED(hr))
        return hr;
    // The encoder is opened before the lock is taken, so streaming waits only for the swap. The
    // swap destroys the old codec with its pending PCM.
    std::lock_guard<std::mutex> lock(m_streamMutex);
    m_codec = std::move(codec);
    return S_OK;
}

HRESULT CFFmpegAudioEncoder::EncodeAndDeliver(const BYTE* data, std::size_t size, REFERENCE_TIME start)
{
    std::vector<Packet> packets;
    {
        // Released before delivery, so a downstream filter that blocks does not hold up
        // StartEncoder.
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (!m_codec)
            return VFW_E_NOT_CONNECTED;
        m_codec->NoteStart(start);
        HRESULT hr = m_codec->Encode(data, size, &packets);
        if (FAILED(hr)) {
            NotifyEvent(EC_ERRORABORT, hr, 0);
            return hr;
        }
    }
    // Any result but S_OK ends the loop, S_FALSE included, by which a downstream filter refuses
    // further data.
    for (const Packet& packet : packets)
        if (HRESULT hr = DeliverPacket(packet); hr != S_OK)
            return hr;
    return S_OK;
}

HRESULT CFFmpegAudioEncoder::DeliverPacket(const Packet& packet)
{
    IMediaSample* sample = nullptr;
    HRESULT hr = m_output->GetDeliveryBuffer(&sample);
    if (FAILED(hr))
        return hr;
    if (packet.data.size() > std::size_t(sample->GetSize())) {
        sample->Release();
        return E_UNEXPECTED;
    }
    BYTE* buffer;
    sample->GetPointer(&buffer);
    std::memcpy(buffer, packet.data.data(), packet.data.size());
    // SetTime takes pointers to non-const times, hence the copies.
    REFERENCE_TIME start = packet.start, end = packet.end;
    sample->SetTime(&start, &end);
    sample->SetActualDataLength(LONG(packet.data.size()));
    sample->SetSyncPoint(TRUE);
    hr = m_output->Deliver(sample);
    // Deliver does not take over this reference, so it is released on success and failure alike.
    sample->Release();
    return hr;
}

/*
 * Encodes 16-bit PCM from the input pin into packets on the output pin. The first sample opens a
 * session, each sample is encoded into a list of packets, and Deliver copies those into downstream
 * buffers; the end of the stream drains the session first. m_formatMutex guards the format and the
 * segment mode, m_streamMutex guards the session, and the two are taken one after the other, never
 * nested. In segment mode the session outlives the end of the stream and Stop, so the next run
 * continues it.
 */
#include "platform/filters/AudioEncoderFilter.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/TransformOutputPin.h"
#include "platform/filters/AudioFileWriter.h"

#include <algorithm>
#include <cstring>

namespace {
// The least size asked of the allocator. Deliver fails on a packet larger than the buffer it gets.
constexpr LONG kOutputBuffer = 64 * 1024;
}

class CAudioEncoderFilter::OutputPin : public CTransformOutputPin {
public:
    OutputPin(CAudioEncoderFilter* filter, CBasePin* input)
        : CTransformOutputPin(filter, u"Encoded Out", input, 4, kOutputBuffer), m_encoder(filter)
    {
    }
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        // Worked out from the current format at each call, so a type offered before a format
        // change may no longer be accepted after it.
        return *mt == m_encoder->OutputType(m_encoder->Format()) ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_encoder->OutputType(m_encoder->Format());
        return S_OK;
    }

private:
    CAudioEncoderFilter* m_encoder;
};

class CAudioEncoderFilter::InputPin : public CBaseInputPin {
public:
    explicit InputPin(CAudioEncoderFilter* filter) : CBaseInputPin(filter, u"PCM In"), m_encoder(filter) {}

    // Only the format the encoder was set to.
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        const WAVEFORMATEX* wf = WaveFormatOf(*mt);
        EncoderFormat format = m_encoder->Format();
        // The encoder does no conversion, so rate and channels must match exactly. GetMediaType
        // below proposes the very type that passes here.
        bool same = wf && wf->wFormatTag == WAVE_FORMAT_PCM && wf->wBitsPerSample == 16 &&
                    LONG(wf->nChannels) == format.channels && LONG(wf->nSamplesPerSec) == format.sampleRate;
        return same ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        EncoderFormat format = m_encoder->Format();
        *mt = MakePcmMediaType(WORD(format.channels), DWORD(format.sampleRate), 16);
        return S_OK;
    }
    HRESULT Receive(IMediaSample* sample) override
    {
        // The base class judges the sample first; on anything but S_OK it is not encoded and the
        // result goes back upstream.
        HRESULT hr = CBaseInputPin::Receive(sample);
        return hr == S_OK ? m_encoder->Receive(sample) : hr;
    }
    // During a flush the session is not drained and no end is sent downstream.
    HRESULT EndOfStream() override { return IsFlushing() ? S_FALSE : m_encoder->EndOfStream(); }
    HRESULT BeginFlush() override
    {
        // This pin enters the flush before downstream hears of it.
        CBaseInputPin::BeginFlush();
        return m_encoder->m_output->DeliverBeginFlush();
    }
    HRESULT EndFlush() override
    {
        CBaseInputPin::EndFlush();
        return m_encoder->m_output->DeliverEndFlush();
    }
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        CBaseInputPin::NewSegment(start, stop, rate);
        return m_encoder->m_output->DeliverNewSegment(start, stop, rate);
    }

private:
    CAudioEncoderFilter* m_encoder;
};

CAudioEncoderFilter::CAudioEncoderFilter(REFCLSID clsid) : CBaseFilter(clsid)
{
    // The input comes first because the output pin is given a pointer to it; the destructor goes
    // the other way round for the same reason.
    m_input = std::make_unique<InputPin>(this);
    m_output = std::make_unique<OutputPin>(this, m_input.get());
}

CAudioEncoderFilter::~CAudioEncoderFilter()
{
    m_output.reset();
    m_input.reset();
}

HRESULT CAudioEncoderFilter::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IVxEncoderSettings)
        return GetInterface(static_cast<IVxEncoderSettings*>(this), out);
    if (out && iid == IID_IVxSegmentMode)
        return GetInterface(static_cast<IVxSegmentMode*>(this), out);
    return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

CBasePin* CAudioEncoderFilter::GetPin(int index)
{
    return index == 0 ? static_cast<CBasePin*>(m_input.get()) : index == 1 ? m_output.get() : nullptr;
}

// Returns a copy, so callers work on one consistent format without holding the lock. It must not
// be called with m_formatMutex held, as a std::mutex cannot be locked twice by one thread.
EncoderFormat CAudioEncoderFilter::Format()
{
    std::lock_guard<std::mutex> lock(m_formatMutex);
    return m_format;
}

HRESULT CAudioEncoderFilter::ChangeFormat(const EncoderFormat& wanted)
{
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    const EncoderFormat current = Format();
    // The connected type fixes rate and channels. With 44100 Hz stereo connected, a new bit rate
    // can pass, but 48000 Hz is refused.
    if (m_input->IsConnected() && (wanted.sampleRate != current.sampleRate || wanted.channels != current.channels))
        return VFW_E_ALREADY_CONNECTED;
    EncoderFormat checked = wanted;
    // Only S_OK will do here, whereas SetFormat also takes other success codes. The check works on
    // a copy, so a refusal leaves the current format as it was.
    if (CheckFormat(&checked) != S_OK)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_formatMutex);
    m_format = checked;
    return S_OK;
}

HRESULT CAudioEncoderFilter::GetFormat(LONG* sampleRate, LONG* channels, LONG* bitRate)
{
    EncoderFormat format = Format();
    for (auto [out, value] : {std::pair{sampleRate, format.sampleRate}, {channels, format.channels}, {bitRate, format.bitRate}})
        if (out)
            *out = value;
    return S_OK;
}

HRESULT CAudioEncoderFilter::SetFormat(LONG* sampleRate, LONG* channels, LONG* bitsPerSample, LONG, LONG,
                                       LONG* bitRate, LONG, LONG* vbrMode, LONG, LONG)
{
    if (!sampleRate || !channels || !bitRate)
        return E_POINTER;
    // The sample size may be left out, but if given it must be 16. Unlike ChangeFormat, any change
    // is refused once the input is connected.
    if ((bitsPerSample && *bitsPerSample != 16) || m_input->IsConnected())
        return E_INVALIDARG;
    // Only whether vbrMode is null matters; the value it points to is not read.
    EncoderFormat format{*sampleRate, *channels, *bitRate, vbrMode != nullptr};
    // The check gets a pointer and may adjust the values. They are written back to the caller, and
    // its success code is returned.
    HRESULT hr = CheckFormat(&format);
    if (FAILED(hr))
        return hr;
    *sampleRate = format.sampleRate;
    *channels = format.channels;
    *bitRate = format.bitRate;
    std::lock_guard<std::mutex> lock(m_formatMutex);
    m_format = format;
    return hr;
}

HRESULT CAudioEncoderFilter::SetSegmentMode(BOOL on)
{
    std::lock_guard<std::mutex> lock(m_formatMutex);
    // Read at the end of a stream and in Stop, so it can be set while a stream is under way.
    m_segmentMode = on != FALSE;
    return S_OK;
}

HRESULT CAudioEncoderFilter::Stop()
{
    HRESULT hr = CBaseFilter::Stop();
    bool continued;
    {
        std::lock_guard<std::mutex> lock(m_formatMutex);
        continued = m_segmentMode;
    }
    // In segment mode the session and the last granule both stay, so the next run's times go on
    // from there.
    if (!continued) { // a stream cut short starts afresh at the next run
        std::lock_guard<std::mutex> lock(m_streamMutex);
        m_session.reset();
    }
    return hr;
}

HRESULT CAudioEncoderFilter::Receive(IMediaSample* sample)
{
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::vector<EncodedPacket> packets;
    HRESULT hr = S_OK;
    EncoderFormat format = Format();
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (!m_session) {
            // Opened on the first sample with the format of that moment; a later format change
            // does not touch an open session. On failure hr carries the reason.
            m_session = OpenSession(format, &hr);
            m_lastGranule = 0;
        }
        if (m_session) {
            // A frame is one 16-bit value per channel: 4608 bytes of stereo are 1152 frames.
            int frames = sample->GetActualDataLength() / int(format.channels * 2);
            hr = m_session->Encode(reinterpret_cast<const short*>(data), frames, &packets);
        }
    }
    // Delivered after the lock is released: waiting for a buffer downstream can block, and Stop
    // needs the same mutex.
    if (SUCCEEDED(hr))
        hr = Deliver(packets);
    if (FAILED(hr))
        NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
}

HRESULT CAudioEncoderFilter::EndOfStream()
{
    std::vector<EncodedPacket> packets;
    HRESULT hr = S_OK;
    EncoderFormat format;
    bool continued;
    {
        std::lock_guard<std::mutex> formatLock(m_formatMutex);
        format = m_format;
        continued = m_segmentMode;
    }
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        // In segment mode nothing is drained, and what the encoder still holds goes out with a
        // later stream.
        if (!continued) {
            if (!m_session) { // a stream without data still gets its headers
                m_session = OpenSession(format, &hr);
                m_lastGranule = 0;
            }
            if (m_session)
                hr = m_session->Drain(&packets);
            m_session.reset();
        }
    }
    if (SUCCEEDED(hr))
        hr = Deliver(packets);
    if (FAILED(hr))
        NotifyEvent(EC_ERRORABORT, hr, 0);
    // Sent even after a failure, so that downstream is not left waiting for more data.
    return m_output->DeliverEndOfStream();
}

HRESULT CAudioEncoderFilter::Deliver(const std::vector<EncodedPacket>& packets)
{
    LONG rate = Format().sampleRate;
    for (const EncodedPacket& packet : packets) {
        IMediaSample* sample = nullptr;
        HRESULT hr = m_output->GetDeliveryBuffer(&sample);
        if (FAILED(hr))
            return hr;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        if (packet.data.size() > std::size_t(sample->GetSize())) {
            // The buffer is this method's to release on every path once it has been obtained,
            // including this one.
            sample->Release();
            return E_OUTOFMEMORY;
        }
        std::memcpy(buffer, packet.data.data(), packet.data.size());
        sample->SetActualDataLength(LONG(packet.data.size()));
        sample->SetPreroll(packet.granule == EncodedPacket::kReplacesFirstFrame);
        // The granule is the packet's end in sample frames, and its start is the previous end.
        // From 1152 to 2304 at 48000 Hz the times are 240000 and 480000. A negative granule sets
        // no times and leaves the last end alone.
        if (packet.granule >= 0) {
            LONGLONG start = m_lastGranule, end = packet.granule;
            REFERENCE_TIME startTime = start * kUnitsPerSecond / rate, endTime = end * kUnitsPerSecond / rate;
            sample->SetTime(&startTime, &endTime);
            sample->SetMediaTime(&start, &end);
            m_lastGranule = end;
        }
        hr = m_output->Deliver(sample);
        sample->Release();
        // S_FALSE from downstream also ends the loop: the remaining packets are dropped, but as it
        // is no failure the callers raise no error event.
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

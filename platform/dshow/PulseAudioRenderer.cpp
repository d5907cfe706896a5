#include "platform/dshow/PulseAudioRenderer.h"

#include "platform/dshow/DShowGuids.h"

#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const WAVEFORMATEX* PcmFormat(const AM_MEDIA_TYPE& mt)
{
    if (mt.majortype != MEDIATYPE_Audio || mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat ||
        mt.cbFormat < sizeof(WAVEFORMATEX))
        return nullptr;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    bool pcm = wf->wFormatTag == WAVE_FORMAT_PCM || wf->wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    return pcm && wf->wBitsPerSample == 16 && wf->nChannels >= 1 && wf->nChannels <= 8 && wf->nSamplesPerSec
               ? wf
               : nullptr;
}

double GainOf(LONG hundredthsOfDb)
{
    return hundredthsOfDb <= -10000 ? 0.0 : std::pow(10.0, double(hundredthsOfDb) / 2000.0);
}

} // namespace

CPulseAudioRenderer::CPulseAudioRenderer(IUnknown* outer, REFCLSID clsid) : CBaseRenderer(clsid, outer) {}

CPulseAudioRenderer::~CPulseAudioRenderer()
{
    CloseStream();
}

HRESULT CPulseAudioRenderer::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CPulseAudioRenderer(outer), iid, out);
}

HRESULT CPulseAudioRenderer::CreateWaveOut(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CPulseAudioRenderer(outer, CLSID_AudioRender), iid, out);
}

HRESULT CPulseAudioRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IBasicAudio)
        return GetInterface(static_cast<IBasicAudio*>(this), out);
    return CBaseRenderer::NonDelegatingQueryInterface(iid, out);
}

HRESULT CPulseAudioRenderer::CheckMediaType(const CMediaType* mt)
{
    return PcmFormat(*mt) ? S_OK : S_FALSE;
}

pa_simple* CPulseAudioRenderer::Stream()
{
    if (m_stream || m_noServer)
        return m_stream;
    const WAVEFORMATEX* wf = PcmFormat(GetPin(0)->CurrentMediaType());
    if (!wf)
        return nullptr;
    pa_sample_spec spec{PA_SAMPLE_S16LE, wf->nSamplesPerSec, std::uint8_t(wf->nChannels)};
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(pa_usec_to_bytes(500 * 1000, &spec));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    int error = 0;
    m_stream = pa_simple_new(nullptr, "Melodara", PA_STREAM_PLAYBACK, nullptr, "Playback", &spec, nullptr, &attr,
                             &error);
    m_noServer = !m_stream;
    return m_stream;
}

void CPulseAudioRenderer::CloseStream()
{
    std::lock_guard<std::mutex> lock(m_streamMutex);
    if (m_stream)
        pa_simple_free(m_stream);
    m_stream = nullptr;
    m_noServer = false;
}

HRESULT CPulseAudioRenderer::DoRenderSample(IMediaSample* sample)
{
    BYTE* data = nullptr;
    LONG length = sample->GetActualDataLength();
    if (FAILED(sample->GetPointer(&data)) || length <= 0)
        return S_OK;
    std::lock_guard<std::mutex> lock(m_streamMutex);
    pa_simple* stream = Stream();
    if (!stream)
        return S_OK; // no sound server: consumed at its time
    const WAVEFORMATEX* wf = PcmFormat(GetPin(0)->CurrentMediaType());
    std::size_t count = std::size_t(length) / 2;
    m_scaled.resize(count);
    std::memcpy(m_scaled.data(), data, count * 2);
    LONG balance = m_balance.load();
    double gain = GainOf(m_volume.load());
    double left = gain * GainOf(std::min<LONG>(0, -balance)), right = gain * GainOf(std::min<LONG>(0, balance));
    if (left != 1.0 || right != 1.0) {
        for (std::size_t i = 0; i < count; ++i) {
            bool isRight = wf->nChannels == 2 && i % 2 == 1;
            m_scaled[i] = std::int16_t(std::lrint(m_scaled[i] * (isRight ? right : left)));
        }
    }
    int error = 0;
    if (pa_simple_write(stream, m_scaled.data(), count * 2, &error) < 0) {
        pa_simple_free(stream);
        m_stream = nullptr;
    }
    return S_OK;
}

HRESULT CPulseAudioRenderer::Stop()
{
    HRESULT hr = CBaseRenderer::Stop();
    CloseStream();
    return hr;
}

HRESULT CPulseAudioRenderer::put_Volume(LONG volume)
{
    if (volume < -10000 || volume > 0)
        return E_INVALIDARG;
    m_volume = volume;
    return S_OK;
}

HRESULT CPulseAudioRenderer::get_Volume(LONG* volume)
{
    if (!volume)
        return E_POINTER;
    *volume = m_volume.load();
    return S_OK;
}

HRESULT CPulseAudioRenderer::put_Balance(LONG balance)
{
    if (balance < -10000 || balance > 10000)
        return E_INVALIDARG;
    m_balance = balance;
    return S_OK;
}

HRESULT CPulseAudioRenderer::get_Balance(LONG* balance)
{
    if (!balance)
        return E_POINTER;
    *balance = m_balance.load();
    return S_OK;
}

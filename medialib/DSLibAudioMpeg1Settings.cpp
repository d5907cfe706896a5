/*
 * Translates between the library's record and the MPEG-1 encoder's configuration, which stores the
 * bit rate as a table index counted from 1. Reading turns the index back into a rate and takes the
 * sample rate from the input connection; writing sets Layer II and does not use the record's
 * sample rate. A connected output is taken apart before the configuration is set and joined again
 * afterwards.
 */
#include "medialib/DSLibAudioMpeg1Settings.h"

#include "medialib/DSLibGraphTools.h"
#include "platform/dshow/MediaType.h"

#include <array>
#include <mutex>

namespace {

constexpr std::array<int32_t, 14> kLayer2Rates = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

} // namespace

CDSLibAudioMpeg1Settings::CDSLibAudioMpeg1Settings(IGraphBuilder* graph, IBaseFilter* encoder)
    : CDSLibEncoderSettingsAdapter("CDSLibAudioMpeg1Settings", graph, encoder)
{
}

// The table position counts from 0, the encoder's index from 1: 100 snaps to 112 at position 6,
// giving index 7.
int32_t CDSLibAudioMpeg1Settings::Layer2Index(int32_t kbits)
{
    return static_cast<int32_t>(SmallestNotBelow(kLayer2Rates.data(), kLayer2Rates.size(), kbits)) + 1;
}

int32_t CDSLibAudioMpeg1Settings::IndexRate(int32_t layer, int32_t index)
{
    if (layer == 1)
        return index >= 1 && index <= 14 ? 32 * index : 0;
    return index >= 1 && index <= 14 ? kLayer2Rates[static_cast<std::size_t>(index) - 1] : 0;
}

int32_t CDSLibAudioMpeg1Settings::InputSampleRate()
{
    ComPtr<IPin> input;
    if (FAILED(GetInputPin(m_encoder.Get(), 0, input.Put())))
        return 0;
    CMediaType mt;
    // Tag and size are checked before the cast, since the block could otherwise be too short to
    // hold a sample rate.
    if (FAILED(input->ConnectionMediaType(&mt)) || mt.formattype != FORMAT_WaveFormatEx ||
        mt.cbFormat < sizeof(WAVEFORMATEX))
        return 0;
    return static_cast<int32_t>(reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->nSamplesPerSec);
}

HRESULT CDSLibAudioMpeg1Settings::ReadFromFilter(DSLibEncoderConfig* record)
{
    if (!record)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    ComPtr<IMpeg1EncoderConfig> config;
    HRESULT hr = Interface(IID_IMpeg1EncoderConfig, config);
    if (FAILED(hr))
        return hr;
    Mpeg1Config read;
    if (FAILED(hr = config->GetConfig(&read)))
        return hr;
    record->channels = read.mode == Mpeg1Config::kModeMono ? 1 : 2;
    record->bitRate = IndexRate(read.layer, read.bitRateIndex);
    // Without a usable input connection the record keeps the sample rate it came with.
    if (int32_t rate = InputSampleRate())
        record->sampleRate = rate;
    return S_OK;
}

HRESULT CDSLibAudioMpeg1Settings::WriteToFilter(const DSLibEncoderConfig* record)
{
    if (!record)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    ComPtr<IMpeg1EncoderConfig> config;
    ComPtr<IMpeg1EncoderControl> control;
    // Both interfaces are obtained before anything changes, so a filter lacking either is left as
    // it was.
    HRESULT hr = Interface(IID_IMpeg1EncoderConfig, config);
    if (SUCCEEDED(hr))
        hr = Interface(IID_IMpeg1EncoderControl, control);
    if (FAILED(hr))
        return hr;
    Mpeg1Config wanted;
    if (FAILED(hr = config->GetConfig(&wanted)))
        return hr;
    LONG scratch = 0;
    control->Prepare(1, &scratch);
    // Channel counts other than 1 and 2 keep the mode read from the encoder.
    if (record->channels == 1)
        wanted.mode = Mpeg1Config::kModeMono;
    else if (record->channels == 2)
        wanted.mode = Mpeg1Config::kModeTwoChannels;
    wanted.layer = 2;
    wanted.bitRateIndex = Layer2Index(record->bitRate);
    wanted.word2 = 1;
    wanted.words[0] = 0;
    wanted.words[1] = 0;
    wanted.words[2] = 1;
    wanted.words[3] = 0;
    wanted.words[4] = 0;

    // The peer is remembered before the link is broken. With an unconnected output it stays null,
    // which also skips the connection below.
    ComPtr<IPin> output, peer;
    if (SUCCEEDED(GetOutputPin(m_encoder.Get(), 0, output.Put())) && SUCCEEDED(output->ConnectedTo(peer.Put()))) {
        m_graph->Disconnect(output.Get());
        m_graph->Disconnect(peer.Get());
    }
    hr = config->SetConfig(&wanted);
    // The link is restored even when SetConfig failed, so a refused configuration does not by
    // itself leave the output open. The caller gets SetConfig's result, not Connect's.
    if (peer)
        m_graph->Connect(output.Get(), peer.Get());
    return FAILED(hr) ? hr : S_OK;
}

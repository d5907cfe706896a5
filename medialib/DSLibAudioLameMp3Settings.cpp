/*
 * Carries channel count, bit rate and sample rate between the library's record and the encoder's
 * LAME configuration. Both directions begin with ReadConfig, and a write changes only its own
 * fields in the configuration just read, so the rest keep the encoder's values. m_config holds
 * what was last read from the filter.
 */
#include "medialib/DSLibAudioLameMp3Settings.h"

#include <array>
#include <mutex>

namespace {

constexpr std::array<int32_t, 14> kLayer3Rates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

} // namespace

CDSLibAudioLameMp3Settings::CDSLibAudioLameMp3Settings(IGraphBuilder* graph, IBaseFilter* encoder)
    : CDSLibEncoderSettingsAdapter("CDSLibAudioLameMp3Settings", graph, encoder)
{
}

// For example, 100 gives 112, 128 stays 128 and 400 gives 320.
uint32_t CDSLibAudioLameMp3Settings::SnapUp(int32_t kbits)
{
    return static_cast<uint32_t>(kLayer3Rates[SmallestNotBelow(kLayer3Rates.data(), kLayer3Rates.size(), kbits)]);
}

uint32_t CDSLibAudioLameMp3Settings::StepDown(uint32_t kbits)
{
    // The table ascends, so the last rate that passes the test is the largest: 128 gives 112, and
    // 32 gives 0.
    uint32_t lower = 0;
    for (int32_t rate : kLayer3Rates)
        if (static_cast<uint32_t>(rate) < kbits)
            lower = static_cast<uint32_t>(rate);
    return lower;
}

HRESULT CDSLibAudioLameMp3Settings::ReadConfig(ComPtr<ILameEncoderConfig>& config, LameConfig* read)
{
    HRESULT hr = Interface(IID_ILameEncoderConfig, config);
    return FAILED(hr) ? hr : config->GetConfig(read);
}

// Rate and maximum move together, so a step down never leaves an older, higher maximum behind.
void CDSLibAudioLameMp3Settings::SetBitRate(LameConfig& config, uint32_t kbits)
{
    config.Set(LameConfig::kBitRate, kbits);
    config.Set(LameConfig::kMaxBitRate, kbits);
}

HRESULT CDSLibAudioLameMp3Settings::ReadFromFilter(DSLibEncoderConfig* record)
{
    if (!record)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    ComPtr<ILameEncoderConfig> config;
    LameConfig read;
    if (HRESULT hr = ReadConfig(config, &read); FAILED(hr))
        return hr;
    m_config = read;
    // Every mode except mono counts as two channels.
    record->channels = read.Get(LameConfig::kMode) == LameConfig::kModeMono ? 1 : 2;
    record->bitRate = static_cast<int32_t>(read.Get(LameConfig::kBitRate));
    record->sampleRate = static_cast<int32_t>(read.Get(LameConfig::kSampleRate));
    return S_OK;
}

HRESULT CDSLibAudioLameMp3Settings::WriteToFilter(const DSLibEncoderConfig* record)
{
    if (!record)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    ComPtr<ILameEncoderConfig> config;
    LameConfig wanted;
    HRESULT hr = ReadConfig(config, &wanted);
    if (FAILED(hr))
        return hr;
    wanted.Set(LameConfig::kMode, record->channels == 1 ? LameConfig::kModeMono : 0);
    const auto rate = static_cast<uint32_t>(record->sampleRate);
    // Only a rate below the configured one is written: against 44100, a wanted 22050 goes in as it
    // is, while 48000 becomes 0.
    wanted.Set(LameConfig::kResampleRate, rate < wanted.Get(LameConfig::kSampleRate) ? rate : 0);
    uint32_t kbits = SnapUp(record->bitRate);
    SetBitRate(wanted, kbits);
    if (FAILED(config->SetConfig(wanted))) {
        // This read only checks that the encoder still answers; the result is dropped so that
        // wanted keeps its settings.
        LameConfig scratch;
        if (FAILED(hr = config->GetConfig(&scratch)))
            return hr;
        // After a refused 128 this tries 112, 96 and so on down to 32; the 0 from StepDown ends
        // the loop.
        while ((kbits = StepDown(kbits)) != 0) {
            SetBitRate(wanted, kbits);
            if (SUCCEEDED(config->SetConfig(wanted)))
                break;
        }
    }
    return config->GetConfig(&m_config);
}

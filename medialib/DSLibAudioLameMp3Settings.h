// Settings adapter of the LAME-based MP3 encoder filter: bit rate, sample
// rate and channel count to and from the encoder's LAME configuration.
#pragma once

#include "medialib/DSLibBaseSettings.h"

class CDSLibAudioLameMp3Settings : public CDSLibEncoderSettingsAdapter {
public:
    CDSLibAudioLameMp3Settings(IGraphBuilder* graph, IBaseFilter* encoder);

    HRESULT ReadFromFilter(DSLibEncoderConfig* record) override;
    // The bit rate snaps up to the MPEG-1 Layer III table (320 above it);
    // a rate the encoder refuses steps down the table until one is taken.
    HRESULT WriteToFilter(const DSLibEncoderConfig* record) override;

    // The smallest table rate not below kbits (320 above the table).
    static uint32_t SnapUp(int32_t kbits);
    // The largest table rate below kbits; 0 when there is none.
    static uint32_t StepDown(uint32_t kbits);

    const LameConfig& Config() const { return m_config; }

private:
    HRESULT ReadConfig(ComPtr<ILameEncoderConfig>& config, LameConfig* read);
    static void SetBitRate(LameConfig& config, uint32_t kbits);

    LameConfig m_config;
};

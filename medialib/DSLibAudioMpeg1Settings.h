// Settings adapter of the MPEG-1 audio encoder filter: Layer II at the
// bit-rate index of the wanted rate, mono or two channels; the encoder's
// output is disconnected around the write and connected again after it.
#pragma once

#include "medialib/DSLibBaseSettings.h"

class CDSLibAudioMpeg1Settings : public CDSLibEncoderSettingsAdapter {
public:
    CDSLibAudioMpeg1Settings(IGraphBuilder* graph, IBaseFilter* encoder);

    HRESULT ReadFromFilter(DSLibEncoderConfig* record) override;
    HRESULT WriteToFilter(const DSLibEncoderConfig* record) override;

    // The Layer II index (1-14) of the smallest rate not below kbits.
    static int32_t Layer2Index(int32_t kbits);
    // The rate of an index of that layer; 0 outside the table.
    static int32_t IndexRate(int32_t layer, int32_t index);

private:
    // The sample rate of the encoder's first input connection, or 0.
    int32_t InputSampleRate();
};

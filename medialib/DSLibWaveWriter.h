// The WAV writer of the audio encoder: takes only ".wav" output paths and
// holds the codec selector of its graph, whose interfaces it answers.
#pragma once

#include "medialib/DSLibAudioCodec.h"
#include "medialib/DSLibBaseWriter.h"

class CDSLibWaveWriter : public CDSLibBaseWriter {
public:
    // hr receives the codec selector's construction result.
    CDSLibWaveWriter(IUnknown* outer, HRESULT* hr, CDSLibBaseManager* graph);

    // The codec selector's and the format selector's interfaces; IUnknown;
    // else E_NOINTERFACE.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    // E_INVALIDARG (and nothing stored) unless the path ends in ".wav".
    HRESULT SetOutputFile(const WCHAR* path, LONG writeMode) override;

    CDSLibAudioCodec& GetCodec() { return m_codec; }

private:
    CDSLibAudioCodec m_codec;
};

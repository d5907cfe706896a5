// Plays one track of an audio CD: the CD audio source filter, the wave
// parser and the visualisation filter, whose video output (a picture of the
// sound) and audio output (the sound passed on) are the source's outputs.
#pragma once

#include "medialib/DSLibDiscSource.h"
#include "platform/filters/VxAudioVisualization.h"

class CDSLibAudioCDSource : public CDSLibDiscSource {
public:
    CDSLibAudioCDSource(IUnknown* outer, const char* name, CDSLibGraph* graph);
    ~CDSLibAudioCDSource() override;

    // The base's Open, then the chain; the outputs are the visualisation's
    // first video and first audio output, both required.
    HRESULT Open(const WCHAR* path, int reserved) override;
    // Takes the wave parser out and puts it back between the CD source and
    // the visualisation (the CD source applies its selection as its pin
    // connects); E_POINTER before an Open made the visualisation.
    HRESULT Rebuild() override;

    // The output video record; a frame rate below 1 reads 25.
    HRESULT GetVideoStreamInfo(int index, VideoStreamInfo* info) override;
    HRESULT GetSourceVideoStreamInfo(int index, VideoStreamInfo* info) override;

private:
    HRESULT BuildChain();
    HRESULT ConnectParser();

    ComPtr<IBaseFilter> m_parser;
    ComPtr<IBaseFilter> m_visualization;
};

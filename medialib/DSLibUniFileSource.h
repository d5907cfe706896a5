// Opens any media file for the universal player and leaves its decoded
// video and audio output pins in the output list. By the file's type it
// builds a chain filter by filter with named decoders: MPEG-1 and MPEG-2
// material (retried in MPEG-2 mode for MPEG-1 video alone), AVI (DV,
// Motion-JPEG and the MPEG-4 families included), Windows Media and MP4.
// Any other file, and any file whose chain fails, goes to the generic
// decode chain; only that chain's failure reaches the caller.
#pragma once

#include "medialib/DSLibBaseFileSource.h"

class CDSLibUniFileSource : public CDSLibBaseFileSource {
public:
    CDSLibUniFileSource(IUnknown* outer, const char* name, CDSLibGraph* graph);
    ~CDSLibUniFileSource() override;

    HRESULT Open(const WCHAR* path, int reserved) override;

private:
    HRESULT BuildChainForType(REFGUID type);
    HRESULT BuildMpegChain(bool mpeg2);
    HRESULT BuildAviChain();
    HRESULT BuildWindowsMediaChain();
    HRESULT BuildMp4Chain();
    // AVI: the pins of the video and audio streams, through the DV splitter
    // for interleaved DV.
    HRESULT FindAviStreams(IBaseFilter* splitter, ComPtr<IPin>* video, ComPtr<IPin>* audio);
    // AVI: the video decoder after the pin, connected directly; its output pin 0.
    HRESULT AddAviVideoDecoder(IPin* video, IPin** output);
    // AVI: the audio output (the pin itself for PCM); none when no decoder connects.
    HRESULT AddAviAudio(IPin* audio, ComPtr<IPin>* output);
    HRESULT AddWindowsMediaAudio(IPin* audio, IPin** output);
    HRESULT AddWindowsMediaVideo(IPin* video, IPin** output);
    // Adds the filter (one reference held by the caller) under the name and to the filter set.
    HRESULT AddInstance(IBaseFilter* filter, const WCHAR* name);
    // Connects the pin to the filter's input pin 0 with the type, no filter between.
    HRESULT ConnectDirectly(IPin* upstream, IBaseFilter* filter, const AM_MEDIA_TYPE* mt, IPin** output);
    // The decoder of the selection added under the name and connected after the pin.
    HRESULT AddSelectedAfter(IPin* upstream, bool video, const WCHAR* name, IPin** output);
    // Takes the pin into the list.
    static HRESULT Record(CDSLibCnManager* list, IPin* pin);
    // Takes every filter of the set out of the graph and empties both lists.
    void ResetChain();
};

// The video-decoder class on libavcodec and libswscale: one input of
// compressed video (VIDEOINFOHEADER, VIDEOINFOHEADER2, MPEG-1 or MPEG-2
// video formats) and one output of YV12, YUY2, RGB32 or RGB24 frames, each
// offered in a VIDEOINFOHEADER and then in a VIDEOINFOHEADER2 (with the
// picture aspect; both with the frame time). One class, registered under several class ids, each with
// its own accepted subtypes and FourCCs; filter modules make their own
// variants. A type that libavcodec cannot decode is refused at connection.
#pragma once

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/BaseFilter.h"

#include <memory>

// One class id of the decoder and what it takes.
struct VideoDecoderVariant {
    CLSID clsid;
    // Whether the variant takes the input type (before libavcodec is asked);
    // fourCC is the bitmap header's compression (0 for MPEG formats).
    bool (*accepts)(const AM_MEDIA_TYPE& mt, DWORD fourCC);
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** out);
    // A second input pin that takes a DVD sub-picture stream (and drops it).
    bool subpictureInput = false;
};

// The decoder's pins and codec, inside a filter given by its owner: the
// video-decoder class and the DMO wrapper's video objects.
class CVideoDecoderPins {
public:
    CVideoDecoderPins(CBaseFilter* filter, const VideoDecoderVariant& variant);
    ~CVideoDecoderPins();
    CVideoDecoderPins(const CVideoDecoderPins&) = delete;
    CVideoDecoderPins& operator=(const CVideoDecoderPins&) = delete;

    int Count() const;
    CBasePin* Pin(int index);

private:
    class Codec;
    class InputPin;
    class SubpicturePin;
    class OutputPin;
    struct State;
    std::unique_ptr<State> m_state;
};

class CFFmpegVideoDecoder : public CBaseFilter {
public:
    CFFmpegVideoDecoder(const VideoDecoderVariant& variant, IUnknown* outer);
    ~CFFmpegVideoDecoder() override;
    DECLARE_IUNKNOWN
    // The creation function of the stock variant of the class id (the
    // MPEG-1 video codec, the MJPEG, DV and AVI decompressors); null for another id.
    static ClassCreateFunction CreatorOf(REFCLSID clsid);

    int GetPinCount() override { return m_pins.Count(); }
    CBasePin* GetPin(int index) override { return m_pins.Pin(index); }

private:
    CVideoDecoderPins m_pins;
};

namespace dshow {
// The codec that decodes the type (AV_CODEC_ID_NONE = 0 when none).
int VideoCodecOf(const AM_MEDIA_TYPE& mt);
// The bitmap header's compression of a video format, 0 for none.
DWORD VideoFourCCOf(const AM_MEDIA_TYPE& mt);
} // namespace dshow

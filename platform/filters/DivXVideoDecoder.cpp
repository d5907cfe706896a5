// The DivX decoder ("DivXdec.ax"): the MPEG-4 part 2 and Microsoft MPEG-4
// (versions 1 to 3) codecs on the video-decoder class.
#include "platform/dshow/FFmpegVideoDecoder.h"
#include "platform/filters/ModuleServer.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {

// {78766964-0000-0010-8000-00AA00389B71}
constexpr CLSID kDivXDecoder = {0x78766964, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Acceptance test passed to the decoder through kVariant. The media type is first mapped to a
// codec id, so whatever maps to one of these four codecs is taken; the second argument plays no
// part.
bool DivXFamily(const AM_MEDIA_TYPE& mt, DWORD)
{
    int codec = dshow::VideoCodecOf(mt);
    return codec == AV_CODEC_ID_MPEG4 || codec == AV_CODEC_ID_MSMPEG4V1 || codec == AV_CODEC_ID_MSMPEG4V2 ||
           codec == AV_CODEC_ID_MSMPEG4V3;
}

// Shared by the class id check in CreateObject and the decoder's constructor, so both go by the
// same id.
const VideoDecoderVariant kVariant = {kDivXDecoder, &DivXFamily, nullptr};

class CDivXVideoDecoder : public CFFmpegVideoDecoder {
public:
    CDivXVideoDecoder() : CFFmpegVideoDecoder(kVariant, nullptr) {}
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != kVariant.clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    // Handing over the interface is left to CreateInstanceOf.
    return CreateInstanceOf(new CModuleObject<CDivXVideoDecoder>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module

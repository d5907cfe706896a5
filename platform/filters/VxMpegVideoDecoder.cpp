// The MPEG video decoder ("VxMpegDc.ax"): MPEG-1 and MPEG-2 video on the
// video-decoder class; its input pin 1 takes a DVD sub-picture stream.
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/FFmpegVideoDecoder.h"
#include "platform/filters/ModuleServer.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {

// {1D137034-E075-428F-8A43-C0C73B7F6674}
constexpr CLSID kMpegVideoDecoder = {0x1D137034, 0xE075, 0x428F, {0x8A, 0x43, 0xC0, 0xC7, 0x3B, 0x7F, 0x66, 0x74}};

bool MpegVideo(const AM_MEDIA_TYPE& mt, DWORD)
{
    int codec = dshow::VideoCodecOf(mt);
    return codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO;
}

const VideoDecoderVariant kVariant = {kMpegVideoDecoder, &MpegVideo, nullptr, true};

class CVxMpegVideoDecoder : public CFFmpegVideoDecoder {
public:
    CVxMpegVideoDecoder() : CFFmpegVideoDecoder(kVariant, nullptr) {}
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != kVariant.clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxMpegVideoDecoder>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module

// The Qorv4 video decoder ("qorv4_dshow.dll", the decoder row): MPEG-4
// part 2 and MPEG-4 version 3 video on the video-decoder class. Its
// settings interface accepts the two calls the library makes (codes 3 and
// 5 with a record) and changes nothing. The encoder row of the same file
// is not built.
#include "platform/dshow/FFmpegVideoDecoder.h"
#include "platform/filters/ModuleServer.h"
#include "platform/filters/Qorv4DecoderSettings.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {

// {4444BBA8-4D61-492B-B650-EE19B5E69821}
constexpr CLSID kQorv4Decoder = {0x4444BBA8, 0x4D61, 0x492B, {0xB6, 0x50, 0xEE, 0x19, 0xB5, 0xE6, 0x98, 0x21}};

bool Mpeg4Family(const AM_MEDIA_TYPE& mt, DWORD)
{
    int codec = dshow::VideoCodecOf(mt);
    return codec == AV_CODEC_ID_MPEG4 || codec == AV_CODEC_ID_MSMPEG4V3;
}

const VideoDecoderVariant kVariant = {kQorv4Decoder, &Mpeg4Family, nullptr};

class CQorv4VideoDecoder : public CFFmpegVideoDecoder, public IQorv4DecoderSettings {
public:
    CQorv4VideoDecoder() : CFFmpegVideoDecoder(kVariant, nullptr) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IQorv4DecoderSettings)
            return GetInterface(static_cast<IQorv4DecoderSettings*>(this), out);
        return CFFmpegVideoDecoder::NonDelegatingQueryInterface(iid, out);
    }

    HRESULT Configure(int code, void* record, int) override
    {
        if (!record)
            return E_POINTER;
        return code == 3 || code == 5 ? S_OK : E_INVALIDARG;
    }
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != kVariant.clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CQorv4VideoDecoder>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module

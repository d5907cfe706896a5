// The MPEG audio decoder ("vxmcdsmpeg.ax"): layers I and II of MPEG-1 and
// MPEG-2 audio (a DVD's MPEG streams) through libavcodec, 16-bit PCM out.
#include "platform/dshow/DShowGuids.h"
#include "platform/filters/DecoderModule.h"

namespace {

bool AcceptsMpegAudio(const AM_MEDIA_TYPE& mt, WORD tag)
{
    return tag == 0x0050 || mt.subtype == MEDIASUBTYPE_MPEG1Packet || mt.subtype == MEDIASUBTYPE_MPEG1Payload ||
           mt.subtype == MEDIASUBTYPE_MPEG2_AUDIO;
}

} // namespace

const AudioDecoderVariant module::kModuleDecoder = {
    {0xA3890590, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}}, &AcceptsMpegAudio, nullptr, "mp2", false};

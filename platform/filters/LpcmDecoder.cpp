// The LPCM decoder ("Qorv4LPCMDecoder.ax"): a DVD's linear PCM (packets
// with their 3-byte LPCM header, 16, 20 or 24 bits big-endian) through
// libavcodec's pcm_dvd, 16-bit PCM out.
#include "platform/dshow/DShowGuids.h"
#include "platform/filters/DecoderModule.h"

namespace {

bool AcceptsLpcm(const AM_MEDIA_TYPE& mt, WORD)
{
    return mt.subtype == MEDIASUBTYPE_DVD_LPCM_AUDIO;
}

} // namespace

const AudioDecoderVariant module::kModuleDecoder = {
    {0xA0669B00, 0x1458, 0x4A68, {0xBD, 0x50, 0x2C, 0x43, 0x46, 0x53, 0xB4, 0x12}}, &AcceptsLpcm, nullptr, "pcm_dvd", false};

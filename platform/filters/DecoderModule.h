// The module entries of a filter module that holds one audio decoder of
// the audio-decoder class: include in the module's one source file.
#pragma once

#include "platform/dshow/FFmpegAudioDecoder.h"
#include "platform/filters/ModuleServer.h"

namespace module {

// The decoder of this module.
extern const AudioDecoderVariant kModuleDecoder;

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != kModuleDecoder.clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CFFmpegAudioDecoder>(kModuleDecoder, nullptr), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module

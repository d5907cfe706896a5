// The stock classes on FFmpeg: the MPEG-1, MPEG-2, AVI, DV and FFmpeg
// splitters, the MP3 and MPEG audio decoders, the ACM wrapper, the MPEG-1
// video codec, the MJPEG, DV and AVI decompressors, the media detector, the
// ASF reader and the DMO wrapper, and the audio compressors of the device
// enumerator (libavcodec's encoders). Their code lives in a module of its own
// (kFFmpegClassesModule in the program folder, entry "CreateFFmpegObject")
// that is loaded when the first of them is made, so that a process that
// makes none of them (a rip to WAV) never maps libavformat or libavcodec.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/dshow/DeviceEnumerator.h"

#include <span>
#include <vector>

namespace dshow {
constexpr const char* kFFmpegClassesModule = "FFmpegClasses.so";
// The module's one entry: makes an object of one of the classes, or
// answers CLASS_E_CLASSNOTAVAILABLE for another class id.
using CreateFFmpegObjectFunction = HRESULT (*)(REFCLSID clsid, IUnknown* outer, REFIID iid, void** out);

// Its second entry: the monikers of the audio-compressor category.
using ListFFmpegCompressorsFunction = void (*)(std::vector<ComPtr<IMoniker>>* monikers);

// The class ids the module makes.
std::span<const CLSID> FFmpegClassIds();
// Registers them with the class registry, and the compressors as the
// device enumerator's audio-compressor category. Without the module a creation
// fails with HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) and a line on
// standard error that names the file.
void RegisterFFmpegClasses();
} // namespace dshow

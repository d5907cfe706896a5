// The sample converter on libswresample. Part of the FFmpeg module.
#pragma once

#include "platform/audiofile/SampleConverter.h"

#include <memory>

namespace audiofile {

// Null when libswresample refuses the layouts.
std::unique_ptr<SampleConverter> NewFFmpegConverter(const SampleLayout& in, const SampleLayout& out);

} // namespace audiofile

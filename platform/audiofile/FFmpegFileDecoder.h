// Reading through FFmpeg: the first audio stream of a file, demuxed by
// libavformat, decoded by libavcodec and brought by libswresample to
// interleaved 16-bit samples in the transfer format. Part of the FFmpeg
// module.
#pragma once

#include "platform/audiofile/AudioFileDecoder.h"

#include <memory>
#include <string>

namespace audiofile {

// The open file, or null with an AudioFileError code. On all cores an MP3
// stream is decoded in segments at once (SegmentedDecoder.h).
std::unique_ptr<AudioFileDecoder> OpenWithFFmpeg(const std::string& path, bool onAllCores, long* error);

} // namespace audiofile

// Headerless G.726 ADPCM files (8000 Hz mono, codes packed little-endian
// as ffmpeg's "g726le") through libavcodec, in a module loaded at the
// first use (G726FFmpeg.h). code size: bits per sample,
// 2 to 5 (16 to 40 kbit/s). Errors throw audioeditor::FileError.
#pragma once

#include "platform/audiocontrols/AudioEditorFiles.h"

namespace audioeditor {

constexpr int kG726Rate = 8000;

std::string G726FormatName(int codeSize);
AudioContent ReadG726(const std::string& path, int codeSize, const Progress& progress, const SampleSink& sink);
// The samples are 8000 Hz mono.
void WriteG726(const std::string& path, int codeSize, const SampleSource& source, const Progress& progress);

} // namespace audioeditor

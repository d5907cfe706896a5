// G.726 through libavcodec, in the module kG726Module (G726FFmpeg.so) that
// the editor loads when it first reads or writes a G.72x file, so that the
// program maps no libavcodec until then. Read and Write throw FileError;
// the module's entries hand the error over as its code and text.
#pragma once

#include "platform/audiocontrols/G726Codec.h"

namespace audioeditor::g726 {

constexpr const char* kG726Module = "G726FFmpeg.so";

void Read(const std::string& path, int codeSize, const Progress& progress, const SampleSink& sink);
void Write(const std::string& path, int codeSize, const SampleSource& source, const Progress& progress);

// The module's entries "ReadG726" and "WriteG726": 0 when done, else a
// FileError's code with its text in error. What the sink or the source
// throws passes through.
using ReadFunction = long (*)(const std::string& path, int codeSize, const Progress& progress,
                              const SampleSink& sink, std::string* error);
using WriteFunction = long (*)(const std::string& path, int codeSize, const SampleSource& source,
                               const Progress& progress, std::string* error);

} // namespace audioeditor::g726

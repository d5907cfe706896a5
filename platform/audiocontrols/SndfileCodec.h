// Headerless files through libsndfile: Dialogic ADPCM (".vox") and raw
// 16-bit PCM. Their rate and channels are not in the file: the caller
// names them. Errors throw audioeditor::FileError.
#pragma once

#include "platform/audiocontrols/AudioEditorFiles.h"

namespace audioeditor {

struct HeaderlessFormat {
    int sndfileFormat; // SF_FORMAT_RAW with its subtype
    int rate;
    int channels;
    const char* name;
};

HeaderlessFormat VoxFormat();
HeaderlessFormat RawFormat(const PcmFormat& pcm);

AudioContent ReadSndfile(const std::string& path, const HeaderlessFormat& format, const Progress& progress,
                         const SampleSink& sink);
// The samples are already in the format's rate and channels.
void WriteSndfile(const std::string& path, const HeaderlessFormat& format, const SampleSource& source,
                  const Progress& progress);

} // namespace audioeditor

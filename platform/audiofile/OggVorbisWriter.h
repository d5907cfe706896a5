// Writing Ogg Vorbis files straight through the libvorbisenc session:
// interleaved 16-bit samples in the transfer format, made floats by the
// session (or, in another rate or channels than the file's, brought into
// its planar float buffer by the FFmpeg module's converter), the packets
// put into Ogg pages by libogg (OggVorbisWriter).
#pragma once

#include "platform/audiofile/AudioFileFormat.h"
#include "platform/audiofile/AudioTags.h"
#include "platform/audiofile/FileEncoder.h"

#include <memory>
#include <string>

namespace audiofile {

// Whether libvorbis takes the format.
bool CanEncodeOggVorbis(const FileFormat& format);
// The file open with the comments in its comment header, or null with an
// AudioFileError code.
std::unique_ptr<FileEncoder> OpenOggVorbisFile(const std::string& path, const FileFormat& format,
                                               const NamedValues& comments, long* error);

} // namespace audiofile

// Writing MP3 files straight through libmp3lame (LameMp3Writer): a
// constant bit rate, joint stereo for two channels, the caller's ID3v2 tag
// first and LAME's info frame (the file's length, the encoder's delay and
// padding) filled in at the close. A transfer format other than the
// file's goes through the FFmpeg module's converter. Every block goes to
// the disk at once, so that a full disk fails its write; the close syncs
// the file.
#pragma once

#include "platform/audiofile/AudioFileFormat.h"
#include "platform/audiofile/FileEncoder.h"

#include <memory>
#include <string>
#include <vector>

namespace audiofile {

// Whether libmp3lame takes the format (at an MPEG sample rate).
bool CanEncodeMp3(const FileFormat& format);
// The file open with the leading bytes (an ID3v2 tag) written, or null
// with an AudioFileError code.
std::unique_ptr<FileEncoder> OpenMp3File(const std::string& path, const FileFormat& format,
                                         const std::vector<unsigned char>& leading, long* error);

// The test switch behind audiofile::HideMp3Encoder.
void SetMp3EncoderHidden(bool hidden);

} // namespace audiofile

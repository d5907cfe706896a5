// Writing: interleaved 16-bit samples in the transfer format, MP3 through
// libmp3lame (LameMp3Writer), Ogg Vorbis through the libvorbisenc session
// and libogg (OggVorbisWriter), WAV, MP2 and WMA encoded and muxed by
// libavcodec and libavformat in the FFmpeg module. The tags
// go in as each format keeps them (AudioTags.h). The file is written
// under a temporary name beside it and takes its name on Close, so a run
// killed midway never leaves a cut file under the name.
#pragma once

#include "platform/audiofile/AudioFileFormat.h"
#include "platform/audiofile/AudioTags.h"
#include "platform/audiofile/FileEncoder.h"
#include "platform/win/ResultFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace audiofile {

class AudioFileEncoder {
public:
    AudioFileEncoder();
    ~AudioFileEncoder();
    AudioFileEncoder(const AudioFileEncoder&) = delete;
    AudioFileEncoder& operator=(const AudioFileEncoder&) = delete;

    // Whether an encoder takes the format (nothing is written).
    static bool CanEncode(const FileFormat& format);
    // An AudioFileError code (0 when the file is open). A recording killed
    // midway is finished by the next start (CResultFile::OpenRecording).
    long Create(const std::string& path, const FileFormat& format, const AudioTags& tags, bool recording = false);
    long SetTransferFormat(int rate, int channels);
    long Write(const int16_t* samples, std::size_t count);
    // Writes the encoder's last frames and the trailer and gives the file
    // its name; an error code.
    long Close();
    // Drops the file being written: it never takes its name. False when
    // none was being written.
    bool Discard();
    bool IsOpen() const { return m_encoder != nullptr; }

private:
    long CreateAt(const std::string& path, const FileFormat& format, const AudioTags& tags);

    std::unique_ptr<FileEncoder> m_encoder;
    CResultFile m_file;
};

} // namespace audiofile

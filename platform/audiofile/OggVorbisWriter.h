// Writing Ogg Vorbis files straight through the libvorbisenc session:
// interleaved 16-bit samples in the transfer format, brought by
// libswresample into the session's planar float buffer, the packets put
// into Ogg pages by libogg.
#pragma once

#include "platform/audiofile/AudioFileFormat.h"
#include "platform/audiofile/AudioTags.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audiofile {

class OggVorbisWriter {
public:
    OggVorbisWriter();
    ~OggVorbisWriter();
    OggVorbisWriter(const OggVorbisWriter&) = delete;
    OggVorbisWriter& operator=(const OggVorbisWriter&) = delete;

    // Whether libvorbis takes the format.
    static bool CanEncode(const FileFormat& format);
    // An AudioFileError code (0 when the file is open); the comments go
    // into the comment header.
    long Open(const std::string& path, const FileFormat& format, const NamedValues& comments);
    long SetTransferFormat(int rate, int channels);
    long Write(const int16_t* samples, std::size_t count);
    // The last packets and pages; an error code.
    long Close();

private:
    class State;
    std::unique_ptr<State> m_state;
};

} // namespace audiofile

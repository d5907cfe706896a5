// The audio editor's files: which codec layer a file name goes to, and
// reading a file as 16-bit PCM or writing PCM into a file, a block at a
// time. MP3, MP2,
// Ogg Vorbis, WMA, WAV and AVI go through the audio-file component; G.72x
// through libavcodec's G.726; Dialogic ADPCM and raw PCM through
// libsndfile (docs/audio-editor.md).
#pragma once

#include "platform/audiofile/AudioTags.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace audioeditor {

// Error codes (the control's last error).
constexpr long kErrorCannotOpen = -1;
constexpr long kErrorBadData = -4;
constexpr long kErrorWriteFailed = -5;
constexpr long kErrorDamaged = -6;
constexpr long kErrorOutOfMemory = -7;
constexpr long kErrorNotSupported = -13;
constexpr long kErrorNoCodec = -17;

class FileError : public std::runtime_error {
public:
    FileError(long code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    long Code() const { return m_code; }

private:
    long m_code;
};

struct PcmFormat {
    int rate = 44100;
    int channels = 2;
    int bits = 16;
};

// What the output-format object holds for the next save (and for reading
// raw PCM, which has no header).
struct OutputSettings {
    PcmFormat pcm;
    int wmaKbits = 128; // the WMA quality
};

struct AudioContent {
    int rate = 44100;
    int channels = 2;
    std::string formatName;
    audiofile::AudioTags tags; // of the files the audio-file component reads
};

using Progress = std::function<void(int percent)>;
// Takes the samples read, interleaved, as they come.
using SampleSink = std::function<void(const int16_t* samples, std::size_t count)>;

// The samples to write: read fills up to room samples (whole frames) and
// says how many, 0 at the end.
struct SampleSource {
    std::size_t total = 0;
    std::function<std::size_t(int16_t* to, std::size_t room)> read;
};

// The samples go to the sink; throws FileError (or what the sink throws).
AudioContent LoadAudio(const std::string& path, const OutputSettings& settings, const Progress& progress,
                       const SampleSink& sink);
// Returns the written format's name; throws FileError. A new file that
// could not be written whole is removed (one that was there stays). The
// tags go into the files the audio-file component writes.
std::string SaveAudio(const std::string& path, int rate, int channels, const SampleSource& source,
                      const audiofile::AudioTags& tags, const OutputSettings& settings, const Progress& progress);

} // namespace audioeditor

// What a file is written as: the container and codec, the sample format
// and the bit rates. Made by the format setters, a WMA profile or the
// defaults of a file's extension.
#pragma once

#include <string>
#include <vector>

namespace audiofile {

enum class Container { Wav, Mp2, Mp3, Ogg, Wma };

struct FileFormat {
    Container container = Container::Wav;
    int rate = 44100;
    int channels = 2;
    long bitRate = 0;     // bit/s; 0 for PCM
    long minRate = 0;     // Ogg Vorbis managed limits, bit/s; 0 for none
    long maxRate = 0;
    bool jointStereo = false; // MP2
};

// The libavformat muxer and the libavcodec encoders to try, best first.
const char* MuxerName(Container container);
std::vector<const char*> EncoderNames(Container container);

// The defaults of a file's extension (".wav", ".mp2", ".mp3", ".ogg",
// ".wma", any case); false for another.
bool FormatOfExtension(const std::string& path, FileFormat* format);

// The WMA profiles, numbered from 1.
constexpr int kWmaProfileCount = 50;
FileFormat WmaProfile(int profile);

// "MP3, 44100 Hz, 192 kbit/s, stereo" and the like.
std::string FormatName(const FileFormat& format);

} // namespace audiofile

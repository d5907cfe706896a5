/*
 * Supplies the formats that files are written in and the texts that describe them. A path's
 * extension selects a default format, a profile number selects a row of the Windows Media table,
 * and both yield a FileFormat with bit rates in bit/s. From its container come the muxer and
 * encoder names for the FFmpeg side, and FormatName builds the readable description from its
 * fields.
 */
#include "platform/audiofile/AudioFileFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace audiofile {

namespace {

// The bit rate is in kbit/s here, while FileFormat keeps bit/s; WmaProfile converts it.
struct WmaRow {
    int rate;
    int channels;
    int kbits;
};

// Windows Media Audio 2 in ASF: rate, channels and bit rate, best first.
constexpr std::array<WmaRow, kWmaProfileCount> kWmaProfiles = {{
    {48000, 2, 320}, {48000, 2, 256}, {48000, 2, 192}, {48000, 2, 160}, {48000, 2, 128},
    {48000, 2, 96},  {48000, 2, 64},  {48000, 1, 128}, {48000, 1, 64},  {48000, 1, 48},
    {44100, 2, 320}, {44100, 2, 256}, {44100, 2, 192}, {44100, 2, 160}, {44100, 2, 128},
    {44100, 2, 96},  {44100, 2, 80},  {44100, 2, 64},  {44100, 2, 48},  {44100, 1, 128},
    {44100, 1, 96},  {44100, 1, 64},  {44100, 1, 48},  {44100, 1, 32},  {32000, 2, 128},
    {32000, 2, 96},  {32000, 2, 64},  {32000, 2, 48},  {32000, 1, 64},  {32000, 1, 48},
    {32000, 1, 32},  {22050, 2, 96},  {22050, 2, 64},  {22050, 2, 48},  {22050, 2, 32},
    {22050, 1, 64},  {22050, 1, 48},  {22050, 1, 32},  {22050, 1, 24}, {16000, 2, 64},
    {16000, 2, 48},  {16000, 2, 32},  {16000, 1, 48},  {16000, 1, 32},  {16000, 1, 24},
    {11025, 2, 32},  {11025, 1, 32},  {11025, 1, 24},  {8000, 2, 32},   {8000, 1, 24},
}};

// The extension with its dot, in lower case: "Song.MP3" gives ".mp3".
std::string LowerExtension(const std::string& path)
{
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: in "/a.b/song" the dot is at 2 and the
    // slash at 4, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

const char* ContainerName(Container container)
{
    switch (container) {
    case Container::Wav: return "WAV PCM";
    case Container::Mp2: return "MPEG Layer-2";
    case Container::Mp3: return "MPEG Layer-3";
    case Container::Ogg: return "Ogg Vorbis";
    case Container::Wma: return "Windows Media Audio 2";
    }
    return "";
}

std::string ChannelsName(const FileFormat& format)
{
    // Tested before the channel count, since a joint stereo format would otherwise read as plain
    // "stereo".
    if (format.jointStereo)
        return "joint stereo";
    if (format.channels == 1)
        return "mono";
    if (format.channels == 2)
        return "stereo";
    return std::to_string(format.channels) + " channels";
}

} // namespace

const char* MuxerName(Container container)
{
    switch (container) {
    case Container::Wav: return "wav";
    case Container::Mp2: return "mp2";
    case Container::Mp3: return ""; // written by LameMp3Writer
    case Container::Ogg: return ""; // written by OggVorbisWriter
    case Container::Wma: return "asf";
    }
    return "";
}

// An empty list means that libavcodec does not encode this container. The order counts for MP2:
// libtwolame comes before the built-in mp2 encoder.
std::vector<const char*> EncoderNames(Container container)
{
    switch (container) {
    case Container::Wav: return {"pcm_s16le"};
    case Container::Mp2: return {"libtwolame", "mp2"};
    case Container::Mp3: return {}; // written by LameMp3Writer
    case Container::Ogg: return {}; // written by OggVorbisWriter
    case Container::Wma: return {"wmav2"};
    }
    return {};
}

// When the extension is unknown, *format keeps what it held.
bool FormatOfExtension(const std::string& path, FileFormat* format)
{
    // Built once, on the first call. WmaProfile(15) is the row at index 14: 44100 Hz, stereo, 128
    // kbit/s.
    static const std::array<std::pair<const char*, FileFormat>, 5> kDefaults = {{
        {".wav", {Container::Wav, 44100, 2, 0, 0, 0, false}},
        {".mp2", {Container::Mp2, 44100, 2, 192000, 0, 0, false}},
        {".mp3", {Container::Mp3, 44100, 2, 192000, 0, 0, false}},
        {".ogg", {Container::Ogg, 44100, 2, 192000, 0, 0, false}},
        {".wma", WmaProfile(15)},
    }};
    std::string ext = LowerExtension(path);
    for (const auto& [name, defaults] : kDefaults)
        if (ext == name) {
            *format = defaults;
            return true;
        }
    return false;
}

FileFormat WmaProfile(int profile)
{
    // Profiles count from 1 and rows from 0. Out-of-range numbers are clamped: 0 gives the first
    // row (48000 Hz, stereo, 320 kbit/s) and 99 gives the 50th (8000 Hz, mono, 24 kbit/s).
    const WmaRow& row = kWmaProfiles.at(std::size_t(std::clamp(profile, 1, kWmaProfileCount) - 1));
    return {Container::Wma, row.rate, row.channels, row.kbits * 1000L, 0, 0, false};
}

// The .mp3 defaults give "MPEG Layer-3, 44100 Hz, 192 kbit/s, stereo". The limits appear only when
// above 0, and the divisions by 1000 drop any remainder.
std::string FormatName(const FileFormat& format)
{
    std::string name = ContainerName(format.container);
    name += ", " + std::to_string(format.rate) + " Hz";
    // PCM has a bit rate of 0 in the defaults, so WAV shows its sample size instead.
    if (format.container == Container::Wav)
        name += ", 16 bit";
    else
        name += ", " + std::to_string(format.bitRate / 1000) + " kbit/s";
    if (format.minRate > 0)
        name += ", min " + std::to_string(format.minRate / 1000);
    if (format.maxRate > 0)
        name += ", max " + std::to_string(format.maxRate / 1000);
    return name + ", " + ChannelsName(format);
}

} // namespace audiofile

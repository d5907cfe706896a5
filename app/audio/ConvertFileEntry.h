// One source file of the converter's list: its path, the texts of its list
// columns as the analysis of the file gives them, and the last 128 bytes
// of the file (an ID3v1 tag when they begin with "TAG"), which an MP3
// conversion appends to its result.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct AudioStreamInfo;

struct ConvertFileEntry {
    std::string path;
    std::string type;
    std::string author;
    std::string title;
    std::string length;
    std::string channels;
    std::string sampleRate;
    std::string bitRate;
    bool removalMark = false;
    std::array<std::uint8_t, 128> tagTail{};

    // Fills the type, length, channels, sample rate and bit rate texts.
    void DescribeStream(const AudioStreamInfo& stream);
    // Reads the file's last 128 bytes; all zero when the file cannot be
    // read or is shorter.
    void ReadTagTail();
    bool HasId3v1Tag() const;
    // Appends the tag tail at the end of the file; false when the file
    // cannot be opened or written.
    bool AppendTagTail(const std::string& destination) const;
};

// The channel column's text: "%d", then " (Mono)" or " (Estéreo)" for 1
// and 2 channels.
std::string ChannelsText(int channels);

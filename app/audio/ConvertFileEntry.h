// One source file of the converter's list: its path, the texts of its list
// columns as the analysis of the file gives them, and the last 128 bytes
// of the file (an ID3v1 tag when they begin with "TAG"), which an MP3
// conversion appends to its result.
#pragma once

#include "platform/audiofile/Id3v1Tail.h"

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
    Id3v1Tail tagTail;

    // Fills the type, length, channels, sample rate and bit rate texts.
    void DescribeStream(const AudioStreamInfo& stream);
};

// The channel column's text: "%d", then " (Mono)" or " (Estéreo)" for 1
// and 2 channels.
std::string ChannelsText(int channels);

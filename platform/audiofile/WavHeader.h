// The header of a RIFF WAVE file of plain samples (8, 16, 24 or 32-bit
// integers, 32 or 64-bit floats, also as WAVE_FORMAT_EXTENSIBLE), read as
// libavformat reads it: where the samples lie, how long the file says it
// is and the tags of its LIST "INFO" chunk. Only a file whose header this
// reads the way libavformat does is taken: one with another codec, an
// ID3 or broadcast chunk, a second data chunk, S/PDIF bursts in its
// samples or a speaker layout other than the usual one is left to FFmpeg.
#pragma once

#include "platform/audiofile/AudioTags.h"
#include "platform/audiofile/SampleConverter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace audiofile {

struct WavHeader {
    // The type FFmpeg's PCM decoders give: 24-bit samples widened to 32.
    SampleType type = SampleType::S16;
    int bytesPerSample = 2; // in the file
    int channels = 2;
    int rate = 44100;
    uint64_t mask = kUnorderedChannels;
    uint32_t byteRate = 0; // as the header says
    int64_t fileSize = 0;
    int64_t dataStart = 0;
    int64_t dataEnd = 0;     // the data chunk's end, INT64_MAX when it runs to the file's end
    int64_t lengthFrames = 0; // the length libavformat gives, 0 when unknown
    AudioTags tags;

    int BlockAlign() const { return channels * bytesPerSample; }
    // The codec's name as libavcodec describes it.
    const char* CodecName() const;
    // The bit rate of the whole file as libavformat reckons it, 0 when unknown.
    int64_t FileBitRate() const;
};

// False for a file this does not take (then FFmpeg reads it).
bool ReadWavHeader(int fd, WavHeader* header);

// A chunk's id (four bytes), where its body begins and the size its header
// gives; false ends the walk.
using WavChunkVisit = std::function<bool(const unsigned char* id, int64_t body, uint32_t size)>;
// Walks the chunks of a RIFF WAVE file of fileSize bytes from the first,
// until visit answers false, after 1024 chunks or at the file's end; a data
// chunk whose size was never filled in (0 or 0xFFFFFFFF) runs to the
// file's end. False when the file is no RIFF WAVE file.
bool WalkWavChunks(int fd, int64_t fileSize, const WavChunkVisit& visit);

} // namespace audiofile

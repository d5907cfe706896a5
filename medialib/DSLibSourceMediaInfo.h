// The records through which the media library describes what a source
// holds (the path's classification, its content texts, its audio and video
// streams) and the interface that hands them out. The layouts are fixed:
// the first field of each record is its size.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/dshow/DShowTypes.h"

#include <cstdint>

struct MediaInfo {
    std::uint32_t size;        // 720
    GUID sourceType;           // the path classification's subtype; GUID_NULL when unknown
    char sourceTypeText[512];  // its name in the GUID name list
    std::uint8_t reserved1[4];
    char title[31];            // at most 29 characters, cut at a UTF-8 character boundary
    char author[31];
    char album[31];            // emptied by the content read; no source fills it
    char year[5];
    char description[31];
    char reservedText[31];
    std::int32_t reservedNumber1; // -1 after the content read
    std::int32_t reservedNumber2;
    std::uint8_t reserved2[16];
};
static_assert(sizeof(MediaInfo) == 720);

struct AudioStreamInfo {
    std::uint32_t size;        // 552
    char description[512];
    std::uint32_t streamIndex; // the detector's running number of the stream kind; 0 elsewhere
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSec;
    std::uint32_t avgBytesPerSec;
    std::uint32_t bitsPerSample;
    double duration;           // seconds
    std::uint8_t reserved[8];
};
static_assert(sizeof(AudioStreamInfo) == 552);

struct VideoStreamInfo {
    std::uint32_t size;        // 584
    char description[512];
    std::uint32_t streamIndex; // as in AudioStreamInfo
    std::int32_t width;
    std::int32_t height;       // negative for top-down images
    std::uint32_t planes;
    std::uint32_t bitCount;
    std::uint32_t compression;
    std::uint8_t reserved1[4];
    double duration;           // seconds
    std::int64_t duration100ns;
    double frameRate;
    std::int32_t aspectX;      // picture aspect, else the display size
    std::int32_t aspectY;
    std::uint8_t reserved2[8];
};
static_assert(sizeof(VideoStreamInfo) == 584);

// {14A962E2-5DCB-463C-B12C-CFE3412A7A1F}
constexpr IID IID_IDSLibSourceMediaInfo = {0x14A962E2, 0x5DCB, 0x463C, {0xB1, 0x2C, 0xCF, 0xE3, 0x41, 0x2A, 0x7A, 0x1F}};

struct IDSLibSourceMediaInfo : IUnknown {
    virtual HRESULT GetMediaInfo(MediaInfo* info) = 0;
    virtual HRESULT GetAudioStreamCount(int* count) = 0;
    virtual HRESULT GetVideoStreamCount(int* count) = 0;
    virtual HRESULT GetAudioStreamInfo(int index, AudioStreamInfo* info) = 0;
    virtual HRESULT GetVideoStreamInfo(int index, VideoStreamInfo* info) = 0;
    // With the description of the stream's raw pin.
    virtual HRESULT GetSourceAudioStreamInfo(int index, AudioStreamInfo* info) = 0;
    virtual HRESULT GetSourceVideoStreamInfo(int index, VideoStreamInfo* info) = 0;
};

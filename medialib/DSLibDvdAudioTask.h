// The records of a CD or DVD audio conversion: a task (one output file, its
// format, tags and segments), a segment (one DVD title or audio-CD track),
// the codec description both carry, and the progress and error records the
// conversion engine hands to its callbacks by value. Times are 100-ns
// units, -1 meaning unknown.
#pragma once

#include "medialib/DSLibMediaComment.h"
#include "platform/dshow/DShowTypes.h"
#include "platform/filters/AudioWriterInterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

// {BD40C5F0-DD12-49E6-93B4-553F025E4AE1}, {754DBBCE-B312-4E0D-9A78-372C9F6736A6}
constexpr GUID kDvdSegmentSource = {0xBD40C5F0, 0xDD12, 0x49E6, {0x93, 0xB4, 0x55, 0x3F, 0x02, 0x5E, 0x4A, 0xE1}};
constexpr GUID kAudioCdSegmentSource = {0x754DBBCE, 0xB312, 0x4E0D, {0x9A, 0x78, 0x37, 0x2C, 0x9F, 0x67, 0x36, 0xA6}};

struct AudioCodecInfo {
    WCHAR name[256] = {};
    WCHAR description[256] = {};
    LONG kind = -1; // -1 none, 0 a system audio compressor, 3 an encoder filter by class id
    CLSID clsid = {};
    BYTE format[52] = {};
    LONG number = -1;

    void Reset() { *this = AudioCodecInfo(); }
};

struct DvdAudioSegment {
    std::string sourcePath;
    GUID sourceKind = {};
    BYTE enabled = 1;
    BYTE rejected = 0;
    LONG title = -1;
    LONG secondNumber = -1;
    std::vector<LONG> chapters;
    std::vector<LONG> secondList;
    LONG audioPinIndex = -1; // negative: choose by stream id
    LONG audioStreamId = 0;  // 0: none given
    LONGLONG start = -1;
    LONGLONG end = -1;
    AudioCodecInfo codec;

    void Reset() { *this = DvdAudioSegment(); }
    void SetSourcePath(const char* path) { sourcePath = path ? path : ""; }
    void AddChapter(LONG chapter) { chapters.push_back(chapter); }
    // -1 past the end.
    LONG GetChapter(std::size_t index) const { return index < chapters.size() ? chapters[index] : -1; }
    bool IsDvd() const { return sourceKind == kDvdSegmentSource; }
    bool IsAudioCd() const { return sourceKind == kAudioCdSegmentSource; }
    LONGLONG Duration() const { return end - start; }
};

struct DvdAudioTask {
    std::string outputFile;
    GUID outputFormat = {};
    AudioCodecInfo codec;
    LONG bitRate = -1; // kbit/s
    LONG channels = -1;
    LONG sampleRate = -1;
    LONG vbrMode = 0; // 1 or 3: variable bit rate
    ULONG quality = 1000;
    LONGLONG totalDuration = -1;
    std::vector<DvdAudioSegment> segments;
    CDSLibMediaComment tags;
    LONGLONG bytesWritten = 0;

    // Everything but the segments.
    void Reset();
    HRESULT SetOutputFile(const char* path);
    const std::string& GetOutputFile() const { return outputFile; }
    HRESULT SetAudioFormat(LONG kbits, LONG channelCount, LONG rate);
    HRESULT GetAudioFormat(LONG* kbits, LONG* channelCount, LONG* rate) const;
    HRESULT AddSegment(const DvdAudioSegment& segment);
    HRESULT ClearSegments();
    // Null past the end.
    const DvdAudioSegment* GetSegment(std::size_t index) const;
    // Clamped to 100..1000 as an unsigned number.
    void SetQuality(ULONG value);
};


struct DvdAudioProgress {
    int32_t overall = 0; // thousandths of the run
    int32_t reserved = 0;
    int32_t segment = 0; // thousandths of the current segment
    int32_t taskIndex = 0;
    int32_t segmentIndex = 0;
    int32_t taskCount = 0;
    int64_t taskBytes = 0;
    int64_t allBytes = 0;
    char outputFile[260] = {};
    char sourcePath[260] = {};
    BYTE reserved2[48] = {};
};

struct DvdAudioError {
    HRESULT hr = 0;
    char errorText[160] = {};
    char message[80] = {};
    char outputFile[260] = {};
    char sourcePath[260] = {};
    int32_t taskIndex = 0;
    int32_t segmentIndex = 0;
    int32_t rejected = 0;
    int32_t isDvd = 0;
    int32_t title = 0;
    int32_t secondNumber = 0;
    BYTE reserved[8] = {};
};

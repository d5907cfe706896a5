// The private interfaces of the disc sources (the CD audio source and the
// DVD source) and their records. Titles, chapters and streams count from 0;
// an audio CD has one title whose chapters are its tracks. Slots the
// library only passes through take untyped arguments and answer E_NOTIMPL.
#pragma once

#include "platform/dshow/DShowTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

constexpr CLSID CLSID_VxCdAudioSource = {0x03187F29, 0xC2BB, 0x4D54, {0x9C, 0x5C, 0x77, 0x06, 0x26, 0xC8, 0x62, 0x7B}};
constexpr CLSID CLSID_VxDvdSource = {0x5F3C00B3, 0x28DA, 0x45E9, {0x95, 0xF7, 0x84, 0x42, 0x50, 0xAE, 0x28, 0x40}};

// Audio format codes of the audio-stream record.
enum DiscAudioFormat : LONG {
    kDiscAudioAc3 = 0,
    kDiscAudioMpeg1 = 2,
    kDiscAudioMpeg2 = 3,
    kDiscAudioPcm = 4,
    kDiscAudioDts = 6,
};

#pragma pack(push, 1)
// The 188-byte audio-stream record of the information interface. Texts are
// UTF-8, zero-terminated, cut at a character boundary.
struct DiscAudioRecord {
    LONG index;
    LONG streamId; // the MPEG stream id (0x80.. AC-3, 0xA0.. LPCM, 0xC0.. MPEG audio)
    LONG sampleRate;
    LONG bitsPerSample;
    char name[80];
    char language[80];
    LONG format; // a DiscAudioFormat
    LONG channels;
    LONG reserved;
};
#pragma pack(pop)
static_assert(sizeof(DiscAudioRecord) == 188);
static_assert(offsetof(DiscAudioRecord, language) == 96 && offsetof(DiscAudioRecord, format) == 176);

// {5E774A9A-8B36-4A21-8D2A-F02C47B5FB10}
constexpr IID IID_IDvdPlusInfo = {0x5E774A9A, 0x8B36, 0x4A21, {0x8D, 0x2A, 0xF0, 0x2C, 0x47, 0xB5, 0xFB, 0x10}};
struct IDvdPlusInfo : IUnknown {
    virtual HRESULT Info3(intptr_t, intptr_t, intptr_t) = 0;
    virtual HRESULT Info4(intptr_t, intptr_t, intptr_t) = 0;
    virtual HRESULT Info5(intptr_t, intptr_t) = 0;
    virtual HRESULT Info6() = 0;
    virtual HRESULT GetNumber(LONG* number) = 0;                                                  // slot 7
    virtual HRESULT GetTitleCount(LONG* count) = 0;                                               // slot 8
    virtual HRESULT GetTitleDuration(LONG title, LONG reserved, LONGLONG* duration, LONG reserved2) = 0; // 9
    virtual HRESULT Info10(intptr_t, intptr_t) = 0;
    virtual HRESULT GetAudioStreamCount(LONG title, LONG* count) = 0;                    // slot 11
    virtual HRESULT GetAudioStreamRecord(LONG title, LONG stream, DiscAudioRecord* record) = 0; // slot 12
    virtual HRESULT Info13(intptr_t, intptr_t) = 0;
    virtual HRESULT Info14(intptr_t, intptr_t, intptr_t) = 0;
    virtual HRESULT GetChapterCount(LONG title, LONG* count) = 0; // slot 15
    virtual HRESULT GetChapterDuration(LONG title, LONG chapter, LONG reserved, LONGLONG* duration) = 0; // 16
    // Slot 17: the chapter's number on the disc and its name in A (or B);
    // a negative result when it has none.
    virtual HRESULT GetChapterName(LONG title, LONG chapter, LONG* number, char* textA, LONG sizeA, LONG* flagA,
                                   char* textB, LONG sizeB, LONG* flagB) = 0;
    virtual HRESULT Info18(intptr_t, intptr_t) = 0;
    virtual HRESULT Info19(intptr_t) = 0;
    virtual HRESULT Info20(intptr_t, intptr_t, intptr_t, intptr_t) = 0;
    virtual HRESULT Info21(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) = 0;
    virtual HRESULT Info22(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) = 0;
};

// {23275BC4-101D-4F01-992E-111D32D877E5}. A selection takes effect at Apply.
constexpr IID IID_IDvdPlusControls2 = {0x23275BC4, 0x101D, 0x4F01, {0x99, 0x2E, 0x11, 0x1D, 0x32, 0xD8, 0x77, 0xE5}};
struct IDvdPlusControls2 : IUnknown {
    virtual HRESULT GetSelectedTitle(LONG* title) = 0;           // slot 3
    virtual HRESULT SelectTitle(LONG title) = 0;                 // slot 4: the whole title
    virtual HRESULT SelectChapter(LONG title, LONG chapter) = 0; // slot 5: that chapter only
    virtual HRESULT Control6(intptr_t, intptr_t, intptr_t, intptr_t) = 0;
    virtual HRESULT Control7(intptr_t, intptr_t) = 0;
    virtual HRESULT Control8(intptr_t, intptr_t) = 0;
    virtual HRESULT Control9(intptr_t, intptr_t) = 0;
    virtual HRESULT Control10(intptr_t, intptr_t) = 0;
    virtual HRESULT Control11(intptr_t) = 0;
    virtual HRESULT Control12(intptr_t) = 0;
    virtual HRESULT Apply() = 0; // slot 13: the outputs follow the selection
};

// The description records of a DVD output pin's stream.
struct DvdAudioStreamInfo {
    LONG index;
    LONG streamId;
    LONG format; // a DiscAudioFormat
    LONG channels;
    LONG sampleRate;
    char language[8];
};
struct DvdSubpictureInfo {
    LONG index;
    LONG streamId;
    char language[8];
};

// {BA386F69-4985-41EF-AF45-E97FA2BF2894}: on every output pin of the DVD source.
constexpr IID IID_IDvdStreamDescription = {0xBA386F69, 0x4985, 0x41EF, {0xAF, 0x45, 0xE9, 0x7F, 0xA2, 0xBF, 0x28, 0x94}};
struct IDvdStreamDescription : IUnknown {
    virtual HRESULT Describe3(intptr_t) = 0;
    virtual HRESULT DescribeAudio(DvdAudioStreamInfo* info) = 0;      // slot 4
    virtual HRESULT DescribeSubpicture(DvdSubpictureInfo* info) = 0; // slot 5
};

namespace discsource {
// Copies UTF-8 text into a buffer of `size` bytes, zero-terminated, cut at a
// character boundary.
inline void CopyText(const std::string& text, char* buffer, std::size_t size)
{
    if (size == 0)
        return;
    std::size_t length = std::min(text.size(), size - 1);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length; // text[length] continues a character: cut before that character
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}
} // namespace discsource

// The audio writer, the MP3 and Ogg Vorbis encoders and the private
// interfaces through which the conversion engine configures them: the
// writer's container and byte count, the encoder settings, the tags and
// the segment mode that keeps one output file open across graph runs.
#pragma once

#include "platform/dshow/DShowTypes.h"

constexpr CLSID CLSID_VxAudioWriter = {0xE6228C35, 0x5373, 0x4824, {0xBC, 0x22, 0x0D, 0x96, 0x96, 0xE5, 0x3D, 0xFE}};
constexpr CLSID CLSID_VxMp3Encoder = {0xA30709DC, 0x574C, 0x468C, {0x87, 0xDA, 0x91, 0x18, 0x59, 0x7D, 0x4B, 0x65}};
constexpr CLSID CLSID_VxMp3AcmEncoder = {0x8A906D1D, 0x119E, 0x4C9E, {0x99, 0x02, 0x20, 0x1C, 0xC0, 0x88, 0xAF, 0x89}};
constexpr CLSID CLSID_VxOggVorbisEncoder = {0x7CF9EFA6, 0x4E47, 0x42A5, {0xB0, 0xA4, 0xF8, 0x95, 0xE7, 0x8A, 0xED, 0x73}};

// The containers of the writer.
constexpr GUID kOutputFormatWav = {0xFAD40D11, 0xDD16, 0x4DBA, {0x8B, 0x86, 0x2E, 0x79, 0x10, 0xEB, 0x78, 0xF8}};
constexpr GUID kOutputFormatMp3 = {0xB2A21E65, 0xAB7C, 0x4A27, {0x9A, 0x61, 0x52, 0x2C, 0x83, 0x12, 0x1C, 0x19}};
constexpr GUID kOutputFormatOgg = {0xBCA934C5, 0x8BF8, 0x4240, {0xB4, 0x12, 0xDD, 0x3B, 0x2C, 0x78, 0x7E, 0x94}};
constexpr GUID kOutputFormatWma = {0x1ED75155, 0x991B, 0x416A, {0xB1, 0xDE, 0xDA, 0xD4, 0xA6, 0x2F, 0xF1, 0x39}};

// The encoded types between an encoder and the writer: MPEG layer III
// frames (wave format tag 0x55) and Vorbis packets, one packet a sample,
// its granule position as the sample's media time (the end of both);
// the identification, comment and setup headers come first, without a time.
// An MP3 sample marked as preroll carries the info frame (Xing/LAME) of a
// variable-rate stream, which replaces the stream's first frame.
constexpr WORD kWaveFormatVorbis = 0x674F;
constexpr GUID MEDIASUBTYPE_VorbisPackets = {0x0000674F, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// {D5F0AADD-EB7B-4ECE-A6AF-33D75CCDCB7A}: the writer's own interface.
constexpr IID IID_IVxAudioWriter = {0xD5F0AADD, 0xEB7B, 0x4ECE, {0xA6, 0xAF, 0x33, 0xD7, 0x5C, 0xCD, 0xCB, 0x7A}};
struct IVxAudioWriter : IUnknown {
    // Slot 3: one of the four containers, before the input connects;
    // E_INVALIDARG for another GUID, VFW_E_ALREADY_CONNECTED once connected.
    virtual HRESULT SetOutputFormat(GUID format) = 0;
    virtual HRESULT GetOutputFormat(GUID* format) = 0; // slot 4
    // Slot 5: S_OK while a file is open (written and not yet finished), else S_FALSE.
    virtual HRESULT IsFileOpen() = 0;
    virtual HRESULT GetBytesWritten(LONGLONG* bytes) = 0; // slot 6
    // Slot 7: completes the file (sizes, trailer); again it does nothing.
    virtual HRESULT FinishFile() = 0;
    // Slot 8: TRUE (the default): FinishFile puts the file on the disk
    // before it returns; FALSE: it only closes the file, and the caller
    // syncs it later (a run of several files syncs them all at its end).
    virtual HRESULT SetSyncOnFinish(BOOL on) = 0;
    // Slot 9: the file being written goes without taking its name (a run
    // stopped midway); nothing more is written. S_FALSE when none is open.
    virtual HRESULT DiscardFile() = 0;
};

// {C0E64BD3-F644-40E6-9239-1200237C762F}
constexpr IID IID_IVxEncoderSettings = {0xC0E64BD3, 0xF644, 0x40E6, {0x92, 0x39, 0x12, 0x00, 0x23, 0x7C, 0x76, 0x2F}};
struct IVxEncoderSettings : IUnknown {
    // Slot 3: the format set last (any out-pointer may be null).
    virtual HRESULT GetFormat(LONG* sampleRate, LONG* channels, LONG* bitRate) = 0;
    // Slot 4: rate, channels, bits (16), bit rate in bit/s, VBR mode (3, or
    // null for a constant rate); the unnamed arguments are 0. 1: accepted
    // with the values adjusted (written back); S_OK: accepted as given;
    // E_INVALIDARG: refused (nothing changes).
    virtual HRESULT SetFormat(LONG* sampleRate, LONG* channels, LONG* bitsPerSample, LONG, LONG, LONG* bitRate, LONG,
                              LONG* vbrMode, LONG, LONG) = 0;
};

// {6B82303A-B0C7-447E-820C-C82A7E34CE9E}
constexpr IID IID_IVxMediaTags = {0x6B82303A, 0xB0C7, 0x447E, {0x82, 0x0C, 0xC8, 0x2A, 0x7E, 0x34, 0xCE, 0x9E}};
struct IVxMediaTags : IUnknown {
    // Slot 3: "title", "artist", "album", "year", "comment" (UTF-8); set
    // before the file is written. E_POINTER for a null text.
    virtual HRESULT SetTag(const char* name, const char* value) = 0;
};

// {7A6F1773-F5F0-4A4A-8053-48C56CA1D24E}
constexpr IID IID_IVxSegmentMode = {0x7A6F1773, 0xF5F0, 0x4A4A, {0x80, 0x53, 0x48, 0xC5, 0x6C, 0xA1, 0xD2, 0x4E}};
struct IVxSegmentMode : IUnknown {
    // Slot 3: while TRUE an end of stream does not end the encoded stream:
    // the next graph run continues it.
    virtual HRESULT SetSegmentMode(BOOL on) = 0;
};

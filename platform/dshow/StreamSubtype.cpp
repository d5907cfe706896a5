/*
 * Maps the first bytes of a stream to a media subtype and converts between subtypes and format
 * tags. DetectStreamSubtype wraps the bytes in Bytes, whose accessors check bounds, and returns at
 * the first test that matches, so the order of the tests is part of the result. Short input makes
 * tests fail rather than read past the end.
 */
#include "platform/dshow/StreamSubtype.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/formats/MpegFrameHeader.h"
#include "platform/formats/OggPage.h"

#include <cstring>

namespace dshow {

namespace {

struct Bytes {
    const BYTE* data;
    std::size_t size;

    bool Has(std::size_t offset, const char* text) const
    {
        std::size_t n = std::strlen(text);
        // The length test comes first, so memcmp never reads past the end; the text's terminator
        // is not compared.
        return offset + n <= size && std::memcmp(data + offset, text, n) == 0;
    }
    bool HasRaw(std::size_t offset, const BYTE* raw, std::size_t n) const
    {
        return offset + n <= size && std::memcmp(data + offset, raw, n) == 0;
    }
    // Returns -1 past the end, which equals no byte value, so comparisons with a byte fail there.
    int At(std::size_t offset) const { return offset < size ? data[offset] : -1; }
};

bool StartCode(const Bytes& b, std::size_t offset, BYTE code)
{
    const BYTE start[] = {0, 0, 1, code};
    return b.HasRaw(offset, start, 4);
}

// MPEG-2 video carries a sequence extension after its sequence header.
GUID ElementaryVideo(const Bytes& b)
{
    // Starts after the 4-byte sequence header code. An extension beyond the given bytes is not
    // seen, and the stream then counts as MPEG-1.
    for (std::size_t i = 4; i + 4 <= b.size; ++i)
        if (StartCode(b, i, 0xB5))
            return MEDIASUBTYPE_MPEG2_VIDEO;
    return MEDIASUBTYPE_MPEG1Video;
}

// The form type sits at offset 8, after the tag and a 4-byte size. An unknown form gives
// GUID_NULL, and the caller tries no further tests.
GUID Riff(const Bytes& b)
{
    if (b.Has(8, "WAVE"))
        return MEDIASUBTYPE_WAVE;
    if (b.Has(8, "AVI "))
        return MEDIASUBTYPE_Avi;
    if (b.Has(8, "CDXA"))
        return MEDIASUBTYPE_MPEG1VideoCD;
    return GUID_NULL;
}

constexpr BYTE kAsfHeader[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

} // namespace

GUID DetectStreamSubtype(const BYTE* head, std::size_t size)
{
    // A null head counts as empty, whatever size says.
    Bytes b{head, head ? size : 0};
    if (b.Has(0, "RIFF"))
        return Riff(b);
    if (b.Has(0, ".snd"))
        return MEDIASUBTYPE_AU;
    if (b.Has(0, "FORM") && (b.Has(8, "AIFF") || b.Has(8, "AIFC")))
        return MEDIASUBTYPE_AIFF;
    if (formats::WholeOggPage(b.data, b.size)) // a stream's first page holds its first packet alone: a short one
        return MEDIASUBTYPE_Ogg;
    if (b.HasRaw(0, kAsfHeader, sizeof(kAsfHeader)))
        return MEDIASUBTYPE_Asf;
    // A fifth byte of 0x44 masks to 0x40, MPEG-2; 0x21 masks to 0, MPEG-1. A missing byte (-1)
    // masks to 0xC0 and also gives MPEG-1.
    if (StartCode(b, 0, 0xBA)) // a pack header: '01' after the code marks MPEG-2
        return (b.At(4) & 0xC0) == 0x40 ? MEDIASUBTYPE_MPEG2_PROGRAM : MEDIASUBTYPE_MPEG1System;
    // Transport packets are 188 bytes long, so a second sync byte must follow at 188; at least 189
    // bytes are needed.
    if (b.At(0) == 0x47 && b.At(188) == 0x47)
        return MEDIASUBTYPE_MPEG2_TRANSPORT;
    if (StartCode(b, 0, 0xB3))
        return ElementaryVideo(b);
    if (b.Has(0, "ID3") || (b.size >= formats::kMpegHeaderBytes && formats::ParseMpegFrameHeader(b.data)))
        return MEDIASUBTYPE_MPEG1Audio;
    if (b.At(0) == 0x1F && b.At(1) == 0x07 && b.At(2) == 0x00) // a DV header block
        return MEDIASUBTYPE_dvsd;
    return GUID_NULL;
}

// Puts the value in the first field of the PCM subtype: tag 0x55 gives
// {00000055-0000-0010-8000-00AA00389B71}.
GUID SubtypeFromTag(DWORD tagOrFourCC)
{
    GUID subtype = MEDIASUBTYPE_PCM;
    subtype.Data1 = tagOrFourCC;
    return subtype;
}

bool IsTagSubtype(REFGUID subtype, DWORD* tag)
{
    // Levels the first field so that the comparison covers just the fixed rest. On a mismatch *tag
    // is left alone.
    GUID base = subtype;
    base.Data1 = MEDIASUBTYPE_PCM.Data1;
    if (base != MEDIASUBTYPE_PCM)
        return false;
    if (tag)
        *tag = subtype.Data1;
    return true;
}

} // namespace dshow

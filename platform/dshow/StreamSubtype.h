// The subtype of a byte stream, found from its first bytes by a fixed table
// of check bytes (the file reader's output type), and the media subtypes
// made from a wave-format tag or a FourCC.
#pragma once

#include "platform/dshow/DShowTypes.h"

#include <cstddef>

namespace dshow {

// How many leading bytes the check-byte table looks at.
constexpr std::size_t kStreamCheckBytes = 4096;

// GUID_NULL when no row of the table matches the bytes.
GUID DetectStreamSubtype(const BYTE* head, std::size_t size);

// {XXXXXXXX-0000-0010-8000-00AA00389B71}: the subtype of a wave-format tag or a FourCC.
GUID SubtypeFromTag(DWORD tagOrFourCC);
// True when the subtype has that form; *tag receives its first four bytes.
bool IsTagSubtype(REFGUID subtype, DWORD* tag);
// The four characters, the first in the lowest byte.
constexpr DWORD MakeFourCC(const char (&text)[5])
{
    return DWORD(BYTE(text[0])) | DWORD(BYTE(text[1])) << 8 | DWORD(BYTE(text[2])) << 16 | DWORD(BYTE(text[3])) << 24;
}

} // namespace dshow

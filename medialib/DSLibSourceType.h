// What a path is, before a source is opened: a DVD-Video folder, image or
// drive, a DVD-VR recording, an audio CD image or drive, an MP4-family
// file, or a media file typed by the subtype the file reader gives it.
#pragma once

#include "platform/dshow/DShowTypes.h"

#include <cstddef>

// {BD40C5F0-DD12-49E6-93B4-553F025E4AE1}
constexpr GUID SOURCETYPE_DVD = {0xBD40C5F0, 0xDD12, 0x49E6, {0x93, 0xB4, 0x55, 0x3F, 0x02, 0x5E, 0x4A, 0xE1}};
// {A01568C0-0E4C-4859-AC97-A921239A9992}
constexpr GUID SOURCETYPE_DVDVR = {0xA01568C0, 0x0E4C, 0x4859, {0xAC, 0x97, 0xA9, 0x21, 0x23, 0x9A, 0x99, 0x92}};
// {754DBBCE-B312-4E0D-9A78-372C9F6736A6}
constexpr GUID SOURCETYPE_AudioCD = {0x754DBBCE, 0xB312, 0x4E0D, {0x9A, 0x78, 0x37, 0x2C, 0x9F, 0x67, 0x36, 0xA6}};
// {9EAB7322-8390-4626-9595-E5BC4CE30F26}
constexpr GUID SOURCETYPE_MP4 = {0x9EAB7322, 0x8390, 0x4626, {0x95, 0x95, 0xE5, 0xBC, 0x4C, 0xE3, 0x0F, 0x26}};

// E_POINTER without a path or type out, E_FAIL for an empty path or an
// ".IFO" file of no known name, E_INVALIDARG when the out path (given with
// its capacity in characters, the terminating zero included) cannot hold
// the whole result; a folder where nothing is found leaves *type as it was.
HRESULT ClassifySource(const WCHAR* path, GUID* type, WCHAR* outPath, std::size_t capacity);

// Puts the new extension (with its dot) in place of the path's own, or
// after the name when it has none. E_POINTER for missing arguments,
// E_INVALIDARG when the result does not fit the capacity (the path is then
// unchanged).
HRESULT ReplaceExtension(WCHAR* path, std::size_t capacity, const WCHAR* extension);

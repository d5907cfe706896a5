// What the pins of a graph carry: their offered media types, the first
// of them, the audio wave format, the video header and DV information; the
// stream kind of a media type; the uncompressed subtypes; and the FourCC
// families of MPEG-4 video that need decoders of their own.
#pragma once

#include "platform/dshow/DShowInterfaces.h"
#include "platform/dshow/MediaType.h"

#include <initializer_list>
#include <vector>

// The layout of VIDEOINFOHEADER2.
using VideoHeader = VIDEOINFOHEADER2;

// Stream kinds of pins and connection records.
constexpr int kStreamUnknown = -1;
constexpr int kStreamVideo = 0;
constexpr int kStreamAudio = 1;
constexpr int kStreamText = 2;
constexpr int kStreamSubpicture = 3;

// 0 video (Video, Interleaved, AnalogVideo), 1 audio (Audio, AnalogAudio),
// 2 text, 3 DVD sub-picture (Video with that subtype), else -1.
int StreamKindOf(const AM_MEDIA_TYPE& mt);

// Every media type the pin offers, in its order.
HRESULT GetOfferedTypes(IPin* pin, std::vector<CMediaType>* types);

// Whether the value is one of the list's.
bool InList(DWORD value, std::initializer_list<DWORD> list);
// The ASF subtype and the other Windows Media file type.
bool IsWindowsMediaFileType(REFGUID type);

// 0 for a member of the family, 1 otherwise; FourCCs keep their case.
int IsDivXFourCC(DWORD fourCC);
int IsMsMpeg4FourCC(DWORD fourCC);
int IsMpeg4Part2FourCC(DWORD fourCC);
// S_OK (and the FourCC) for an MPEG-4 part 2 compression in a VIDEOINFOHEADER
// or VIDEOINFOHEADER2 format, S_FALSE for another compression, E_FAIL for
// other formats, E_POINTER for a null type.
HRESULT GetMpeg4FourCC(const AM_MEDIA_TYPE* mt, DWORD* fourCC);
bool IsUncompressedSubtype(REFGUID subtype);
// The bitmap header of a VIDEOINFOHEADER or VIDEOINFOHEADER2 format; null for others.
const BITMAPINFOHEADER* VideoBitmapOf(const AM_MEDIA_TYPE& mt);

// A copy of the first type an output pin offers (free it with
// FreeMediaType); S_FALSE for an input pin or a pin that offers none.
HRESULT GetFirstMediaType(IPin* pin, AM_MEDIA_TYPE* mt);
// The first 18 bytes of the first offered audio WAVEFORMATEX; S_FALSE for none.
HRESULT GetWaveFormat(IPin* pin, WAVEFORMATEX* format);
// The connection's (else the first offered) video format as a VIDEOINFOHEADER2
// with its picture aspect ratio filled in; S_FALSE for other formats.
HRESULT GetVideoHeader(IPin* pin, VideoHeader* header);
// Kind 2 for DV video, 1 for interleaved DV, with the 32-byte DVINFO block
// when the type carries exactly one; S_FALSE (kind 0) for anything else.
HRESULT GetDvInfo(IPin* pin, int* kind, BYTE info[32]);

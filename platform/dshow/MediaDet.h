// The media detector (CLSID_MediaDet, IMediaDet) on libavformat: given a
// file name it lists the file's streams with their media types (wave
// formats, the Vorbis format block, VIDEOINFOHEADER), lengths and frame
// rates. The bitmap-grabbing part of the published interface is not
// offered: its slots are left out.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowTypes.h"
#include "platform/win/WideText.h"

// {65BD0711-24D2-4FF7-9324-ED2E5D3ABAFA}
constexpr CLSID CLSID_MediaDet = {0x65BD0711, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
// {65BD0710-24D2-4FF7-9324-ED2E5D3ABAFA}
constexpr IID IID_IMediaDet = {0x65BD0710, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
// {6BDDFA7E-9F22-46A9-AB5E-884EFF294D9F}: the Vorbis format block: channels,
// rate, minimum, average and maximum bit rate (32-bit little-endian each),
// then the quality as a float.
constexpr GUID FORMAT_VorbisFormat = {0x6BDDFA7E, 0x9F22, 0x46A9, {0xAB, 0x5E, 0x88, 0x4E, 0xFF, 0x29, 0x4D, 0x9F}};
// {B36E107F-A938-4387-93C7-55E966757473}: the second Vorbis format block of the same layout.
constexpr GUID FORMAT_VorbisFormat2 = {0xB36E107F, 0xA938, 0x4387, {0x93, 0xC7, 0x55, 0xE9, 0x66, 0x75, 0x74, 0x73}};

struct IMediaDet : IUnknown {
    virtual HRESULT get_OutputStreams(LONG* count) = 0;
    virtual HRESULT get_CurrentStream(LONG* index) = 0;
    // E_INVALIDARG outside the streams.
    virtual HRESULT put_CurrentStream(LONG index) = 0;
    virtual HRESULT get_StreamType(GUID* major) = 0;
    // Seconds.
    virtual HRESULT get_StreamLength(double* seconds) = 0;
    virtual HRESULT get_Filename(BSTR* name) = 0;
    // VFW_E_INVALID_FILE_FORMAT for a file libavformat cannot read,
    // VFW_E_NOT_FOUND for a missing one.
    virtual HRESULT put_Filename(BSTR name) = 0;
    // The current stream's type; free its block with FreeMediaType.
    virtual HRESULT get_StreamMediaType(AM_MEDIA_TYPE* mt) = 0;
    // Frames per second of a video stream; VFW_E_INVALIDMEDIATYPE for audio.
    virtual HRESULT get_FrameRate(double* rate) = 0;
};

namespace dshow {
HRESULT CreateMediaDet(IUnknown* outer, REFIID iid, void** out);
// A media detector on the file, with its number of streams.
HRESULT OpenMediaDet(const WideString& path, ComPtr<IMediaDet>& detector, LONG* streams);
} // namespace dshow

/*
 * Reads media types from pins and classifies them by GUID, FourCC and format block.
 * GetOfferedTypes walks everything a pin offers and feeds GetWaveFormat, while GetFirstMediaType
 * takes only the first type and feeds GetDvInfo. GetVideoHeader prefers the type of an existing
 * connection and falls back to the first offered one. Format blocks are checked for type and size
 * before they are read as a structure. The functions share no state; several use S_FALSE for
 * "nothing suitable", so callers must compare with S_OK rather than rely on SUCCEEDED.
 */
#include "medialib/DSLibMediaTypes.h"

#include "platform/com/ComPtr.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StreamSubtype.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

using dshow::MakeFourCC;

namespace {

// {6B6D0801-9ADA-11D0-A520-00A0D10129C0}: the other Windows Media file type.
constexpr GUID kWindowsMediaFile = {0x6B6D0801, 0x9ADA, 0x11D0, {0xA5, 0x20, 0x00, 0xA0, 0xD1, 0x01, 0x29, 0xC0}};

bool IsVideoMajor(REFGUID major)
{
    return major == MEDIATYPE_Video || major == MEDIATYPE_Interleaved || major == MEDIATYPE_AnalogVideo;
}

// The bitmap header of a VIDEOINFOHEADER or VIDEOINFOHEADER2 format, or null.
const BITMAPINFOHEADER* BitmapOf(const AM_MEDIA_TYPE& mt)
{
    if (!mt.pbFormat)
        return nullptr;
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
    return nullptr;
}

void SetAspect(VideoHeader* h, LONG x, LONG y)
{
    h->dwPictAspectRatioX = static_cast<DWORD>(x);
    h->dwPictAspectRatioY = static_cast<DWORD>(y);
}

// The first pair with both values nonzero wins: target rectangle, source rectangle, then bitmap
// size. An empty target with a source of 0,0,720,576 gives 720:576. If no pair qualifies, the
// aspect stays at the zeros GetVideoHeader put there.
void AspectFromRects(VideoHeader* h)
{
    if (h->rcTarget.right && h->rcTarget.bottom)
        SetAspect(h, h->rcTarget.right, h->rcTarget.bottom);
    else if (h->rcSource.right && h->rcSource.bottom)
        SetAspect(h, h->rcSource.right, h->rcSource.bottom);
    else if (h->bmiHeader.biWidth && h->bmiHeader.biHeight)
        SetAspect(h, h->bmiHeader.biWidth, h->bmiHeader.biHeight);
}

// The type whose video format the header is read from.
HRESULT VideoTypeOf(IPin* pin, CMediaType* mt)
{
    if (SUCCEEDED(pin->ConnectionMediaType(mt)))
        return S_OK;
    HRESULT hr = GetFirstMediaType(pin, mt);
    // S_FALSE, meaning an input pin or no offered type, becomes E_FAIL here, because
    // GetVideoHeader checks only with FAILED and would otherwise go on with an empty type.
    return hr == S_OK ? S_OK : (FAILED(hr) ? hr : E_FAIL);
}

} // namespace

bool InList(DWORD value, std::initializer_list<DWORD> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsWindowsMediaFileType(REFGUID type)
{
    return type == MEDIASUBTYPE_Asf || type == kWindowsMediaFile;
}

int StreamKindOf(const AM_MEDIA_TYPE& mt)
{
    // Must come before the video test: sub-pictures handled here also have the major type Video
    // and would be reported as kStreamVideo.
    if (mt.majortype == MEDIATYPE_Video && mt.subtype == MEDIASUBTYPE_DVD_SUBPICTURE)
        return kStreamSubpicture;
    if (IsVideoMajor(mt.majortype))
        return kStreamVideo;
    if (mt.majortype == MEDIATYPE_Audio || mt.majortype == MEDIATYPE_AnalogAudio)
        return kStreamAudio;
    if (mt.majortype == MEDIATYPE_Text)
        return kStreamText;
    return kStreamUnknown;
}

HRESULT GetOfferedTypes(IPin* pin, std::vector<CMediaType>* types)
{
    if (!pin || !types)
        return E_POINTER;
    types->clear();
    ComPtr<IEnumMediaTypes> list;
    HRESULT hr = pin->EnumMediaTypes(list.Put());
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* mt = nullptr;
    // Any result but S_OK ends the walk, and the types gathered so far are returned with S_OK. The
    // enumerator hands over each type, so it is freed once the list has its own copy.
    while (list->Next(1, &mt, nullptr) == S_OK) {
        types->emplace_back(*mt);
        DeleteMediaType(mt);
    }
    return S_OK;
}

// Zero means member, so a plain truth test on the result reads backwards. Matching is exact:
// "DIVX" is found, "divx" is not.
int IsDivXFourCC(DWORD f)
{
    return InList(f, {MakeFourCC("DX50"), MakeFourCC("3IV0"), MakeFourCC("M261"), MakeFourCC("3IV1"),
                      MakeFourCC("DIV1"), MakeFourCC("M4S2"), MakeFourCC("3IV2"), MakeFourCC("DIV2"),
                      MakeFourCC("M263"), MakeFourCC("DIV3"), MakeFourCC("DIV4"), MakeFourCC("DIV5"),
                      MakeFourCC("DIV6"), MakeFourCC("3IVD"), MakeFourCC("3IVX"), MakeFourCC("DIVX")})
               ? 0
               : 1;
}

// Overlaps the DivX family: "M4S2" is in both lists, so a caller that tests both decides by the
// order of its tests.
int IsMsMpeg4FourCC(DWORD f)
{
    return InList(f, {MakeFourCC("MP42"), MakeFourCC("mp42"), MakeFourCC("M4S2"), MakeFourCC("m4s2"),
                      MakeFourCC("MP43"), MakeFourCC("mp43"), MakeFourCC("MPG4"), MakeFourCC("mmg4"),
                      MakeFourCC("MP4S"), MakeFourCC("mp4S")})
               ? 0
               : 1;
}

int IsMpeg4Part2FourCC(DWORD f)
{
    return InList(f, {MakeFourCC("DX50"), MakeFourCC("COL0"), MakeFourCC("3IV0"), MakeFourCC("AP41"),
                      MakeFourCC("COL1"), MakeFourCC("3IV1"), MakeFourCC("3IV2"), MakeFourCC("SAN3"),
                      MakeFourCC("3IV3"), MakeFourCC("DIV3"), MakeFourCC("AMP4"), MakeFourCC("RMP4"),
                      MakeFourCC("DIV4"), MakeFourCC("DIV5"), MakeFourCC("DIV6"), MakeFourCC("XVID"),
                      MakeFourCC("3IVD"), MakeFourCC("NDIG"), MakeFourCC("DM4V"), MakeFourCC("MP4V"),
                      MakeFourCC("XVIX"), MakeFourCC("3IVX"), MakeFourCC("DIVX"), MakeFourCC("mp4v")})
               ? 0
               : 1;
}

HRESULT GetMpeg4FourCC(const AM_MEDIA_TYPE* mt, DWORD* fourCC)
{
    if (!mt)
        return E_POINTER;
    const BITMAPINFOHEADER* bitmap = BitmapOf(*mt);
    if (!bitmap)
        return E_FAIL;
    // Nonzero means the compression is not in the family. The output is optional and is written
    // only on S_OK.
    if (IsMpeg4Part2FourCC(bitmap->biCompression) != 0)
        return S_FALSE;
    if (fourCC)
        *fourCC = bitmap->biCompression;
    return S_OK;
}

// The pointer leads into the type's own format block, so it is valid only while that block exists.
const BITMAPINFOHEADER* VideoBitmapOf(const AM_MEDIA_TYPE& mt)
{
    return BitmapOf(mt);
}

bool IsUncompressedSubtype(REFGUID subtype)
{
    // The RGB subtypes have GUIDs of their own that carry no FourCC, so they are compared whole;
    // the YUV formats are matched below by the tag inside the subtype.
    for (const GUID& rgb : {MEDIASUBTYPE_RGB1, MEDIASUBTYPE_RGB4, MEDIASUBTYPE_RGB8, MEDIASUBTYPE_RGB565,
                            MEDIASUBTYPE_RGB555, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB32, MEDIASUBTYPE_ARGB32,
                            MEDIASUBTYPE_PCM})
        if (subtype == rgb)
            return true;
    DWORD tag;
    // The tag is read only after IsTagSubtype has succeeded, so the order of the two operands
    // matters.
    return dshow::IsTagSubtype(subtype, &tag) &&
           InList(tag, {MakeFourCC("AYUV"), MakeFourCC("UYVY"), MakeFourCC("Y411"), MakeFourCC("Y41P"),
                        MakeFourCC("Y211"), MakeFourCC("YUY2"), MakeFourCC("YVYU"), MakeFourCC("YUYV"),
                        MakeFourCC("IF09"), MakeFourCC("IYUV"), MakeFourCC("YV12"), MakeFourCC("YVU9"),
                        MakeFourCC("CPLA"), MakeFourCC("CLPL")});
}

HRESULT GetFirstMediaType(IPin* pin, AM_MEDIA_TYPE* mt)
{
    if (!pin || !mt)
        return E_POINTER;
    if (dshow::DirectionOf(pin) != PINDIR_OUTPUT)
        return S_FALSE;
    ComPtr<IEnumMediaTypes> list;
    HRESULT hr = pin->EnumMediaTypes(list.Put());
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* first = nullptr;
    if (list->Next(1, &first, nullptr) != S_OK)
        return S_FALSE;
    // The copy overwrites the caller's structure, so it must not already own a format block. On
    // S_FALSE it is left untouched.
    hr = CopyMediaType(mt, first);
    DeleteMediaType(first);
    return hr;
}

HRESULT GetWaveFormat(IPin* pin, WAVEFORMATEX* format)
{
    if (!pin || !format)
        return E_POINTER;
    std::vector<CMediaType> types;
    HRESULT hr = GetOfferedTypes(pin, &types);
    if (FAILED(hr))
        return hr;
    for (const CMediaType& mt : types) {
        // Blocks of 16 bytes, without the trailing cbSize, are accepted too. The result is zeroed
        // first, so cbSize then reads 0; from a 40-byte extensible format only the first 18 bytes
        // are taken.
        if (mt.majortype == MEDIATYPE_Audio && mt.formattype == FORMAT_WaveFormatEx && mt.pbFormat &&
            mt.cbFormat >= sizeof(WAVEFORMATEX) - sizeof(WORD)) {
            *format = WAVEFORMATEX{};
            std::memcpy(format, mt.pbFormat, std::min<std::size_t>(mt.cbFormat, sizeof(WAVEFORMATEX)));
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT GetVideoHeader(IPin* pin, VideoHeader* h)
{
    if (!pin || !h)
        return E_POINTER;
    *h = VideoHeader{};
    CMediaType mt;
    HRESULT hr = VideoTypeOf(pin, &mt);
    if (FAILED(hr))
        return hr;
    if (!mt.pbFormat)
        return S_FALSE;
    // The MPEG-2 and MPEG-1 formats begin with a VIDEOINFOHEADER2 and a VIDEOINFOHEADER
    // respectively, so each can share the branch of the header it starts with.
    bool v2 = (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) ||
              (mt.formattype == FORMAT_MPEG2Video && mt.cbFormat > 135);
    bool v1 = (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) ||
              (mt.formattype == FORMAT_MPEGVideo && mt.cbFormat >= 104);
    if (v2) {
        std::memcpy(h, mt.pbFormat, sizeof(VIDEOINFOHEADER2));
        // An aspect with either part zero is unusable and is replaced by the bitmap's dimensions.
        if (!h->dwPictAspectRatioX || !h->dwPictAspectRatioY)
            SetAspect(h, h->bmiHeader.biWidth, h->bmiHeader.biHeight);
        return S_OK;
    }
    if (v1) {
        const auto* v = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        // Both layouts agree up to the average frame time, 48 bytes in. VIDEOINFOHEADER2 then
        // places its interlace, copy protection, aspect and control fields before the bitmap
        // header, so that header starts at 72 instead of 48 and must be assigned separately. The
        // fields the older header lacks keep their zeros, except the aspect, which is derived
        // next.
        std::memcpy(h, v, offsetof(VIDEOINFOHEADER, bmiHeader));
        h->bmiHeader = v->bmiHeader;
        AspectFromRects(h);
        return S_OK;
    }
    return S_FALSE;
}

HRESULT GetDvInfo(IPin* pin, int* kind, BYTE info[32])
{
    if (!pin || !kind || !info)
        return E_POINTER;
    *kind = 0;
    std::memset(info, 0, 32);
    CMediaType mt;
    // Enumeration errors are folded into S_FALSE here, so apart from null arguments a caller
    // cannot tell a failing pin from one without DV.
    if (GetFirstMediaType(pin, &mt) != S_OK)
        return S_FALSE;
    DWORD tag = 0;
    bool dvVideo = mt.majortype == MEDIATYPE_Video && dshow::IsTagSubtype(mt.subtype, &tag) &&
                   InList(tag, {MakeFourCC("DVCS"), MakeFourCC("DVSD"), MakeFourCC("dvsd"), MakeFourCC("dvhd")});
    if (dvVideo)
        *kind = 2;
    else if (mt.majortype == MEDIATYPE_Interleaved)
        *kind = 1;
    else
        return S_FALSE;
    // DVINFO is eight 32-bit values, hence 32 bytes. With another format or size the kind is still
    // reported with S_OK and the block stays zero.
    if (mt.formattype == FORMAT_DvInfo && mt.pbFormat && mt.cbFormat == 32)
        std::memcpy(info, mt.pbFormat, 32);
    return S_OK;
}

// The ASF reader (CLSID_WMAsfReader): a source filter that loads a Windows
// Media file through libavformat's "asf" demuxer and offers its audio and
// video streams, with the header's attributes by name (IWMHeaderInfo).
#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/DShowInterfaces.h"

#include <memory>

// {187463A0-5BB7-11D3-ACBE-0080C75E246E}
constexpr CLSID CLSID_WMAsfReader = {0x187463A0, 0x5BB7, 0x11D3, {0xAC, 0xBE, 0x00, 0x80, 0xC7, 0x5E, 0x24, 0x6E}};
// {96406BDA-2B2B-11D3-B36B-00C04F6108FF}
constexpr IID IID_IWMHeaderInfo = {0x96406BDA, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};

enum WMT_ATTR_DATATYPE { WMT_TYPE_DWORD = 0, WMT_TYPE_STRING = 1, WMT_TYPE_BINARY = 2, WMT_TYPE_BOOL = 3 };

// The first methods of the published table (markers and scripts are not offered).
struct IWMHeaderInfo : IUnknown {
    virtual HRESULT GetAttributeCount(WORD stream, WORD* count) = 0;
    virtual HRESULT GetAttributeByIndex(WORD index, WORD* stream, WCHAR* name, WORD* nameLength,
                                        WMT_ATTR_DATATYPE* type, BYTE* value, WORD* length) = 0;
    // Strings come as zero-terminated UTF-16; *length is in bytes. With a
    // null value only the length is written; a short buffer gives
    // ASF_E_BUFFERTOOSMALL and the length needed.
    virtual HRESULT GetAttributeByName(WORD* stream, const WCHAR* name, WMT_ATTR_DATATYPE* type, BYTE* value,
                                       WORD* length) = 0;
};

constexpr HRESULT ASF_E_NOTFOUND = static_cast<HRESULT>(0xC00D07F0);
constexpr HRESULT ASF_E_BUFFERTOOSMALL = static_cast<HRESULT>(0xC00D07D2);

namespace dshow {
HRESULT CreateAsfReader(IUnknown* outer, REFIID iid, void** out);
} // namespace dshow

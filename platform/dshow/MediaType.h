// Media types: copies that own their format block, and the helpers that
// allocate, copy and free AM_MEDIA_TYPE records.
#pragma once

#include "platform/dshow/DShowTypes.h"

// Deep copy: the format block is duplicated (CoTaskMemAlloc) and pUnk referenced.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// Frees the format block and pUnk of a record (not the record itself).
void FreeMediaType(AM_MEDIA_TYPE& mt);
// A copy allocated with CoTaskMemAlloc, and its release.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
void DeleteMediaType(AM_MEDIA_TYPE* mt);

// An AM_MEDIA_TYPE that owns its format block.
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType(const CMediaType& other);
    CMediaType& operator=(const AM_MEDIA_TYPE& other);
    CMediaType& operator=(const CMediaType& other);
    ~CMediaType();

    // False when the format block cannot be allocated.
    bool SetFormat(const void* format, ULONG size);
    void SetType(REFGUID major) { majortype = major; }
    void SetSubtype(REFGUID sub) { subtype = sub; }
    void SetFormatType(REFGUID type) { formattype = type; }
    void SetSampleSize(ULONG size);
    // Same major type, subtype, format type and format bytes.
    bool operator==(const CMediaType& other) const;
    // GUID_NULL fields of the partial type match anything.
    bool MatchesPartial(const AM_MEDIA_TYPE* partial) const;
    bool IsValid() const { return majortype != GUID_NULL; }
    void Clear();
};

// An audio PCM type with a byte-exact WAVEFORMATEX block.
CMediaType MakePcmMediaType(WORD channels, DWORD samplesPerSec, WORD bitsPerSample);

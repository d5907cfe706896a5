/*
 * Manages the memory behind AM_MEDIA_TYPE records, whose format block is a separate CoTaskMemAlloc
 * allocation. The free functions copy and free plain records, and CMediaType builds on them to
 * give the same record value semantics: construction and assignment copy the block, and
 * destruction frees it. Whatever replaces a block must release the old one first and keep pbFormat
 * and cbFormat in step, since comparisons trust the size.
 */
#include "platform/dshow/MediaType.h"

#include "platform/com/TaskMemory.h"
#include "platform/dshow/DShowGuids.h"

#include <cstring>
#include <new>

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source)
{
    if (!target || !source)
        return E_POINTER;
    *target = *source;
    // The struct copy above left the target pointing at the source's block. It has to be replaced
    // by a duplicate or by null, or both records would free the same memory.
    if (source->cbFormat && source->pbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            target->cbFormat = 0;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    } else {
        target->pbFormat = nullptr;
        target->cbFormat = 0;
    }
    // The pointer was copied without a reference, so the target takes its own to balance the
    // release in FreeMediaType.
    if (target->pUnk)
        target->pUnk->AddRef();
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& mt)
{
    if (mt.pbFormat)
        CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    SafeRelease(mt.pUnk);
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source)
{
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (mt && FAILED(CopyMediaType(mt, source))) {
        CoTaskMemFree(mt);
        return nullptr;
    }
    return mt;
}

void DeleteMediaType(AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return;
    FreeMediaType(*mt);
    CoTaskMemFree(mt);
}

CMediaType::CMediaType() : AM_MEDIA_TYPE{}
{
    bFixedSizeSamples = TRUE;
    lSampleSize = 1;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE{}
{
    CopyMediaType(this, &other);
}

CMediaType::CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other)
{
    // On self-assignment, freeing first would destroy the block about to be copied.
    if (&other != this) {
        FreeMediaType(*this);
        CopyMediaType(this, &other);
    }
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& other)
{
    // The cast selects the AM_MEDIA_TYPE overload; without it this operator would call itself
    // endlessly.
    return *this = static_cast<const AM_MEDIA_TYPE&>(other);
}

CMediaType::~CMediaType()
{
    FreeMediaType(*this);
}

void CMediaType::Clear()
{
    FreeMediaType(*this);
    // Zeroes every field, so the sample size becomes 0 and not fixed, unlike the fixed size of 1 a
    // new CMediaType starts with.
    static_cast<AM_MEDIA_TYPE&>(*this) = AM_MEDIA_TYPE{};
}

bool CMediaType::SetFormat(const void* format, ULONG size)
{
    // The old block goes before the new one is copied, so format must not point into this object's
    // own block.
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
    if (!size)
        return true;
    pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!pbFormat)
        return false;
    std::memcpy(pbFormat, format, size);
    cbFormat = size;
    return true;
}

void CMediaType::SetSampleSize(ULONG size)
{
    lSampleSize = size;
    // Size 0 stands for samples of varying size.
    bFixedSizeSamples = size != 0;
}

bool CMediaType::operator==(const CMediaType& other) const
{
    // Sample size and the flags are left out of the comparison. The size test comes first so that
    // memcmp never sees a null block.
    return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
           cbFormat == other.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

bool CMediaType::MatchesPartial(const AM_MEDIA_TYPE* partial) const
{
    if (!partial)
        return true;
    auto match = [](REFGUID wanted, REFGUID have) { return wanted == GUID_NULL || wanted == have; };
    if (!match(partial->majortype, majortype) || !match(partial->subtype, subtype) ||
        !match(partial->formattype, formattype))
        return false;
    // A partial type without format bytes accepts any block; otherwise size and content must match
    // exactly.
    return partial->cbFormat == 0 ||
           (partial->cbFormat == cbFormat && std::memcmp(partial->pbFormat, pbFormat, cbFormat) == 0);
}

CMediaType MakePcmMediaType(WORD channels, DWORD samplesPerSec, WORD bitsPerSample)
{
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = samplesPerSec;
    wfx.wBitsPerSample = bitsPerSample;
    // Bytes for one sample across all channels: 2 channels of 16 bits give 2 * 16 / 8 = 4, and at
    // 44100 Hz the next line gives 176400 bytes per second.
    wfx.nBlockAlign = static_cast<WORD>(channels * bitsPerSample / 8);
    wfx.nAvgBytesPerSec = samplesPerSec * wfx.nBlockAlign;
    CMediaType mt;
    mt.SetType(MEDIATYPE_Audio);
    mt.SetSubtype(MEDIASUBTYPE_PCM);
    mt.SetFormatType(FORMAT_WaveFormatEx);
    mt.SetSampleSize(wfx.nBlockAlign);
    mt.SetFormat(&wfx, sizeof(wfx));
    return mt;
}

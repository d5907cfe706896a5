/*
 * Provides a filter whose decoding role is chosen after its creation. It starts as an audio
 * decoder that refuses every type; a successful Init then either swaps in the WMA variant or
 * creates a set of video pins, and with the latter GetPinCount and GetPin answer from that set.
 * The video table pairs each media object id with the test its input types must pass. Init has to
 * come before connection and succeeds once at most.
 */
#include "platform/dshow/DmoWrapper.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/FFmpegAudioDecoder.h"
#include "platform/dshow/FFmpegVideoDecoder.h"
#include "platform/dshow/StreamSubtype.h"

#include <initializer_list>
#include <memory>

namespace {

bool AcceptsNothing(const AM_MEDIA_TYPE&, WORD)
{
    return false;
}

bool WindowsMediaAudio(const AM_MEDIA_TYPE&, WORD tag)
{
    return tag == 0x0160 || tag == 0x0161;
}

HRESULT CreateWrapper(IUnknown* outer, REFIID iid, void** out);

using dshow::MakeFourCC;

// A match of either the FourCC or the subtype is enough. Codes are compared exactly, so "MP43" and
// "mp43" are different values and the lists have to spell out each accepted case.
bool HasFourCC(const AM_MEDIA_TYPE& mt, DWORD fourCC, std::initializer_list<DWORD> codes)
{
    if (mt.majortype != MEDIATYPE_Video)
        return false;
    for (DWORD value : codes) {
        if (fourCC == value || mt.subtype == dshow::SubtypeFromTag(value))
            return true;
    }
    return false;
}

bool Mpeg4Version3(const AM_MEDIA_TYPE& mt, DWORD fourCC)
{
    return HasFourCC(mt, fourCC, {MakeFourCC("MP43"), MakeFourCC("mp43")});
}

// The WMV chain names "mpg4" and the MPEG-4 list "mmg4": both are taken.
bool Mpeg4Version2(const AM_MEDIA_TYPE& mt, DWORD fourCC)
{
    return HasFourCC(mt, fourCC, {MakeFourCC("MP42"), MakeFourCC("mp42"), MakeFourCC("MPG4"), MakeFourCC("mpg4"), MakeFourCC("mmg4")});
}

bool WindowsMediaVideo(const AM_MEDIA_TYPE& mt, DWORD fourCC)
{
    return HasFourCC(mt, fourCC, {MakeFourCC("WMV1"), MakeFourCC("WMV2"), MakeFourCC("WMV3"), MakeFourCC("WMVP")});
}

bool Mpeg4Simple(const AM_MEDIA_TYPE& mt, DWORD fourCC)
{
    return HasFourCC(mt, fourCC, {MakeFourCC("MP4S"), MakeFourCC("mp4s"), MakeFourCC("mp4S"), MakeFourCC("M4S2"), MakeFourCC("m4s2")});
}

// {4A69B442-28BE-4991-969C-B500ADF5D8A8}
constexpr GUID kVideoDecoderCategory = {0x4A69B442, 0x28BE, 0x4991, {0x96, 0x9C, 0xB5, 0x00, 0xAD, 0xF5, 0xD8, 0xA8}};

struct VideoObject {
    CLSID dmo;
    VideoDecoderVariant variant;
};

const VideoObject kVideoObjects[] = {
    // {CBA9E78B-49A3-49EA-93D4-6BCBA8C4DE07}
    {{0xCBA9E78B, 0x49A3, 0x49EA, {0x93, 0xD4, 0x6B, 0xCB, 0xA8, 0xC4, 0xDE, 0x07}},
     {CLSID_DMOWrapperFilter, &Mpeg4Version3, &CreateWrapper}},
    // {F371728A-6052-4D47-827C-D039335DFE0A}
    {{0xF371728A, 0x6052, 0x4D47, {0x82, 0x7C, 0xD0, 0x39, 0x33, 0x5D, 0xFE, 0x0A}},
     {CLSID_DMOWrapperFilter, &Mpeg4Version2, &CreateWrapper}},
    // {82D353DF-90BD-4382-8BC2-3F6192B76E34}
    {{0x82D353DF, 0x90BD, 0x4382, {0x8B, 0xC2, 0x3F, 0x61, 0x92, 0xB7, 0x6E, 0x34}},
     {CLSID_DMOWrapperFilter, &WindowsMediaVideo, &CreateWrapper}},
    // {2A11BAE2-FE6E-4249-864B-9E9ED6E8DBC2}
    {{0x2A11BAE2, 0xFE6E, 0x4249, {0x86, 0x4B, 0x9E, 0x9E, 0xD6, 0xE8, 0xDB, 0xC2}},
     {CLSID_DMOWrapperFilter, &Mpeg4Simple, &CreateWrapper}},
};

// Both audio variants carry the same class id and differ only in the type test, so Init changes
// what the input takes and not what the filter is. The base class keeps just a pointer to its
// variant, so these objects must outlive every wrapper.
const AudioDecoderVariant kUninitialised = {CLSID_DMOWrapperFilter, &AcceptsNothing, &CreateWrapper};
const AudioDecoderVariant kWmaDecoder = {CLSID_DMOWrapperFilter, &WindowsMediaAudio, &CreateWrapper};

// The wrapper is a decoder of the audio-decoder class that takes nothing
// until Init names its media object; a video object gives it the pins of
// the video-decoder class instead.
class CDmoWrapper : public CFFmpegAudioDecoder, public IDMOWrapperFilter {
public:
    explicit CDmoWrapper(IUnknown* outer) : CFFmpegAudioDecoder(kUninitialised, outer) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IDMOWrapperFilter)
            return GetInterface(static_cast<IDMOWrapperFilter*>(this), out);
        return CFFmpegAudioDecoder::NonDelegatingQueryInterface(iid, out);
    }

    // The two audio pins of the base class still exist after a video Init; they are merely no
    // longer listed.
    int GetPinCount() override { return m_video ? m_video->Count() : CFFmpegAudioDecoder::GetPinCount(); }
    CBasePin* GetPin(int index) override { return m_video ? m_video->Pin(index) : CFFmpegAudioDecoder::GetPin(index); }

    HRESULT Init(REFCLSID dmo, REFCLSID category) override
    {
        // Held over both the check and the change, so two simultaneous calls cannot both
        // initialise the filter.
        CAutoLock lock(m_lock);
        if (m_initialised)
            return E_UNEXPECTED;
        if (dmo == CLSID_CWMADecMediaObject && category == DMOCATEGORY_AUDIO_DECODER) {
            SetVariant(kWmaDecoder);
            m_initialised = true;
            return S_OK;
        }
        // A known id with another category matches nothing. The filter then stays uninitialised,
        // and a later Init with a right pair can still succeed.
        for (const VideoObject& object : kVideoObjects)
            if (dmo == object.dmo && category == kVideoDecoderCategory) {
                m_video = std::make_unique<CVideoDecoderPins>(this, object.variant);
                m_initialised = true;
                return S_OK;
            }
        return VFW_E_NOT_FOUND;
    }

private:
    bool m_initialised = false;
    // Null unless Init named a video object. As a member of the derived class it is destroyed
    // before the base filter its pins were given.
    std::unique_ptr<CVideoDecoderPins> m_video;
};

HRESULT CreateWrapper(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CDmoWrapper(outer), iid, out);
}

} // namespace

namespace dshow {
HRESULT CreateDmoWrapper(IUnknown* outer, REFIID iid, void** out)
{
    return CreateWrapper(outer, iid, out);
}
} // namespace dshow

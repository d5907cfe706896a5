// The AC-3 decoder ("ac3filter.ax"): libavcodec's ac3 decoder on the
// audio-decoder class, 16-bit PCM out. Its settings interface accepts every
// call the library makes and changes nothing.
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/FFmpegAudioDecoder.h"
#include "platform/filters/Ac3DecoderSettings.h"
#include "platform/filters/ModuleServer.h"

namespace {

constexpr CLSID CLSID_Ac3Decoder = {0xA753A1EC, 0x973E, 0x4718, {0xAF, 0x8E, 0xA3, 0xF5, 0x54, 0xD4, 0x5C, 0x44}};

// Either the subtype or one of the four tags is enough, so a type with another subtype still
// passes when its tag is 0x2000.
bool AcceptsAc3(const AM_MEDIA_TYPE& mt, WORD tag)
{
    return mt.subtype == MEDIASUBTYPE_DOLBY_AC3 || tag == 0x2000 || tag == 0x0092 || tag == 0x0240 || tag == 0x0241;
}

// Shared by the constructor, which hands it to the base class, and CreateObject, which compares
// its clsid, so both work from the same class id.
const AudioDecoderVariant kAc3 = {CLSID_Ac3Decoder, &AcceptsAc3, nullptr, "ac3", false};

class CAc3Decoder : public CFFmpegAudioDecoder, public IAc3DecoderSettings {
public:
    CAc3Decoder() : CFFmpegAudioDecoder(kAc3, nullptr) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        // The cast picks the settings interface's own base, whose table of methods callers index
        // by slot; other interfaces are left to the base class.
        if (out && iid == IID_IAc3DecoderSettings)
            return GetInterface(static_cast<IAc3DecoderSettings*>(this), out);
        return CFFmpegAudioDecoder::NonDelegatingQueryInterface(iid, out);
    }

    // Success without effect, so a caller that checks the results carries on. The places in the
    // table come from the order in the interface's declaration, which must not change.
    HRESULT Slot3() override { return S_OK; }
    HRESULT Slot4() override { return S_OK; }
    HRESULT Slot5() override { return S_OK; }
    HRESULT Slot6() override { return S_OK; }
    HRESULT Slot7() override { return S_OK; }
    HRESULT Slot8() override { return S_OK; }
    HRESULT Slot9() override { return S_OK; }
    HRESULT Slot10() override { return S_OK; }
    HRESULT Slot11() override { return S_OK; }
    HRESULT Slot12() override { return S_OK; }
    HRESULT Slot13() override { return S_OK; }
    // Reports 1.0 for both values whatever was set before; a null pointer is skipped.
    HRESULT GetLevels(double* first, double* second) override
    {
        if (first)
            *first = 1.0;
        if (second)
            *second = 1.0;
        return S_OK;
    }
    // The gain is dropped, so it neither alters the sound nor shows up in GetLevels.
    HRESULT SetGain(double) override { return S_OK; }
    HRESULT Slot16() override { return S_OK; }
    HRESULT Slot17() override { return S_OK; }
    HRESULT Slot18() override { return S_OK; }
    HRESULT Slot19() override { return S_OK; }
    HRESULT Slot20() override { return S_OK; }
    HRESULT SetOptionA(int) override { return S_OK; }
    HRESULT Slot22() override { return S_OK; }
    HRESULT SetOptionB(int) override { return S_OK; }
    HRESULT Slot24() override { return S_OK; }
    // The flag is 0 and the two values are those of GetLevels; each pointer may be null.
    HRESULT GetState(BYTE* flag, double* first, double* second) override
    {
        if (flag)
            *flag = 0;
        return GetLevels(first, second);
    }
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    // This module makes a single class; any other id is turned away before an object is built.
    if (clsid != kAc3.clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CAc3Decoder>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module

#include "platform/dshow/DmoWrapper.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/FFmpegAudioDecoder.h"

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

const AudioDecoderVariant kUninitialised = {CLSID_DMOWrapperFilter, &AcceptsNothing, &CreateWrapper};
const AudioDecoderVariant kWmaDecoder = {CLSID_DMOWrapperFilter, &WindowsMediaAudio, &CreateWrapper};

// The wrapper is a decoder of the audio-decoder class that takes nothing
// until Init names its media object.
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

    HRESULT Init(REFCLSID dmo, REFCLSID category) override
    {
        CAutoLock lock(m_lock);
        if (m_initialised)
            return E_UNEXPECTED;
        if (dmo != CLSID_CWMADecMediaObject || category != DMOCATEGORY_AUDIO_DECODER)
            return VFW_E_NOT_FOUND;
        SetVariant(kWmaDecoder);
        m_initialised = true;
        return S_OK;
    }

private:
    bool m_initialised = false;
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

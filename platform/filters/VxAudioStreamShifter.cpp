/*
 * Moves the time stamps of audio samples in place by a shift that may change while the stream
 * runs, leaving the sound data as it is.
 */
#include "platform/filters/VxAudioStreamShifter.h"

#include "platform/dshow/TransInPlaceFilter.h"
#include "platform/filters/ModuleServer.h"

#include <atomic>

namespace {

class CVxAudioStreamShifter : public CTransInPlaceFilter, public IVxAudioStreamShift {
public:
    CVxAudioStreamShifter() : CTransInPlaceFilter(CLSID_VxAudioStreamShifter) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IVxAudioStreamShift)
            return GetInterface(static_cast<IVxAudioStreamShift*>(this), out);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(iid, out);
    }

    HRESULT GetShift(REFERENCE_TIME* shift) override
    {
        if (!shift)
            return E_POINTER;
        *shift = m_shift.load();
        return S_OK;
    }
    HRESULT SetShift(REFERENCE_TIME shift) override
    {
        m_shift = shift;
        return S_OK;
    }

    HRESULT CheckInputType(const CMediaType* mt) override
    {
        // S_FALSE refuses the type; any audio format will do, since only times are touched.
        return mt->majortype == MEDIATYPE_Audio ? S_OK : S_FALSE;
    }

    HRESULT Transform(IMediaSample* sample) override
    {
        REFERENCE_TIME start = 0, end = 0;
        const HRESULT timed = sample->GetTime(&start, &end);
        // A sample without times has nothing to move and passes unchanged.
        if (FAILED(timed))
            return S_OK;
        // Read once, so start and end move by the same amount even if SetShift comes in between. A
        // shift of -500000 (-50 ms) turns a start of 10000000 into 9500000.
        const REFERENCE_TIME shift = m_shift.load();
        start += shift;
        end += shift;
        // A sample with a start only keeps having no end.
        return sample->SetTime(&start, timed == S_OK ? &end : nullptr);
    }

private:
    // Atomic because SetShift may be called while the streaming thread is in Transform.
    std::atomic<REFERENCE_TIME> m_shift{0};
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_VxAudioStreamShifter)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxAudioStreamShifter>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module

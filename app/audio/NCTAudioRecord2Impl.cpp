/*
 * Joins a recorder to this event sink: CreateRecorder makes it and stores the connection's cookie,
 * Invoke routes its events to the virtual handlers, and the destructor disconnects.
 */
#include "app/audio/NCTAudioRecord2Impl.h"

NCTAudioRecord2Impl::~NCTAudioRecord2Impl()
{
    // A cookie of 0 means no connection was made, so there is nothing to undo.
    if (m_recorder && m_dwCookie)
        DisconnectEventSink(m_recorder.Get(), DIID_IAudioRecord2Events, m_dwCookie);
}

HRESULT NCTAudioRecord2Impl::CreateRecorder()
{
    try {
        m_recorder.CreateInstance();
    } catch (const ComError& error) {
        return error.Error();
    }
    const HRESULT hr =
        ConnectEventSink(m_recorder.Get(), static_cast<IDispatch*>(this), DIID_IAudioRecord2Events, &m_dwCookie);
    if (FAILED(hr))
        m_recorder = CAudioRecord2Ptr();
    return hr;
}

HRESULT NCTAudioRecord2Impl::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, void*, UINT*)
{
    if (id == kRecordEventSamples)
        OnRecordSamples();
    else if (id == kRecordEventDisplay)
        OnDisplaySamples();
    else if (id != kRecordEventStopped)
        return DISP_E_MEMBERNOTFOUND;
    return S_OK;
}

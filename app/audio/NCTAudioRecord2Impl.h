// The recorder and its events: an event sink on the recorder's connection
// point that hands samples for the file (1) and for the display (2) to
// virtual handlers; event 3 is left alone.
#pragma once

#include "app/NCTHelper.h"
#include "platform/audiocontrols/AudioRecord2Ptr.h"

class NCTAudioRecord2Impl : public NCTEventSink {
public:
    NCTAudioRecord2Impl() : NCTEventSink(DIID_IAudioRecord2Events) {}
    ~NCTAudioRecord2Impl() override;

    // Makes the recorder and connects the events; a failed connection
    // releases the recorder.
    HRESULT CreateRecorder();
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*) override;

    virtual void OnRecordSamples() {}
    virtual void OnDisplaySamples() {}

protected:
    CAudioRecord2Ptr m_recorder;

private:
    DWORD m_dwCookie = 0;
};

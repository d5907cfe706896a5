// The recorder as the program calls it: a holder of the interface whose
// methods throw ComError, carrying the HRESULT, for a failing call. Texts
// are UTF-8.
#pragma once

#include "platform/audiocontrols/AudioRecord2.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "platform/com/HandOut.h"

// Forwards each call through the held interface. A default-made holder is empty, so CreateInstance
// has to succeed before another method is used; operator bool tells whether an object is held.
class CAudioRecord2Ptr {
public:
    CAudioRecord2Ptr() = default;
    explicit CAudioRecord2Ptr(IAudioRecord2* recorder) : m_recorder(recorder) {}
    // Makes the object by class id (throws when it cannot be made).
    void CreateInstance()
    {
        // Asks straight for the recorder interface, so no second query is needed. The lookup is by
        // class id, which means RegisterAudioRecord must have run earlier.
        CheckCall(CoCreateInstance(CLSID_AudioRecord2, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioRecord2,
                                   m_recorder.PutVoid()));
    }
    IAudioRecord2* Get() const { return m_recorder.Get(); }
    explicit operator bool() const { return bool(m_recorder); }

    void OpenCapture() { CheckCall(m_recorder->OpenCapture()); }
    void CloseCapture() { CheckCall(m_recorder->CloseCapture()); }
    void SetFormat(LONG rate, LONG channels) { CheckCall(m_recorder->SetFormat(rate, channels)); }
    // The caller destroys the arrays.
    SAFEARRAY* GetRecordedSamples()
    {
        // A failing call throws before the return, so the caller owns an array only when the
        // method comes back normally.
        SAFEARRAY* samples = nullptr;
        CheckCall(m_recorder->GetRecordedSamples(&samples));
        return samples;
    }
    SAFEARRAY* GetLatestSamples(LONG count)
    {
        SAFEARRAY* samples = nullptr;
        CheckCall(m_recorder->GetLatestSamples(count, &samples));
        return samples;
    }
    void SetEventsEnabled(bool on) { CheckCall(m_recorder->put_EventsEnabled(on ? VARIANT_TRUE : VARIANT_FALSE)); }
    void SetEventInterval(LONG milliseconds) { CheckCall(m_recorder->put_EventInterval(milliseconds)); }
    // A missing capture comes back as the value 1, not as an exception, so callers have to look at
    // the result.
    LONG Start() { return Get(&IAudioRecord2::Start); }
    // Passes on the number less one: three devices give 2 and none gives -1, so a loop over the
    // indices runs up to and including this value.
    LONG DeviceCount() { return Get(&IAudioRecord2::get_DeviceCount); }
    std::string DeviceName() { return Text(&IAudioRecord2::get_DeviceName); }
    void SelectDevice(LONG index) { CheckCall(m_recorder->SelectDevice(index)); }
    bool DeviceEnabled() { return Flag(&IAudioRecord2::get_DeviceEnabled); }
    LONG InputCount() { return Get(&IAudioRecord2::get_InputCount); }
    std::string InputName() { return Text(&IAudioRecord2::get_InputName); }
    void SelectInput(LONG index) { CheckCall(m_recorder->SelectInput(index)); }
    bool InputSelectable() { return Flag(&IAudioRecord2::get_InputSelectable); }
    bool InputSelected() { return Flag(&IAudioRecord2::get_InputSelected); }
    void SetInputSelected(bool selected)
    {
        CheckCall(m_recorder->put_InputSelected(selected ? VARIANT_TRUE : VARIANT_FALSE));
    }

private:
    // One body for the getters of this signature. The raw pointer is taken first because a smart
    // pointer's -> does not cover ->*; the call still dispatches virtually.
    LONG Get(HRESULT (IAudioRecord2::*getter)(LONG*))
    {
        LONG value = 0;
        CheckCall((m_recorder.Get()->*getter)(&value));
        return value;
    }
    bool Flag(HRESULT (IAudioRecord2::*getter)(VARIANT_BOOL*))
    {
        VARIANT_BOOL value = VARIANT_FALSE;
        CheckCall((m_recorder.Get()->*getter)(&value));
        // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and a getter answering 1 counts
        // as true too.
        return value != VARIANT_FALSE;
    }
    std::string Text(HRESULT (IAudioRecord2::*getter)(WCHAR**))
    {
        WCHAR* text = nullptr;
        CheckCall((m_recorder.Get()->*getter)(&text));
        return TakeHandedText(text);
    }

    ComPtr<IAudioRecord2> m_recorder;
};

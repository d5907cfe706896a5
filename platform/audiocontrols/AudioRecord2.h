// The recorder: captures an input of a capture device as 16-bit samples
// and tells its event sinks, on the UI thread at the event interval, that
// samples are ready for the file (event 1) and for a display (event 2);
// event 3 tells that the capture stopped by itself. A COM-style object
// made by class id; its main interface is a dual interface whose methods
// keep fixed places (the seven of IUnknown and IDispatch first); places
// nobody calls answer E_NOTIMPL. Devices are the sound server's sources,
// inputs their ports; without a sound server there is no device. Texts
// handed out are allocated with CoTaskMemAlloc.
#pragma once

#include "platform/com/Dispatch.h"

constexpr CLSID CLSID_AudioRecord2 = {0x1C9920E5, 0x7623, 0x4AAF, {0x93, 0x6B, 0xA1, 0x4B, 0xCA, 0xB7, 0x42, 0xEC}};
constexpr IID IID_IAudioRecord2 = {0x73F620FC, 0x3000, 0x44BC, {0xA1, 0xC6, 0x42, 0xDA, 0x6A, 0x2E, 0x23, 0x99}};
constexpr IID DIID_IAudioRecord2Events = {0x6F6E7853, 0xC3D2, 0x4A50, {0xBA, 0x90, 0x5D, 0x09, 0xA7, 0x08, 0xEC, 0x0A}};

// Event dispatch ids and their arguments.
constexpr DISPID kRecordEventSamples = 1; // (samples waiting for GetRecordedSamples)
constexpr DISPID kRecordEventDisplay = 2; // (samples kept for GetLatestSamples, rate, channels)
constexpr DISPID kRecordEventStopped = 3; // (0)

#define AUDIORECORD_RESERVED(slot) \
    virtual HRESULT Reserved##slot() { return E_NOTIMPL; }

struct IAudioRecord2 : IDispatch {
    AUDIORECORD_RESERVED(7) AUDIORECORD_RESERVED(8)
    // 9: connects the selected device's capture in the format set; the
    // samples are kept from then on.
    virtual HRESULT OpenCapture() = 0;
    virtual HRESULT CloseCapture() = 0;                                            // 10
    // 11: the format of the next capture.
    virtual HRESULT SetFormat(LONG rate, LONG channels) = 0;
    // 12: every sample captured since the last call (whole frames).
    virtual HRESULT GetRecordedSamples(SAFEARRAY** samples) = 0;
    AUDIORECORD_RESERVED(13) AUDIORECORD_RESERVED(14)
    // 15: the newest count samples (fewer before that many came).
    virtual HRESULT GetLatestSamples(LONG count, SAFEARRAY** samples) = 0;
    AUDIORECORD_RESERVED(16) AUDIORECORD_RESERVED(17) AUDIORECORD_RESERVED(18)
    AUDIORECORD_RESERVED(19) AUDIORECORD_RESERVED(20) AUDIORECORD_RESERVED(21)
    // 22: whether events are raised; off at creation.
    virtual HRESULT put_EventsEnabled(VARIANT_BOOL on) = 0;
    AUDIORECORD_RESERVED(23)
    virtual HRESULT put_EventInterval(LONG milliseconds) = 0;                      // 24
    AUDIORECORD_RESERVED(25) AUDIORECORD_RESERVED(26) AUDIORECORD_RESERVED(27)
    AUDIORECORD_RESERVED(28) AUDIORECORD_RESERVED(29) AUDIORECORD_RESERVED(30)
    AUDIORECORD_RESERVED(31) AUDIORECORD_RESERVED(32) AUDIORECORD_RESERVED(33)
    AUDIORECORD_RESERVED(34) AUDIORECORD_RESERVED(35) AUDIORECORD_RESERVED(36)
    AUDIORECORD_RESERVED(37) AUDIORECORD_RESERVED(38)
    // 39: starts the events of the open capture: 0, else 1 (no capture).
    virtual HRESULT Start(LONG* result) = 0;
    // 40: lists the devices again; their number minus one.
    virtual HRESULT get_DeviceCount(LONG* countLessOne) = 0;
    virtual HRESULT get_DeviceName(WCHAR** name) = 0;                              // 41, of the selected one
    AUDIORECORD_RESERVED(42)
    virtual HRESULT SelectDevice(LONG index) = 0;                                  // 43
    virtual HRESULT get_DeviceEnabled(VARIANT_BOOL* enabled) = 0;                  // 44
    virtual HRESULT get_InputCount(LONG* countLessOne) = 0;                        // 45
    virtual HRESULT get_InputName(WCHAR** name) = 0;                               // 46
    AUDIORECORD_RESERVED(47)
    virtual HRESULT SelectInput(LONG index) = 0;                                   // 48
    AUDIORECORD_RESERVED(49) AUDIORECORD_RESERVED(50) AUDIORECORD_RESERVED(51)
    AUDIORECORD_RESERVED(52) AUDIORECORD_RESERVED(53) AUDIORECORD_RESERVED(54)
    virtual HRESULT get_InputSelectable(VARIANT_BOOL* selectable) = 0;             // 55
    virtual HRESULT get_InputSelected(VARIANT_BOOL* selected) = 0;                 // 56
    // 57: TRUE makes the input the device's active one; FALSE only marks it
    // not selected (a device always has one active input).
    virtual HRESULT put_InputSelected(VARIANT_BOOL selected) = 0;
};

#undef AUDIORECORD_RESERVED

namespace audiocontrols {
// Registers the recorder's class with the class registry. Idempotent.
void RegisterAudioRecord();
} // namespace audiocontrols

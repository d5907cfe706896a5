// The COM side of a visualisation control: reference counting, the
// interfaces it answers (IUnknown, IDispatch, its main interface, its window
// and what the control adds), and a dispatch face without names or type
// information: the program calls the main interface's table directly.
#pragma once

#include "platform/audiocontrols/AudioControlBase.h"
#include "platform/audiocontrols/AudioControls.h"
#include "platform/com/DispatchObject.h"

#include <atomic>

template <class Interface>
class CAudioControlObject : public CEmptyDispatch<Interface>,
                           public IAudioControlWindow,
                           public IAudioControlMotion,
                           public CAudioControlBase {
public:
    explicit CAudioControlObject(REFIID iid) : m_iid(iid) {}

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iid)
            return GetInterface(static_cast<Interface*>(this), out);
        if (iid == IID_IAudioControlWindow)
            return GetInterface(static_cast<IAudioControlWindow*>(this), out);
        if (iid == IID_IAudioControlMotion)
            return GetInterface(static_cast<IAudioControlMotion*>(this), out);
        return QueryMore(iid, out);
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

    HRESULT CreateControlWindow(HWND parent, const RECT* rect, UINT id, DWORD style, HWND* window) override
    {
        return MakeWindow(parent, rect, id, style, window);
    }
    HRESULT IsAtRest() override { return AtRest() ? S_OK : S_FALSE; }

protected:
    virtual HRESULT QueryMore(REFIID, void**) { return E_NOINTERFACE; }

private:
    IID m_iid;
    std::atomic<ULONG> m_refs{1};
};

// Makes a control for the class registry.
template <class Control>
HRESULT CreateAudioControlObject(IUnknown* outer, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* control = new Control();
    HRESULT hr = control->QueryInterface(iid, out);
    control->Release();
    return hr;
}

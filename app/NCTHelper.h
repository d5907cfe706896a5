// The layer around the audio controls: a control made by class id in the
// place of a placeholder child, its main interface, its event sink on the
// control's connection point, and the holders that keep them.
#pragma once

#include "platform/audiocontrols/AudioControls.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/ui/Wnd.h"

// Creates the control in the placeholder's rectangle (the placeholder is
// destroyed), or over the parent's client area when there is no child of
// that id; the control's window gets the placeholder id. host receives the
// control's window. E_FAIL when the control cannot be made or shown.
HRESULT CreateAudioControl(CWnd* parent, UINT placeholderId, HWND& host, REFCLSID clsid, REFIID iid, void** out);

HRESULT ConnectEventSink(IUnknown* control, IUnknown* sink, REFIID events, DWORD* cookie);
HRESULT DisconnectEventSink(IUnknown* control, REFIID events, DWORD cookie);

// Moves a window under a new parent; none makes it a top-level window.
void SetParentWindow(CWnd* newParent, CWnd* window);

// A control's interface and its host window (destroyed with the holder).
template <class Interface>
class NCTAudioControlHolder {
public:
    NCTAudioControlHolder() = default;
    NCTAudioControlHolder(const NCTAudioControlHolder&) = delete;
    NCTAudioControlHolder& operator=(const NCTAudioControlHolder&) = delete;
    ~NCTAudioControlHolder() { DestroyHost(); }

    Interface* Control() const { return m_pControl.Get(); }
    HWND HostWindow() const { return m_hostWindow; }

protected:
    HRESULT Create(CWnd* parent, UINT placeholderId, REFCLSID clsid, REFIID iid)
    {
        return CreateAudioControl(parent, placeholderId, m_hostWindow, clsid, iid, m_pControl.PutVoid());
    }
    void DestroyHost()
    {
        if (::IsWindow(m_hostWindow))
            ::DestroyWindow(m_hostWindow);
        m_hostWindow = nullptr;
        m_pControl.Reset();
    }

    ComPtr<Interface> m_pControl;
    HWND m_hostWindow = nullptr;
};

// An event sink in the manner of a simple dispatch sink: not counted (it
// lives inside its holder), events by dispatch id to virtual handlers.
class NCTEventSink : public IDispatch {
public:
    explicit NCTEventSink(REFIID events) : m_events(events) {}
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, void** typeInfo) override;
    HRESULT GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }

protected:
    virtual ~NCTEventSink() = default;
    // The 32-bit or 16-bit integer argument i (in natural order).
    static LONG Argument(const DISPPARAMS* params, UINT i);

private:
    IID m_events;
};

class NCTAudioDisplay2Impl : public NCTAudioControlHolder<IAudioDisplay2> {
public:
    HRESULT CreateAudioDisplay2Control(CWnd* parent, UINT placeholderId);
    IAudioDisplay2* Display2() const { return Control(); }
    HWND Display2Window() const { return HostWindow(); }
};

class NCTAudioVisualizationEx2Impl : public NCTAudioControlHolder<IAudioVisualizationEx2> {
public:
    HRESULT CreateAudioVisualizationEx2Control(CWnd* parent, UINT placeholderId);
    IAudioVisualizationEx2* VisualizationEx2() const { return Control(); }
    HWND VisualizationEx2Window() const { return HostWindow(); }
};

// The combined visualisation and its events (ids 1-5, which the program
// leaves to their default handlers).
class NCTAudioVisualization2Impl : public NCTAudioControlHolder<IAudioVisualization2>, public NCTEventSink {
public:
    NCTAudioVisualization2Impl() : NCTEventSink(DIID_IAudioVisualization2Events) {}
    ~NCTAudioVisualization2Impl() override;
    // Creates the control and connects the events (a failed connection
    // releases the control).
    HRESULT CreateAudioVisualization2Control(CWnd* parent, UINT placeholderId);
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*) override;
    IAudioVisualization2* Visualization2() const { return Control(); }
    HWND Visualization2Window() const { return HostWindow(); }

    virtual void OnVisualizationEvent1(LONG, LONG, LONG, LONG) {}
    virtual void OnVisualizationEvent2(LONG, LONG, LONG, LONG) {}
    virtual void OnVisualizationEvent3(LONG, LONG, LONG, LONG) {}
    virtual void OnVisualizationEvent4(LONG, LONG) {}
    virtual void OnVisualizationEvent5() {}

private:
    DWORD m_dwCookie = 0;
};

// The audio editor and its events: 6 (one 16-bit value) and 11 (none).
class NCTAudioEditor2Impl : public NCTEventSink {
public:
    NCTAudioEditor2Impl() : NCTEventSink(DIID_IAudioEditor2Events) {}
    ~NCTAudioEditor2Impl() override;
    HRESULT CreateControl(CWnd* parent, UINT placeholderId);
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*) override;
    IDispatch* Control() const { return m_pControl.Get(); }

    virtual void OnEditorProgress(short /*value*/) {}
    virtual void OnEditorFinished() {}

private:
    ComPtr<IDispatch> m_pControl;
    HWND m_hostWindow = nullptr;
    DWORD m_dwCookie = 0;
};

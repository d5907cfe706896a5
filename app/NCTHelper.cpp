/*
 * Creates COM controls inside a parent window and links their events to C++ handlers.
 * CreateAudioControl takes over a placeholder's rectangle, makes the control's window there and
 * hands back the requested interface. Classes with events then pass themselves to
 * ConnectEventSink, after which the control calls Invoke, which checks the id and argument count
 * before it unpacks arguments and calls a virtual handler. The cookie from connecting is needed to
 * disconnect again.
 */
#include "app/NCTHelper.h"

#include "platform/com/ClassRegistry.h"
#include "vrx/VRXTrace.h"

namespace {

HRESULT traced(HRESULT hr, int line)
{
    return ReportError(theTrace, ".\\NCTHelper.cpp", line, hr);
}

// Where the control goes: the placeholder's rectangle (the placeholder is
// destroyed), else the parent's client area.
RECT takePlaceholder(CWnd* parent, UINT placeholderId)
{
    RECT rect{};
    if (CWnd* placeholder = parent->GetDlgItem(static_cast<int>(placeholderId))) {
        placeholder->GetWindowRect(&rect);
        // The screen rectangle has to become parent client coordinates, because the new control is
        // created as a child window.
        parent->ScreenToClient(&rect);
        placeholder->DestroyWindow();
    } else {
        parent->GetClientRect(&rect);
    }
    return rect;
}

} // namespace

// On entry *out must be null or an interface reference that may be released here. If creation
// fails, host and *out keep their values; once the window exists host is set, even if the final
// query for iid fails.
HRESULT CreateAudioControl(CWnd* parent, UINT placeholderId, HWND& host, REFCLSID clsid, REFIID iid, void** out)
{
    if (!parent || !out)
        return E_POINTER;
    // The placeholder is used up before creation is tried, so after a failure a new call with the
    // same id covers the parent's client area.
    const RECT rect = takePlaceholder(parent, placeholderId);
    ComPtr<IUnknown> control;
    ComPtr<IAudioControlWindow> site;
    HWND window = nullptr;
    // Each step needs the pointer obtained by the one before, so the chain stops at the first
    // failure; the specific code is replaced by E_FAIL.
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, control.PutVoid())) ||
        FAILED(control.As(IID_IAudioControlWindow, site)) ||
        FAILED(site->CreateControlWindow(parent->m_hWnd, &rect, placeholderId, WS_CHILD | WS_VISIBLE, &window)))
        return E_FAIL;
    host = window;
    if (auto* held = static_cast<IUnknown*>(*out)) {
        held->Release();
        *out = nullptr;
    }
    return control->QueryInterface(iid, out);
}

namespace {

// The control's connection point of the event interface.
HRESULT FindEventPoint(IUnknown* control, REFIID events, ComPtr<IConnectionPoint>& point)
{
    // Reached with null when no control was created, so connecting and disconnecting both answer
    // E_INVALIDARG.
    if (!control)
        return E_INVALIDARG;
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = control->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
    return SUCCEEDED(hr) ? container->FindConnectionPoint(events, point.Put()) : hr;
}

} // namespace

HRESULT ConnectEventSink(IUnknown* control, IUnknown* sink, REFIID events, DWORD* cookie)
{
    ComPtr<IConnectionPoint> point;
    HRESULT hr = FindEventPoint(control, events, point);
    return SUCCEEDED(hr) ? point->Advise(sink, cookie) : hr;
}

// Needs the same event interface and the cookie that ConnectEventSink delivered for this
// connection.
HRESULT DisconnectEventSink(IUnknown* control, REFIID events, DWORD cookie)
{
    ComPtr<IConnectionPoint> point;
    HRESULT hr = FindEventPoint(control, events, point);
    return SUCCEEDED(hr) ? point->Unadvise(cookie) : hr;
}

void SetParentWindow(CWnd* newParent, CWnd* window)
{
    if (window && window->IsWindow())
        ::SetParent(window->m_hWnd, newParent ? newParent->m_hWnd : nullptr);
}

// One IDispatch pointer serves all three ids, since the event interface is reached through Invoke.
// No reference is added because the sink's lifetime is that of its holder.
HRESULT NCTEventSink::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_events) {
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT NCTEventSink::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

// No index is valid, which agrees with the count of 0 from GetTypeInfoCount.
HRESULT NCTEventSink::GetTypeInfo(UINT, LCID, void** typeInfo)
{
    if (typeInfo)
        *typeInfo = nullptr;
    return DISP_E_BADINDEX;
}

LONG NCTEventSink::Argument(const DISPPARAMS* params, UINT i)
{
    // Dispatch arguments arrive last first: with four of them, argument 0 is rgvarg[3] and
    // argument 3 is rgvarg[0]. i must be below cArgs or the unsigned index wraps, so Invoke checks
    // the count beforehand.
    const VARIANT& v = params->rgvarg[params->cArgs - 1 - i];
    return v.vt == VT_I2 ? v.iVal : v.lVal;
}

HRESULT NCTAudioDisplay2Impl::CreateAudioDisplay2Control(CWnd* parent, UINT placeholderId)
{
    return Create(parent, placeholderId, CLSID_AudioDisplay2, IID_IAudioDisplay2);
}

HRESULT NCTAudioVisualizationEx2Impl::CreateAudioVisualizationEx2Control(CWnd* parent, UINT placeholderId)
{
    return Create(parent, placeholderId, CLSID_AudioVisualizationEx2, IID_IAudioVisualizationEx2);
}

HRESULT NCTAudioVisualization2Impl::CreateAudioVisualization2Control(CWnd* parent, UINT placeholderId)
{
    HRESULT hr = Create(parent, placeholderId, CLSID_AudioVisualization2, IID_IAudioVisualization2);
    if (SUCCEEDED(hr)) {
        hr = ConnectEventSink(m_pControl.Get(), static_cast<IDispatch*>(this), DIID_IAudioVisualization2Events,
                              &m_dwCookie);
        // Dropping the control keeps a rule the destructor relies on: a non-null m_pControl means
        // the sink is connected and m_dwCookie is valid. The window stays in m_hostWindow until
        // the holder destroys it.
        if (FAILED(hr))
            m_pControl.Reset();
    }
    return hr;
}

NCTAudioVisualization2Impl::~NCTAudioVisualization2Impl()
{
    // Disconnects while the sink and the control both still exist, so no event can reach a
    // destroyed object. The base destructor calls DestroyHost again, which then finds nothing left
    // to do.
    if (m_pControl)
        DisconnectEventSink(m_pControl.Get(), DIID_IAudioVisualization2Events, m_dwCookie);
    m_dwCookie = 0;
    m_pControl.Reset();
    DestroyHost();
}

HRESULT NCTAudioVisualization2Impl::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*)
{
    // Events 1 to 3 carry four arguments, 4 carries two and 5 none; ~0u marks an unknown id. Event
    // 4 with three arguments is therefore refused and no handler runs.
    const UINT expected = id >= 1 && id <= 3 ? 4 : id == 4 ? 2 : id == 5 ? 0 : ~0u;
    if (expected == ~0u)
        return DISP_E_MEMBERNOTFOUND;
    if (!params || params->cArgs != expected)
        return DISP_E_BADPARAMCOUNT;
    auto arg = [params](UINT i) { return Argument(params, i); };
    switch (id) {
    case 1:
        OnVisualizationEvent1(arg(0), arg(1), arg(2), arg(3));
        break;
    case 2:
        OnVisualizationEvent2(arg(0), arg(1), arg(2), arg(3));
        break;
    case 3:
        OnVisualizationEvent3(arg(0), arg(1), arg(2), arg(3));
        break;
    case 4:
        OnVisualizationEvent4(arg(0), arg(1));
        break;
    // Only id 5 gets here, as unknown ids have already returned.
    default:
        OnVisualizationEvent5();
        break;
    }
    return S_OK;
}

NCTAudioEditor2Impl::~NCTAudioEditor2Impl()
{
    if (::IsWindow(m_hostWindow))
        ::DestroyWindow(m_hostWindow);
    m_pControl.Reset();
}

// Succeeds only when the control exists and its events are connected. If connecting fails the
// interface is released again, so Control() returns null.
HRESULT NCTAudioEditor2Impl::CreateControl(CWnd* parent, UINT placeholderId)
{
    RegisterAudioControls();
    HRESULT hr = CreateAudioControl(parent, placeholderId, m_hostWindow, CLSID_AudioEditor2, IID_IAudioEditor2,
                                    m_pControl.PutVoid());
    if (FAILED(hr))
        return traced(hr, 61);
    hr = ConnectEventSink(m_pControl.Get(), static_cast<IDispatch*>(this), DIID_IAudioEditor2Events, &m_dwCookie);
    if (FAILED(hr)) {
        m_pControl.Reset();
        return traced(hr, 68);
    }
    return S_OK;
}

HRESULT NCTAudioEditor2Impl::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*)
{
    if (id != 6 && id != 11)
        return DISP_E_MEMBERNOTFOUND;
    // Event 6 must bring exactly one argument and event 11 none, which makes reading argument 0
    // below valid.
    if (!params || params->cArgs != (id == 6 ? 1u : 0u))
        return DISP_E_BADPARAMCOUNT;
    if (id == 6)
        OnEditorProgress(static_cast<short>(Argument(params, 0)));
    else
        OnEditorFinished();
    return S_OK;
}

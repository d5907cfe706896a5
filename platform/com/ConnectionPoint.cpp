/*
 * Keeps the event sinks of one outgoing interface and calls them. Advise stores a sink under a new
 * cookie, Unadvise removes it by that cookie, and Fire passes an event to those connected.
 */
#include "platform/com/ConnectionPoint.h"

HRESULT CConnectionPoint::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint)
        return GetInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = m_iid;
    return S_OK;
}

HRESULT CConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    *container = m_container;
    // The caller receives its own reference and has to release it.
    m_container->AddRef();
    return S_OK;
}

HRESULT CConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    ComPtr<IDispatch> events;
    // The sink must answer for this point's own event interface; supporting only IUnknown is not
    // enough.
    if (FAILED(sink->QueryInterface(m_iid, events.PutVoid())) || !events)
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_nextCookie++;
    m_sinks.emplace(*cookie, std::move(events));
    return S_OK;
}

HRESULT CConnectionPoint::Unadvise(DWORD cookie)
{
    return m_sinks.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
}

void CConnectionPoint::Fire(DISPID id, const std::vector<VARIANT>& args)
{
    // Invoke expects the last argument first, so {a, b} is passed as {b, a}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A sink may unadvise from its handler: call a copy.
    auto sinks = m_sinks;
    // Results are ignored, so a failing sink does not keep the event from the others.
    for (auto& [cookie, sink] : sinks)
        sink->Invoke(id, IID{}, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// Base of the runtime's filters: state, clock, graph membership, and pins in
// a fixed order given by the derived class.
#pragma once

#include "platform/com/UnknownObject.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/win/Sync.h"
#include "platform/win/WideText.h"

#include <atomic>
#include <mutex>

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
public:
    CBaseFilter(REFCLSID clsid, IUnknown* outer = nullptr);
    ~CBaseFilter() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Pins in their fixed order; the filter owns them.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int index) = 0;

    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
    HRESULT SetSyncSource(IReferenceClock* clock) override;
    HRESULT GetSyncSource(IReferenceClock** clock) override;
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT FindPin(const WCHAR* id, IPin** pin) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, const WCHAR* name) override;
    HRESULT QueryVendorInfo(WCHAR** info) override;

    // Sends an event to the graph; S_FALSE outside a graph.
    HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
    FILTER_STATE State() const { return m_state.load(); }
    bool IsStopped() const { return m_state.load() == State_Stopped; }
    CCriticalSection& FilterLock() { return m_lock; }

protected:
    CCriticalSection m_lock;
    std::atomic<FILTER_STATE> m_state{State_Stopped};
    IReferenceClock* m_clock = nullptr;
    REFERENCE_TIME m_start = 0;

private:
    CLSID m_clsid;
    // Guards the graph fields; streaming threads send events through it.
    std::mutex m_graphMutex;
    // Not referenced: the graph holds the filter, not the other way round.
    IFilterGraph* m_graph = nullptr;
    IMediaEventSink* m_sink = nullptr;
    WideString m_name;
};

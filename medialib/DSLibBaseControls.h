// The one playback interface of a player over its graph manager's graph:
// transport, positions, rate, time format and graph events. A thin object:
// each call goes to the graph's own interfaces and returns their result.
#pragma once

#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibGraph.h"
#include "platform/com/ComPtr.h"

// {6D8046C8-34C7-4A88-8FF9-FC5542276E0B}
constexpr IID IID_IDSLibBaseControls = {0x6d8046c8, 0x34c7, 0x4a88, {0x8f, 0xf9, 0xfc, 0x55, 0x42, 0x27, 0x6e, 0x0b}};

// Every call gives E_POINTER when there is no graph manager, a transport
// call when the graph has no media control, a seeking call when it has no
// seeking interface. Positions are in the graph's time format.
struct IDSLibBaseControls : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT StopWhenReady() = 0;
    // Stops, then puts the event into the graph's queue.
    virtual HRESULT StopAndNotify(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
    virtual HRESULT Pause() = 0;
    // Never waits: a graph in transition answers VFW_S_STATE_INTERMEDIATE.
    virtual HRESULT GetState(OAFilterState* state) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
    virtual HRESULT SetCurrentPosition(LONGLONG position) = 0;
    virtual HRESULT SetStopPosition(LONGLONG stop) = 0;
    virtual HRESULT SetPositions(LONGLONG position, LONGLONG stop) = 0;
    virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;
    virtual HRESULT Reserved(LONG_PTR, LONG_PTR, LONG_PTR) = 0;
    virtual HRESULT WaitForCompletion(LONG* code, LONG milliseconds) = 0;
    virtual HRESULT SetFlag() = 0;
    virtual HRESULT SetRate(double rate) = 0;
    virtual HRESULT GetRate(double* rate) = 0;
    // Takes the clock away: the graph runs as fast as its filters allow.
    virtual HRESULT RemoveClock() = 0;
    virtual HRESULT SetTimeFormat(const GUID* format) = 0;
    virtual HRESULT GetTimeFormat(GUID* format) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
};

class CDSLibBaseControls : public CDSLibBaseObject, public IDSLibBaseControls {
public:
    // manager: not owned, may be null; ownerData: the creator's, kept only.
    CDSLibBaseControls(IUnknown* outer, const char* name, CDSLibBaseManager* manager, void* ownerData);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    HRESULT Run() override;
    HRESULT Stop() override;
    HRESULT StopWhenReady() override;
    HRESULT StopAndNotify(LONG code, LONG_PTR param1, LONG_PTR param2) override;
    HRESULT Pause() override;
    HRESULT GetState(OAFilterState* state) override;
    HRESULT GetCurrentPosition(LONGLONG* position) override;
    HRESULT SetCurrentPosition(LONGLONG position) override;
    HRESULT SetStopPosition(LONGLONG stop) override;
    HRESULT SetPositions(LONGLONG position, LONGLONG stop) override;
    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override;
    HRESULT Reserved(LONG_PTR, LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
    HRESULT WaitForCompletion(LONG* code, LONG milliseconds) override;
    HRESULT SetFlag() override { return S_OK; }
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT RemoveClock() override;
    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT GetTimeFormat(GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;

    void* GetOwnerData() const { return m_ownerData; }

private:
    template <class Call>
    HRESULT WithControl(Call call);
    template <class Call>
    HRESULT WithSeeking(Call call);
    // Queried from the graph, with a reference.
    template <class T>
    HRESULT GraphInterface(REFIID iid, ComPtr<T>& out);

    CDSLibBaseManager* m_manager;
    void* m_ownerData;
};

// The batch player's playback interface: the same IDSLibBaseControls as a
// single graph, with positions and duration in list time. Transport goes
// to the batch player, rate, time format and the notify window to the
// universal player's controls; the rest is not offered (E_NOTIMPL).
#pragma once

#include "medialib/DSLibBaseControls.h"
#include "platform/win/Sync.h"

class CDSLibBatchPlayer;

class CDSLibBatchPlayerControl : public CDSLibBaseObject, public IDSLibBaseControls {
public:
    CDSLibBatchPlayerControl(CDSLibBatchPlayer* player, DSLibLog* log);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    HRESULT Run() override;
    HRESULT Stop() override;
    HRESULT StopWhenReady() override { return E_NOTIMPL; }
    HRESULT StopAndNotify(LONG, LONG_PTR, LONG_PTR) override { return Stop(); }
    HRESULT Pause() override;
    HRESULT GetState(OAFilterState* state) override;
    HRESULT GetCurrentPosition(LONGLONG* position) override;
    HRESULT SetCurrentPosition(LONGLONG position) override;
    HRESULT SetStopPosition(LONGLONG) override { return E_NOTIMPL; }
    HRESULT SetPositions(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override;
    HRESULT Reserved(LONG_PTR, LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
    HRESULT WaitForCompletion(LONG*, LONG) override { return E_NOTIMPL; }
    HRESULT SetFlag() override { return E_NOTIMPL; }
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT RemoveClock() override { return E_NOTIMPL; }
    HRESULT SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT GetTimeFormat(GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;

private:
    template <class Call>
    HRESULT WithPlayer(Call call);
    // The universal player's controls.
    template <class Call>
    HRESULT WithControls(Call call);

    CDSLibBatchPlayer* m_player;
    CCriticalSection m_lock;
    DSLibLog* m_log;
};

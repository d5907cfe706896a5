/*
 * Forwards playback calls by one of two routes, both under m_lock. WithPlayer hands transport,
 * position and duration to the batch player, which works in list time and may switch files.
 * WithControls builds on it and borrows the universal player's controls for settings that do not
 * depend on the list.
 */
#include "medialib/DSLibBatchPlayerControl.h"

#include "medialib/DSLibBatchPlayer.h"

CDSLibBatchPlayerControl::CDSLibBatchPlayerControl(CDSLibBatchPlayer* player, DSLibLog* log)
    : CDSLibBaseObject(nullptr, "CDSLibBatchPlayerControl"), m_player(player), m_log(log)
{
}

HRESULT CDSLibBatchPlayerControl::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // Other interfaces are left to the base class, so this adds just the one.
    if (iid == IID_IDSLibBaseControls)
        return GetInterface(static_cast<IDSLibBaseControls*>(this), out);
    return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
}

// The lock is held until the call returns, so calls made through this object from different
// threads run one after another.
template <class Call>
HRESULT CDSLibBatchPlayerControl::WithPlayer(Call call)
{
    CAutoLock lock(m_lock);
    return m_player ? call(*m_player) : E_POINTER;
}

// The controls are asked for afresh on each call and their reference is given back right after it,
// so none is kept between calls. A missing player or interface gives E_POINTER.
template <class Call>
HRESULT CDSLibBatchPlayerControl::WithControls(Call call)
{
    return WithPlayer([&](CDSLibBatchPlayer& player) {
        IDSLibBaseControls* controls = nullptr;
        CDSLibUniPlayer* uni = player.GetUniPlayer();
        if (!uni || FAILED(uni->NonDelegatingQueryInterface(IID_IDSLibBaseControls, reinterpret_cast<void**>(&controls))))
            return E_POINTER;
        HRESULT hr = call(*controls);
        controls->Release();
        return hr;
    });
}

HRESULT CDSLibBatchPlayerControl::Run()
{
    // Gives S_FALSE when a paused player resumes with its worker still alive.
    return WithPlayer([](CDSLibBatchPlayer& p) { return p.Play(); });
}

HRESULT CDSLibBatchPlayerControl::Stop()
{
    return WithPlayer([](CDSLibBatchPlayer& p) { return p.Stop(); });
}

HRESULT CDSLibBatchPlayerControl::Pause()
{
    return WithPlayer([](CDSLibBatchPlayer& p) { return p.Pause(); });
}

HRESULT CDSLibBatchPlayerControl::GetState(OAFilterState* state)
{
    if (!state)
        return E_POINTER;
    // Reports the batch player's own state, not the graph's: 0, 1 and 2 equal State_Stopped,
    // State_Paused and State_Running, and -1 means nothing was played yet.
    return WithPlayer([&](CDSLibBatchPlayer& p) {
        *state = p.GetPlayState();
        return S_OK;
    });
}

HRESULT CDSLibBatchPlayerControl::GetCurrentPosition(LONGLONG* position)
{
    return WithPlayer([&](CDSLibBatchPlayer& p) { return p.GetPosition(position); });
}

HRESULT CDSLibBatchPlayerControl::SetCurrentPosition(LONGLONG position)
{
    // The position is a list time, so this can open another file and call the segment callback
    // before it returns.
    return WithPlayer([&](CDSLibBatchPlayer& p) { return p.SetPosition(position); });
}

HRESULT CDSLibBatchPlayerControl::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData)
{
    return WithControls([&](IDSLibBaseControls& c) { return c.SetNotifyWindow(window, message, instanceData); });
}

HRESULT CDSLibBatchPlayerControl::SetRate(double rate)
{
    return WithControls([&](IDSLibBaseControls& c) { return c.SetRate(rate); });
}

HRESULT CDSLibBatchPlayerControl::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    return WithControls([&](IDSLibBaseControls& c) { return c.GetRate(rate); });
}

HRESULT CDSLibBatchPlayerControl::GetTimeFormat(GUID* format)
{
    if (!format)
        return E_POINTER;
    return WithControls([&](IDSLibBaseControls& c) { return c.GetTimeFormat(format); });
}

HRESULT CDSLibBatchPlayerControl::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    *duration = 0;
    // The length of the whole list, not of the open file; the output was zeroed first, so it reads
    // 0 without a player.
    return WithPlayer([&](CDSLibBatchPlayer& p) { return p.GetTotalDuration(duration); });
}

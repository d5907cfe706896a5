/*
 * Passes samples through unchanged while keeping a copy of the last one and showing each to a
 * callback, as the settings ask. Transform does both on the streaming side; the setters and
 * GetCurrentBuffer may run on other threads, so m_mutex guards the settings, the callback pointer
 * and the copy.
 */
#include "platform/dshow/SampleGrabber.h"

#include "platform/dshow/DShowGuids.h"

#include <cstring>

CSampleGrabber::CSampleGrabber(IUnknown* outer) : CTransInPlaceFilter(CLSID_SampleGrabber, outer) {}

CSampleGrabber::~CSampleGrabber()
{
    if (m_callback)
        m_callback->Release();
}

HRESULT CSampleGrabber::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CSampleGrabber(outer), iid, out);
}

HRESULT CSampleGrabber::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_ISampleGrabber)
        return GetInterface(static_cast<ISampleGrabber*>(this), out);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(iid, out);
}

HRESULT CSampleGrabber::SetOneShot(BOOL)
{
    return E_NOTIMPL; // every sample passes
}

HRESULT CSampleGrabber::SetMediaType(const AM_MEDIA_TYPE* mt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (mt)
        m_accepted = *mt;
    else
        m_accepted.Clear();
    return S_OK;
}

HRESULT CSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return E_POINTER;
    CBasePin* input = GetPin(0);
    if (!input->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return input->ConnectionMediaType(mt);
}

HRESULT CSampleGrabber::SetBufferSamples(BOOL buffer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buffer = buffer != FALSE;
    return S_OK;
}

// Meant for two calls: a null buffer asks for the size, then the second call copies. The size
// counts bytes, although the buffer is typed as LONG.
HRESULT CSampleGrabber::GetCurrentBuffer(LONG* size, LONG* buffer)
{
    if (!size)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_buffer || m_last.empty())
        return VFW_E_WRONG_STATE;
    if (!buffer) {
        *size = LONG(m_last.size());
        return S_OK;
    }
    if (*size < LONG(m_last.size()))
        return E_OUTOFMEMORY;
    std::memcpy(buffer, m_last.data(), m_last.size());
    *size = LONG(m_last.size());
    return S_OK;
}

HRESULT CSampleGrabber::GetCurrentSample(IMediaSample**)
{
    return E_NOTIMPL;
}

HRESULT CSampleGrabber::SetCallback(ISampleGrabberCB* callback, LONG which)
{
    if (which != 0 && which != 1)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The new callback is counted before the old one is released, so setting the same one again
    // cannot destroy it in between.
    if (callback)
        callback->AddRef();
    if (m_callback)
        m_callback->Release();
    m_callback = callback;
    m_which = which;
    return S_OK;
}

HRESULT CSampleGrabber::CheckInputType(const CMediaType* mt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Until a type is set, any type is accepted.
    return !m_accepted.IsValid() || mt->MatchesPartial(&m_accepted) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CSampleGrabber::Transform(IMediaSample* sample)
{
    ISampleGrabberCB* callback;
    LONG which;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        BYTE* data = nullptr;
        LONG length = sample->GetActualDataLength();
        // An empty sample leaves the previous copy in place.
        if (m_buffer && SUCCEEDED(sample->GetPointer(&data)) && length > 0)
            m_last.assign(data, data + length);
        callback = m_callback;
        which = m_which;
        // This extra reference keeps the callback alive if SetCallback replaces it during the
        // call. The call itself is made without the lock, so the callback may use the grabber's
        // methods; m_mutex is not recursive and would deadlock.
        if (callback)
            callback->AddRef();
    }
    if (!callback)
        return S_OK;
    REFERENCE_TIME start = 0, end = 0;
    sample->GetTime(&start, &end);
    // Times count 100 ns units, so 25000000 becomes 2.5 seconds.
    double time = double(start) / 1e7;
    // 0 hands over the sample itself, 1 its bytes. The callback's result is ignored, so it cannot
    // stop the stream.
    if (which == 0) {
        callback->SampleCB(time, sample);
    } else {
        BYTE* data = nullptr;
        if (SUCCEEDED(sample->GetPointer(&data)))
            callback->BufferCB(time, data, sample->GetActualDataLength());
    }
    callback->Release();
    return S_OK;
}

/*
 * Lists the WAVEFORMATEX types an output pin offers and reconnects that pin when one of them is
 * chosen. AttachPin picks the pin and empties the list, Refresh fills it, and the other calls
 * address it by index, so nothing can be chosen until Refresh has run after AttachPin. The pin,
 * the list and the current index share one lock; the private helpers take none and expect the
 * caller to hold it.
 */
#include "medialib/DSLibAudioFormatSelector.h"

#include "platform/com/UnknownObject.h"
#include "platform/dshow/MediaType.h"

#include <cstring>
#include <mutex>

CDSLibAudioFormatSelector::CDSLibAudioFormatSelector(IUnknown* outer, HRESULT* hr, CDSLibBaseManager* graph)
    : CDSLibBaseObject(outer, "CDSLibAudioFormatSelector"), m_graph(graph)
{
    if (hr)
        *hr = S_OK;
}

HRESULT CDSLibAudioFormatSelector::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IDSLibAudioFormatSelector)
        return GetInterface(static_cast<IDSLibAudioFormatSelector*>(this), out);
    // The answer comes from the attached pin, so the lock keeps AttachPin from replacing it during
    // the query.
    if (iid == IID_IDSLibPinStreamConfig) {
        std::lock_guard lock(m_lock);
        return m_pin ? m_pin->QueryInterface(iid, out) : E_POINTER;
    }
    if (iid == IID_IUnknown)
        return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
    return E_NOINTERFACE;
}

void CDSLibAudioFormatSelector::AttachPin(IPin* pin)
{
    std::lock_guard lock(m_lock);
    // Old state goes before the new pin is examined, so an early return leaves no pin, an empty
    // list and index -1.
    m_pin.Reset();
    m_formats.clear();
    m_current = -1;
    PIN_DIRECTION dir;
    if (!pin || FAILED(pin->QueryDirection(&dir)))
        return;
    if (dir == PINDIR_OUTPUT) {
        m_pin = pin;
        m_current = 0;
    } else {
        // An unconnected input pin yields no peer, which leaves the selector detached with index
        // -1.
        pin->ConnectedTo(m_pin.Put());
    }
}

// Needs a non-null m_pin. The end of the enumeration, an early stop and a failing Next all give
// S_OK.
template <class Visit>
HRESULT CDSLibAudioFormatSelector::ForEachWaveType(Visit visit)
{
    ComPtr<IEnumMediaTypes> types;
    HRESULT hr = m_pin->EnumMediaTypes(types.Put());
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* mt = nullptr;
    bool done = false;
    while (!done && types->Next(1, &mt, nullptr) == S_OK) {
        // Blocks under 18 bytes are skipped; longer ones are cut to their first 18, so the extra
        // bytes of an extended format are neither listed nor compared.
        if (mt->majortype == MEDIATYPE_Audio && mt->formattype == FORMAT_WaveFormatEx && mt->pbFormat &&
            mt->cbFormat >= sizeof(WAVEFORMATEX)) {
            WAVEFORMATEX format;
            std::memcpy(&format, mt->pbFormat, sizeof format);
            done = visit(format);
        }
        // Next hands over ownership of each type, so it is freed even when the visit ends the
        // walk.
        DeleteMediaType(mt);
    }
    return S_OK;
}

HRESULT CDSLibAudioFormatSelector::Refresh()
{
    std::lock_guard lock(m_lock);
    m_formats.clear();
    if (!m_pin)
        return E_INVALIDARG;
    return ForEachWaveType([this](const WAVEFORMATEX& format) {
        m_formats.push_back(format);
        return false;
    });
}

HRESULT CDSLibAudioFormatSelector::GetCount(LONG* count)
{
    std::lock_guard lock(m_lock);
    if (!m_pin)
        return E_INVALIDARG;
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(m_formats.size());
    return S_OK;
}

HRESULT CDSLibAudioFormatSelector::GetFormat(LONG index, WAVEFORMATEX* format)
{
    std::lock_guard lock(m_lock);
    if (!format || !m_pin)
        return E_POINTER;
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= m_formats.size())
        return E_FAIL;
    std::memcpy(format, &m_formats[static_cast<std::size_t>(index)], sizeof(WAVEFORMATEX));
    return S_OK;
}

HRESULT CDSLibAudioFormatSelector::SetFormat(LONG index)
{
    std::lock_guard lock(m_lock);
    if (!m_pin)
        return E_INVALIDARG;
    if (index < 0 || static_cast<std::size_t>(index) >= m_formats.size())
        return E_FAIL;
    const WAVEFORMATEX& wanted = m_formats[static_cast<std::size_t>(index)];
    bool found = false;
    // The list is a snapshot from Refresh, so the pin is asked again whether it still offers this
    // format.
    HRESULT hr = ForEachWaveType([&](const WAVEFORMATEX& format) {
        found = std::memcmp(&format, &wanted, sizeof format) == 0;
        return found;
    });
    if (FAILED(hr))
        return hr;
    if (!found)
        return E_FAIL;
    // m_current moves only after a successful reconnection; a failure keeps the earlier index.
    if (FAILED(hr = Reconnect()))
        return hr;
    m_current = index;
    return S_FALSE;
}

HRESULT CDSLibAudioFormatSelector::Reconnect()
{
    IGraphBuilder* graph = m_graph ? m_graph->GetGraphBuilder() : nullptr;
    if (!graph)
        return E_POINTER;
    // The peer must be fetched first, because disconnecting loses the link to it.
    ComPtr<IPin> peer;
    HRESULT hr = m_pin->ConnectedTo(peer.Put());
    if (FAILED(hr))
        return hr;
    // Disconnect acts on one pin, so both ends need a call. If the first fails, a connection is
    // tried again, but the caller gets the disconnect's error.
    if (FAILED(hr = graph->Disconnect(m_pin.Get()))) {
        graph->Connect(m_pin.Get(), peer.Get());
        return hr;
    }
    if (FAILED(hr = graph->Disconnect(peer.Get())))
        return hr;
    return graph->Connect(m_pin.Get(), peer.Get());
}

HRESULT CDSLibAudioFormatSelector::GetCurrent(LONG* index)
{
    if (!index)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *index = m_current;
    return S_OK;
}

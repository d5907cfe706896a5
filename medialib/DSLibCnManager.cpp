/*
 * Keeps records of pins and finds them by stream kind and position within that kind. Filling a
 * record asks the pin for its media types, takes the kind from the first one and picks a preferred
 * type; the manager stores copies of such records and searches them in list order. Manager and
 * records have separate locks, and a lookup takes the manager's first. Pointers handed out belong
 * to the records, so use them only while the list stays unchanged.
 */
#include "medialib/DSLibCnManager.h"

#include "medialib/DSLibMediaTypes.h"
#include "platform/dshow/PinList.h"

namespace {

bool IsKnownKind(int kind)
{
    return kind >= kStreamVideo && kind <= kStreamSubpicture;
}

} // namespace

CDSLibConnectionFormats::CDSLibConnectionFormats(const CDSLibConnectionFormats& other)
{
    *this = other;
}

CDSLibConnectionFormats& CDSLibConnectionFormats::operator=(const CDSLibConnectionFormats& other)
{
    if (this == &other)
        return *this;
    // Both locks are taken together without deadlock, even if another thread assigns the same two
    // records the other way round. The self test above keeps one lock from being passed twice.
    std::scoped_lock lock(m_lock, const_cast<CCriticalSection&>(other.m_lock));
    m_types = other.m_types;
    m_preferred = other.m_preferred;
    m_kind = other.m_kind;
    m_preferredVideo = other.m_preferredVideo;
    return *this;
}

void CDSLibConnectionFormats::ResetFormats()
{
    m_types.clear();
    m_kind = kStreamUnknown;
    m_preferred = 0;
}

HRESULT CDSLibConnectionFormats::SetPin(IPin* pin)
{
    CAutoLock lock(m_lock);
    ResetFormats();
    if (!pin)
        return E_POINTER;
    if (dshow::DirectionOf(pin) != PINDIR_OUTPUT)
        return S_FALSE;
    HRESULT hr = GetOfferedTypes(pin, &m_types);
    if (FAILED(hr))
        return hr;
    if (m_types.empty())
        return E_FAIL;
    m_kind = StreamKindOf(m_types.front());
    ChoosePreferred();
    return S_OK;
}

void CDSLibConnectionFormats::ChoosePreferred()
{
    m_preferred = 0;
    if (m_kind != kStreamVideo || m_types.size() < 2)
        return;
    if (m_preferredVideo.empty())
        m_preferredVideo = {{MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, "YUY2"},
                            {MEDIASUBTYPE_YV12, FORMAT_VideoInfo, "YV12"},
                            {MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, "RGB24"}};
    // The order of the wanted list decides, not the pin's: with RGB24 at index 0 and YUY2 at index
    // 3, m_preferred becomes 3. Without a match it stays 0.
    for (const PreferredVideoFormat& wanted : m_preferredVideo)
        for (std::size_t i = 0; i < m_types.size(); ++i)
            if (m_types[i].subtype == wanted.subtype && m_types[i].formattype == wanted.formatType) {
                m_preferred = static_cast<int>(i);
                return;
            }
}

int CDSLibConnectionFormats::GetKind()
{
    CAutoLock lock(m_lock);
    return m_kind;
}

const AM_MEDIA_TYPE* CDSLibConnectionFormats::GetPreferredType()
{
    CAutoLock lock(m_lock);
    return m_types.empty() ? nullptr : &m_types[m_preferred];
}

HRESULT CDSLibCnPin::SetFromPin(IPin* pin, int streamNumber)
{
    if (!pin)
        return E_POINTER;
    m_pin = ComPtr<IPin>(pin);
    m_enabled = true;
    m_streamNumber = streamNumber;
    // The result is not passed on: a pin that yields no types is still held, with its kind left at
    // kStreamUnknown.
    SetPin(pin);
    return S_OK;
}

int CDSLibCnPin::SetEnabled(bool enabled)
{
    if (!m_pin)
        return 1;
    m_enabled = enabled;
    return 0;
}

void CDSLibCnPin::Reset()
{
    m_pin.Reset();
    ResetFormats();
}

CDSLibCnPin* CDSLibCnManager::Find(int kind, int n)
{
    if (!IsKnownKind(kind))
        return nullptr;
    int seen = 0;
    // The counter moves only on a matching kind: in a list of video, audio, audio, asking for
    // audio with n = 1 passes index 1 and returns index 2. A negative n matches nothing.
    for (CDSLibCnPin& pin : m_pins)
        if (pin.GetKind() == kind && seen++ == n)
            return &pin;
    return nullptr;
}

IPin* CDSLibCnManager::GetPin(int kind, int n)
{
    CAutoLock lock(m_lock);
    CDSLibCnPin* pin = Find(kind, n);
    return pin ? pin->Pin() : nullptr;
}

const AM_MEDIA_TYPE* CDSLibCnManager::GetPinPreferredType(int kind, int n)
{
    CAutoLock lock(m_lock);
    CDSLibCnPin* pin = Find(kind, n);
    return pin ? pin->GetPreferredType() : nullptr;
}

BYTE CDSLibCnManager::IsPinEnabled(int kind, int n)
{
    CAutoLock lock(m_lock);
    CDSLibCnPin* pin = Find(kind, n);
    return pin && pin->Enabled() ? 1 : 0;
}

int CDSLibCnManager::GetPinCount(int kind)
{
    CAutoLock lock(m_lock);
    if (kind == -1)
        return static_cast<int>(m_pins.size());
    if (!IsKnownKind(kind))
        return 0;
    int count = 0;
    for (CDSLibCnPin& pin : m_pins)
        count += pin.GetKind() == kind ? 1 : 0;
    return count;
}

HRESULT CDSLibCnManager::AddPin(const CDSLibCnPin& pin)
{
    CAutoLock lock(m_lock);
    m_pins.push_back(pin);
    return S_OK;
}

int CDSLibCnManager::SetPinEnabled(int kind, bool enabled, int n)
{
    CAutoLock lock(m_lock);
    if (m_pins.empty() || !IsKnownKind(kind))
        return 1;
    CDSLibCnPin* pin = Find(kind, n);
    return pin ? pin->SetEnabled(enabled) : 0;
}

void CDSLibCnManager::ClearPins()
{
    CAutoLock lock(m_lock);
    m_pins.clear();
}

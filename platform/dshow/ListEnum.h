// Enumerators over a snapshot taken when they are made (pins of a filter,
// filters of a graph, media types of a pin).
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/dshow/MediaType.h"

#include <atomic>
#include <vector>

namespace dshow {

template <class T>
inline T* HandOut(const ComPtr<T>& item)
{
    item->AddRef();
    return item.Get();
}

inline AM_MEDIA_TYPE* HandOut(const CMediaType& item)
{
    return CreateMediaType(&item);
}

template <class Interface, class Item, class Stored>
class CListEnum final : public Interface {
public:
    CListEnum(REFIID iid, std::vector<Stored> items, std::size_t position = 0)
        : m_iid(iid), m_items(std::move(items)), m_position(position)
    {
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == m_iid)
            return GetInterface(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

    HRESULT Next(ULONG count, Item** out, ULONG* fetched) override
    {
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && m_position < m_items.size())
            out[n++] = HandOut(m_items[m_position++]);
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        m_position += count;
        if (m_position <= m_items.size())
            return S_OK;
        m_position = m_items.size();
        return S_FALSE;
    }
    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(Interface** clone) override
    {
        if (!clone)
            return E_POINTER;
        *clone = new CListEnum(m_iid, m_items, m_position);
        return S_OK;
    }

private:
    ~CListEnum() = default;
    const IID& m_iid;
    std::vector<Stored> m_items;
    std::size_t m_position;
    std::atomic<ULONG> m_refs{1};
};

using CEnumPins = CListEnum<IEnumPins, IPin, ComPtr<IPin>>;
using CEnumFilters = CListEnum<IEnumFilters, IBaseFilter, ComPtr<IBaseFilter>>;
using CEnumMediaTypes = CListEnum<IEnumMediaTypes, AM_MEDIA_TYPE, CMediaType>;

} // namespace dshow

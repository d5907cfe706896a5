// Enumerators over a snapshot taken when they are made (pins of a filter,
// filters of a graph, media types of a pin).
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/StandaloneObject.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/dshow/MediaType.h"

#include <vector>

namespace dshow {

// Takes a reference for the caller, who must release it; the snapshot keeps its own.
template <class T>
inline T* HandOut(const ComPtr<T>& item)
{
    item->AddRef();
    return item.Get();
}

// Media types have no reference count, so the caller gets a separate copy to free with
// DeleteMediaType.
inline AM_MEDIA_TYPE* HandOut(const CMediaType& item)
{
    return CreateMediaType(&item);
}

template <class Interface, class Item, class Stored>
class CListEnum final : public CStandaloneObject<Interface> {
public:
    CListEnum(REFIID iid, std::vector<Stored> items, std::size_t position = 0)
        : CStandaloneObject<Interface>(iid), m_iid(iid), m_items(std::move(items)), m_position(position)
    {
    }

    HRESULT Next(ULONG count, Item** out, ULONG* fetched) override
    {
        // Without fetched, a caller asking for several items could not tell how many arrived; for
        // one item the return code is enough.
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
        // Landing exactly on the end still succeeds. With 3 items at position 1, Skip(2) gives 3
        // and S_OK, while Skip(3) gives 4, is cut back to 3 and returns S_FALSE.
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
        // The clone copies the list and the current position, then moves on independently.
        if (!clone)
            return E_POINTER;
        *clone = new CListEnum(m_iid, m_items, m_position);
        return S_OK;
    }

private:
    IID m_iid;
    std::vector<Stored> m_items;
    std::size_t m_position;
};

using CEnumPins = CListEnum<IEnumPins, IPin, ComPtr<IPin>>;
using CEnumFilters = CListEnum<IEnumFilters, IBaseFilter, ComPtr<IBaseFilter>>;
using CEnumMediaTypes = CListEnum<IEnumMediaTypes, AM_MEDIA_TYPE, CMediaType>;

} // namespace dshow

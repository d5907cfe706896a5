/*
 * Keeps a caller's payload in one contiguous byte block behind a header, under a lock so that
 * block, length and GUID change together. SetData builds the block and the getters read it; the
 * pointer from GetData leads into the block itself, so it holds only until the next SetData. The
 * encoder adapter adds the graph and filter references and a table lookup for derived translators.
 */
#include "medialib/DSLibBaseSettings.h"

#include <cstring>
#include <mutex>
#include <new>

CDSLibBaseSettings::CDSLibBaseSettings(const char* name) : CDSLibBaseObject(nullptr, name) {}

HRESULT CDSLibBaseSettings::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    std::lock_guard lock(m_lock);
    if (!out)
        return E_POINTER;
    return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
}

HRESULT CDSLibBaseSettings::SetData(const void* payload, LONG length, const GUID* guid)
{
    if (!payload)
        return E_POINTER;
    if (length <= 0)
        return E_INVALIDARG;
    std::lock_guard lock(m_lock);
    if (guid)
        m_guid = *guid;
    // The stored size counts the header too: a 5-byte payload gives 25.
    const auto total = static_cast<uint32_t>(length) + kHeaderSize;
    try {
        m_block.assign(total, 0);
    } catch (const std::bad_alloc&) {
        // Block and length are emptied together so that the getters agree; a GUID given with this
        // call has already replaced the old one.
        m_block.clear();
        m_length = 0;
        return E_OUTOFMEMORY;
    }
    std::memcpy(m_block.data() + kSizeOffset, &total, sizeof total);
    std::memcpy(m_block.data() + kGuidOffset, &m_guid, sizeof m_guid);
    std::memcpy(m_block.data() + kHeaderSize, payload, static_cast<std::size_t>(length));
    m_length = length;
    return S_OK;
}

HRESULT CDSLibBaseSettings::GetDataSize(LONG* length)
{
    if (!length)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *length = m_length;
    return S_OK;
}

HRESULT CDSLibBaseSettings::GetData(BYTE** payload)
{
    if (!payload)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *payload = m_block.empty() ? nullptr : m_block.data() + kHeaderSize;
    return S_OK;
}

HRESULT CDSLibBaseSettings::GetGuid(GUID* guid)
{
    if (!guid)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *guid = m_guid;
    return S_OK;
}

HRESULT CDSLibBaseSettings::CheckPointer(const void* p)
{
    return p ? S_OK : E_POINTER;
}

HRESULT CDSLibBaseSettings::ReadFromFilter(DSLibEncoderConfig*)
{
    return E_NOINTERFACE;
}

HRESULT CDSLibBaseSettings::WriteToFilter(const DSLibEncoderConfig*)
{
    return E_NOINTERFACE;
}

CDSLibEncoderSettingsAdapter::CDSLibEncoderSettingsAdapter(const char* name, IGraphBuilder* graph,
                                                           IBaseFilter* encoder)
    : CDSLibBaseSettings(name), m_graph(graph), m_encoder(encoder)
{
}

// With the table 32, 64, 128, the value 64 gives index 1, 65 gives 2, and 200 also gives 2. The
// count must be at least 1, since count - 1 is the fallback index.
std::size_t CDSLibEncoderSettingsAdapter::SmallestNotBelow(const int32_t* table, std::size_t count, int32_t value)
{
    for (std::size_t i = 0; i < count; ++i)
        if (table[i] >= value)
            return i;
    return count - 1;
}

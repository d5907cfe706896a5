/*
 * Keeps a locked list of filters so that they can later be taken out of a graph together or one by
 * one. Adding a filter here doesn't put it into a graph, and Clear empties the list without
 * touching one.
 */
#include "medialib/DSLibFilterSet.h"

#include "medialib/DSLibGraph.h"
#include "platform/dshow/PinList.h"

#include <algorithm>

HRESULT CDSLibFilterSet::Add(IBaseFilter* filter)
{
    if (!filter)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // Duplicates are not checked: a filter added twice has two entries, and Remove drops the
    // first.
    m_filters.emplace_back(filter);
    return S_OK;
}

HRESULT CDSLibFilterSet::Clear()
{
    CAutoLock lock(m_lock);
    m_filters.clear();
    return S_OK;
}

int CDSLibFilterSet::Count()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_filters.size());
}

HRESULT CDSLibFilterSet::IsInputConnected(int index, int inputPin)
{
    CAutoLock lock(m_lock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_filters.size())
        return E_INVALIDARG;
    auto inputs = dshow::PinsOf(m_filters[static_cast<std::size_t>(index)].Get(), PINDIR_INPUT);
    if (inputPin < 0 || static_cast<std::size_t>(inputPin) >= inputs.size())
        return E_FAIL;
    ComPtr<IPin> peer;
    // The result is ConnectedTo's own: S_OK for a connected pin, a failure code for a free one.
    // The peer is fetched only because the call requires somewhere to put it.
    return inputs[static_cast<std::size_t>(inputPin)]->ConnectedTo(peer.Put());
}

// The caller holds the lock and has checked the index and the graph. Later entries move down:
// after dropping index 1, the former index 2 is 1.
void CDSLibFilterSet::Drop(std::size_t index, IFilterGraph* graph)
{
    IBaseFilter* filter = m_filters[index].Get();
    // The entry goes even when the filter isn't taken out of this graph. The erase comes last
    // because the entry may hold the last reference.
    if (DSLibFilterGraphMembership(filter, graph) == 0)
        graph->RemoveFilter(filter);
    m_filters.erase(m_filters.begin() + static_cast<std::ptrdiff_t>(index));
}

HRESULT CDSLibFilterSet::RemoveAllFrom(IFilterGraph* graph)
{
    if (!graph)
        return E_POINTER;
    CAutoLock lock(m_lock);
    for (auto& filter : m_filters)
        graph->RemoveFilter(filter.Get());
    m_filters.clear();
    return S_OK;
}

HRESULT CDSLibFilterSet::Remove(IFilterGraph* graph, IBaseFilter* filter)
{
    if (!graph || !filter)
        return E_POINTER;
    CAutoLock lock(m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const ComPtr<IBaseFilter>& f) { return f.Get() == filter; });
    if (it == m_filters.end())
        return S_FALSE;
    Drop(static_cast<std::size_t>(it - m_filters.begin()), graph);
    return S_OK;
}

HRESULT CDSLibFilterSet::RemoveAt(int index, IFilterGraph* graph)
{
    if (!graph)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_filters.size())
        return E_INVALIDARG;
    Drop(static_cast<std::size_t>(index), graph);
    return S_OK;
}

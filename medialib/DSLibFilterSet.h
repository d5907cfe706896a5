// The filters an object added to a graph, so that exactly those can be
// taken out again. Each entry holds one reference.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/win/Sync.h"

#include <vector>

class CDSLibFilterSet {
public:
    HRESULT Add(IBaseFilter* filter);
    HRESULT Clear();
    int Count();
    // S_OK when the entry's input pin of that index is connected.
    HRESULT IsInputConnected(int index, int inputPin);
    HRESULT RemoveAllFrom(IFilterGraph* graph);
    // S_FALSE when the filter is not in the set.
    HRESULT Remove(IFilterGraph* graph, IBaseFilter* filter);
    HRESULT RemoveAt(int index, IFilterGraph* graph);

private:
    // Takes the entry out of the graph when it is still in it, and drops it.
    void Drop(std::size_t index, IFilterGraph* graph);

    CCriticalSection m_lock;
    std::vector<ComPtr<IBaseFilter>> m_filters;
};

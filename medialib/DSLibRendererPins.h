// Pin helpers the renderer holders share.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowInterfaces.h"

namespace dslib {

// The filter's input pin 0, or null.
ComPtr<IPin> RendererInput(IBaseFilter* renderer);
// The pin connected to the filter's input pin 0, or null.
ComPtr<IPin> RendererUpstream(IBaseFilter* renderer);
// Whether the filter is a member of the graph.
bool InGraph(IBaseFilter* filter, IFilterGraph* graph);

} // namespace dslib

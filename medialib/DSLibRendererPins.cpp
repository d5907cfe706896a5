/*
 * Finds a filter's first input pin and the pin connected to it, and tests graph membership; a null
 * filter, one without inputs or an unconnected input gives an empty pointer, not an error.
 */
#include "medialib/DSLibRendererPins.h"

#include "medialib/DSLibGraph.h"
#include "platform/dshow/PinList.h"

namespace dslib {

ComPtr<IPin> RendererInput(IBaseFilter* renderer)
{
    if (!renderer)
        return {};
    auto inputs = dshow::PinsOf(renderer, PINDIR_INPUT);
    return inputs.empty() ? ComPtr<IPin>() : inputs[0];
}

ComPtr<IPin> RendererUpstream(IBaseFilter* renderer)
{
    ComPtr<IPin> input = RendererInput(renderer);
    ComPtr<IPin> peer;
    if (input)
        input->ConnectedTo(peer.Put());
    return peer;
}

bool InGraph(IBaseFilter* filter, IFilterGraph* graph)
{
    return DSLibFilterGraphMembership(filter, graph) == 0;
}

} // namespace dslib

// The capture graph builder over a filter graph: finds pins of a filter by
// direction and major type, and connects a source's stream to a sink.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/UnknownObject.h"
#include "platform/dshow/DShowInterfaces.h"

class CCaptureGraphBuilder : public CUnknown, public ICaptureGraphBuilder2 {
public:
    explicit CCaptureGraphBuilder(IUnknown* outer = nullptr) : CUnknown(outer) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    HRESULT SetFiltergraph(IGraphBuilder* graph) override;
    HRESULT GetFiltergraph(IGraphBuilder** graph) override;
    HRESULT RenderStream(const GUID* category, const GUID* majorType, IUnknown* source, IBaseFilter* intermediate,
                         IBaseFilter* sink) override;
    HRESULT FindPin(IUnknown* source, PIN_DIRECTION dir, const GUID* category, const GUID* majorType,
                    BOOL unconnected, int index, IPin** pin) override;

private:
    HRESULT ConnectTo(IPin* out, IBaseFilter* sink);
    ComPtr<IGraphBuilder> m_graph;
};

// The null renderer: accepts every media type and drops the samples.
#pragma once

#include "platform/dshow/BaseRenderer.h"

class CNullRenderer : public CBaseRenderer {
public:
    explicit CNullRenderer(IUnknown* outer = nullptr) : CBaseRenderer(CLSID_NullRenderer, outer) {}
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }

    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);
};

// The test renderer of the filter table ("VX Test Renderer", VxTRnd.ax):
// one input pin that takes every media type but byte streams until it is
// restricted to one.
#pragma once

#include "platform/dshow/DShowInterfaces.h"

// {42225D2E-DEAF-4421-9D88-890BB51314CA}
constexpr CLSID CLSID_VxTestRenderer = {0x42225D2E, 0xDEAF, 0x4421, {0x9D, 0x88, 0x89, 0x0B, 0xB5, 0x13, 0x14, 0xCA}};
// {C7C07D69-CAD5-4B6A-A1B9-728E54B4E672}
constexpr IID IID_IVxTestRenderer = {0xC7C07D69, 0xCAD5, 0x4B6A, {0xA1, 0xB9, 0x72, 0x8E, 0x54, 0xB4, 0xE6, 0x72}};

struct IVxTestRenderer : IUnknown {
    // From now on only this major type, subtype and format type (and format
    // block, when the type carries one) are accepted; null accepts all again.
    virtual HRESULT SetAcceptedType(const AM_MEDIA_TYPE* mt) = 0;
};

/*
 * Makes the null renderer, whose behaviour is all in its header.
 */
#include "platform/dshow/NullRenderer.h"

HRESULT CNullRenderer::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CNullRenderer(outer), iid, out);
}

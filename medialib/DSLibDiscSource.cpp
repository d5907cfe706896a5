/*
 * Forwards disc control calls to the source filter and takes the filter chain apart. The control
 * methods go through one helper, which holds the source's lock, asks the filter for its control
 * interface and runs the small function it is given; the filter's own result comes back unchanged.
 */
#include "medialib/DSLibDiscSource.h"

#include "medialib/DSLibGraph.h"

CDSLibDiscSource::CDSLibDiscSource(IUnknown* outer, const char* name, CDSLibGraph* graph)
    : CDSLibBaseFileSource(outer, name, graph)
{
}

CDSLibDiscSource::~CDSLibDiscSource()
{
    // Runs while m_discFilter still holds its reference, which is released only after this body.
    RemoveChain();
}

void CDSLibDiscSource::RemoveChain()
{
    CAutoLock lock(m_lock);
    m_outputPins.ClearPins();
    m_sourcePins.ClearPins();
    // Without a graph the pin lists are still cleared. m_discFilter is not reset here, so control
    // calls still reach that filter afterwards.
    if (m_graph && m_graph->GetFilterGraph())
        m_filterSet.RemoveAllFrom(m_graph->GetFilterGraph());
}

template <class Call>
HRESULT CDSLibDiscSource::WithControls(Call call)
{
    CAutoLock lock(m_lock);
    if (!m_discFilter)
        return E_POINTER;
    // Declared after the lock, so the interface is released before the lock is.
    ComPtr<IDvdPlusControls2> controls;
    HRESULT hr = m_discFilter.As(IID_IDvdPlusControls2, controls);
    return FAILED(hr) ? hr : call(controls.Get());
}

HRESULT CDSLibDiscSource::GetSelectedTitle(LONG* title)
{
    return WithControls([&](IDvdPlusControls2* c) { return c->GetSelectedTitle(title); });
}

HRESULT CDSLibDiscSource::SelectTitle(LONG title)
{
    return WithControls([&](IDvdPlusControls2* c) { return c->SelectTitle(title); });
}

HRESULT CDSLibDiscSource::SelectChapter(LONG title, LONG chapter)
{
    return WithControls([&](IDvdPlusControls2* c) { return c->SelectChapter(title, chapter); });
}

HRESULT CDSLibDiscSource::Control6(intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    // Named in full because c is already the third argument here.
    return WithControls([&](IDvdPlusControls2* controls) { return controls->Control6(a, b, c, d); });
}

HRESULT CDSLibDiscSource::Control7(intptr_t a, intptr_t b)
{
    return WithControls([&](IDvdPlusControls2* c) { return c->Control7(a, b); });
}

HRESULT CDSLibDiscSource::Control8(intptr_t, intptr_t)
{
    // S_FALSE is 1, which SUCCEEDED accepts; only a comparison with S_OK tells it apart.
    return WithControls([](IDvdPlusControls2*) { return S_FALSE; });
}

HRESULT CDSLibDiscSource::Control9(intptr_t a, intptr_t b)
{
    return WithControls([&](IDvdPlusControls2* c) { return c->Control9(a, b); });
}

HRESULT CDSLibDiscSource::Control10(intptr_t a, intptr_t b)
{
    return WithControls([&](IDvdPlusControls2* c) { return c->Control10(a, b); });
}

HRESULT CDSLibDiscSource::Control11(intptr_t a)
{
    return WithControls([&](IDvdPlusControls2* c) { return c->Control11(a); });
}

HRESULT CDSLibDiscSource::Control12(intptr_t a)
{
    return WithControls([&](IDvdPlusControls2* c) { return c->Control12(a); });
}

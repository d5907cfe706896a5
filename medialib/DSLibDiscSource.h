// Base of the library's two disc sources (audio CD and DVD): the source
// filter the chain starts with, and the ten disc control calls passed to
// that filter's IDvdPlusControls2 with the caller's arguments. Each call
// takes the source's lock; without a source filter the answer is E_POINTER,
// when the filter lacks the interface the failure of that request.
#pragma once

#include "medialib/DSLibBaseFileSource.h"
#include "platform/filters/DiscSourceInterfaces.h"

class CDSLibDiscSource : public CDSLibBaseFileSource {
public:
    CDSLibDiscSource(IUnknown* outer, const char* name, CDSLibGraph* graph);
    ~CDSLibDiscSource() override;

    // IDvdPlusControls2 methods 3 to 7 and 9 to 12.
    virtual HRESULT GetSelectedTitle(LONG* title);
    virtual HRESULT SelectTitle(LONG title);
    virtual HRESULT SelectChapter(LONG title, LONG chapter);
    virtual HRESULT Control6(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
    virtual HRESULT Control7(intptr_t a, intptr_t b);
    // Calls nothing: S_FALSE when the filter offers the interface.
    virtual HRESULT Control8(intptr_t a, intptr_t b);
    virtual HRESULT Control9(intptr_t a, intptr_t b);
    virtual HRESULT Control10(intptr_t a, intptr_t b);
    virtual HRESULT Control11(intptr_t a);
    virtual HRESULT Control12(intptr_t a);

    // The source filter, or null before an Open created it.
    IBaseFilter* GetDiscFilter() const { return m_discFilter.Get(); }

protected:
    // Clears both pin lists and takes every filter of the filter set out of the graph.
    void RemoveChain();

    ComPtr<IBaseFilter> m_discFilter;

private:
    template <class Call>
    HRESULT WithControls(Call call);
};

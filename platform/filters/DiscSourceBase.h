// What the CD audio source and the DVD source share: the filter with its
// file-source, information and control interfaces, the answers of the slots
// the library only passes through (E_NOTIMPL), the current file, the
// chapter-name record and the reconnection of a pin after Apply.
#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/filters/DiscSourceInterfaces.h"

class CDiscSourceBase : public CBaseFilter, public IFileSourceFilter, public IDvdPlusInfo, public IDvdPlusControls2 {
public:
    explicit CDiscSourceBase(REFCLSID clsid);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt) override;

    HRESULT Info3(intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info4(intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info5(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info6() override { return E_NOTIMPL; }
    HRESULT GetNumber(LONG* number) override;
    HRESULT Info10(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info13(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info14(intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info18(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info19(intptr_t) override { return E_NOTIMPL; }
    HRESULT Info20(intptr_t, intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info21(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info22(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }

    HRESULT Control6(intptr_t, intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control7(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control8(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control9(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control10(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control11(intptr_t) override { return E_NOTIMPL; }
    HRESULT Control12(intptr_t) override { return E_NOTIMPL; }

protected:
    void SetFileName(const WCHAR* fileName) { m_fileName = fileName; }
    // Fills slot 17's record: the number, the name in A; a negative result
    // (E_FAIL) for an empty name.
    static HRESULT PutChapterName(int number, const std::string& name, LONG* numberOut, char* textA, LONG sizeA,
                                  LONG* flagA, char* textB, LONG sizeB, LONG* flagB);
    // Reconnects the pin to its peer through the filter's graph.
    HRESULT ReconnectInGraph(IPin* pin);

private:
    WideString m_fileName;
};

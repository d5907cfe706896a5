#include "platform/filters/DiscSourceBase.h"

#include "platform/com/ComPtr.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/BasePin.h"

#include <cstring>

CDiscSourceBase::CDiscSourceBase(REFCLSID clsid) : CBaseFilter(clsid) {}

HRESULT CDiscSourceBase::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), out);
    if (out && iid == IID_IDvdPlusInfo)
        return GetInterface(static_cast<IDvdPlusInfo*>(this), out);
    if (out && iid == IID_IDvdPlusControls2)
        return GetInterface(static_cast<IDvdPlusControls2*>(this), out);
    return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

HRESULT CDiscSourceBase::GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *fileName = nullptr;
    if (m_fileName.empty())
        return E_FAIL;
    std::size_t bytes = (m_fileName.size() + 1) * sizeof(WCHAR);
    *fileName = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    if (!*fileName)
        return E_OUTOFMEMORY;
    std::memcpy(*fileName, m_fileName.c_str(), bytes);
    if (mt)
        std::memset(mt, 0, sizeof(*mt));
    return S_OK;
}

HRESULT CDiscSourceBase::GetNumber(LONG* number)
{
    if (!number)
        return E_POINTER;
    *number = 0;
    return S_OK;
}

HRESULT CDiscSourceBase::PutChapterName(int number, const std::string& name, LONG* numberOut, char* textA, LONG sizeA,
                                        LONG* flagA, char* textB, LONG sizeB, LONG* flagB)
{
    if (numberOut)
        *numberOut = number;
    if (flagA)
        *flagA = 0;
    if (flagB)
        *flagB = 0;
    if (textB && sizeB > 0)
        *textB = '\0';
    if (!textA || sizeA <= 0)
        return E_POINTER;
    discsource::CopyText(name, textA, std::size_t(sizeA));
    if (name.empty())
        return E_FAIL;
    if (flagA)
        *flagA = 1;
    return S_OK;
}

HRESULT CDiscSourceBase::ReconnectInGraph(IPin* pin)
{
    FILTER_INFO info{};
    HRESULT hr = QueryFilterInfo(&info);
    if (FAILED(hr) || !info.pGraph)
        return hr;
    hr = info.pGraph->Reconnect(pin);
    info.pGraph->Release();
    return hr;
}

#include "platform/com/SafeArray.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The data of the array the thread destroyed last, kept for its next array
// of the same size: a reader handing out a block a call and its caller
// destroying each then use one buffer, not fresh pages every block.
class SpareData {
public:
    ~SpareData() { std::free(m_data); }

    void* Take(ULONG elements)
    {
        if (!m_data || elements != m_elements)
            return std::calloc(elements, sizeof(short));
        void* data = m_data;
        m_data = nullptr;
        return std::memset(data, 0, std::size_t(elements) * sizeof(short));
    }

    void Keep(void* data, ULONG elements)
    {
        std::free(m_data);
        m_data = data;
        m_elements = elements;
    }

private:
    void* m_data = nullptr;
    ULONG m_elements = 0;
};

thread_local SpareData t_spare;

} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, const SAFEARRAYBOUND* bounds)
{
    if (type != VT_I2 || dimensions != 1 || !bounds)
        return nullptr;
    auto* array = new (std::nothrow) SAFEARRAY{1, 0, sizeof(short), 0, nullptr, {bounds[0]}};
    if (!array)
        return nullptr;
    if (bounds[0].cElements) {
        array->pvData = t_spare.Take(bounds[0].cElements);
        if (!array->pvData) {
            delete array;
            return nullptr;
        }
    }
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    if (array->cLocks)
        return DISP_E_ARRAYISLOCKED;
    if (array->pvData)
        t_spare.Keep(array->pvData, array->rgsabound[0].cElements);
    delete array;
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    if (!array->cLocks)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!data)
        return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(array);
    *data = SUCCEEDED(hr) ? array->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    return SafeArrayUnlock(array);
}

// What an object hands its caller through an out-pointer: a wide text
// allocated with CoTaskMemAlloc, or a safe array of 16-bit samples.
#pragma once

#include "platform/com/SafeArray.h"
#include "platform/com/TaskMemory.h"
#include "platform/win/WideText.h"

#include <algorithm>
#include <cstring>
#include <string>

// A copy of the wide text; the caller frees it with CoTaskMemFree.
inline HRESULT HandOutWideText(const WideString& wide, WCHAR** out)
{
    if (!out)
        return E_POINTER;
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    *out = copy;
    return S_OK;
}

// The UTF-8 text as wide text; the caller frees it with CoTaskMemFree.
inline HRESULT HandOutText(const std::string& text, WCHAR** out)
{
    return HandOutWideText(ToWideText(text), out);
}

// The samples in a new array (empty for none: its upper bound is -1);
// the caller destroys it.
template <class Iterator>
HRESULT HandOutSamples(Iterator begin, Iterator end, SAFEARRAY** out)
{
    if (!out)
        return E_POINTER;
    SAFEARRAYBOUND bound{ULONG(end - begin), 0};
    SAFEARRAY* array = SafeArrayCreate(VT_I2, 1, &bound);
    if (!array)
        return E_OUTOFMEMORY;
    std::copy(begin, end, static_cast<short*>(array->pvData));
    *out = array;
    return S_OK;
}

// The caller's side: the text as UTF-8, freed.
inline std::string TakeHandedText(WCHAR* text)
{
    std::string narrow = ToNarrowText(text);
    CoTaskMemFree(text);
    return narrow;
}

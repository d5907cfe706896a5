// Creates a filter of one of the program's filter modules (built into
// build/app) through the module's own class factory. Modules stay loaded.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "platform/dshow/DShowInterfaces.h"

#include <string>

inline HRESULT CreateModuleFilter(const std::string& file, REFCLSID clsid, IBaseFilter** filter)
{
    HMODULE module = LoadLibraryA((com::ProgramFolder() + "../app/" + file).c_str());
    auto entry = module ? reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, kDllGetClassObject))
                        : nullptr;
    if (!entry)
        return E_FAIL;
    ComPtr<IClassFactory> factory;
    HRESULT hr = entry(clsid, IID_IClassFactory, factory.PutVoid());
    return FAILED(hr) ? hr : factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

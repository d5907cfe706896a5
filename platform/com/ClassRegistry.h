// The process's class registry: which class ids CoCreateInstance can make.
// Classes are registered by code (there is no system registration); a
// class id that nobody registered gives REGDB_E_CLASSNOTREG.
#pragma once

#include "platform/com/Unknown.h"

// Makes one object; outer is the controlling object or null.
using ClassCreateFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

namespace com {
// S_OK when added, S_FALSE when the class id was registered already.
HRESULT RegisterClass(REFCLSID clsid, ClassCreateFunction create);
// S_OK when removed, S_FALSE when it was not registered.
HRESULT UnregisterClass(REFCLSID clsid);
bool IsClassRegistered(REFCLSID clsid);
} // namespace com

// Needs an initialised thread (CO_E_NOTINITIALIZED otherwise). An object
// aggregated under outer can only be asked for IID_IUnknown.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);

// Modules (shared objects) loaded at run time, as LoadLibrary, GetProcAddress
// and FreeLibrary gave them. The entry names of an in-process server module.
#pragma once

#include "platform/com/Unknown.h"

#include <string>

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using FARPROC = void (*)();

// The entries a class-factory module exports (under these C names).
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);
using DllCanUnloadNowFunction = HRESULT (*)();
constexpr const char* kDllGetClassObject = "DllGetClassObject";
constexpr const char* kDllCanUnloadNow = "DllCanUnloadNow";

// Null when the module cannot be loaded. A path without a slash is searched
// for by the system, as a bare file name is; callers that must not search
// pass a full path.
HMODULE LoadLibraryA(const char* path);
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

namespace com {
// The folder of the running program file, ending with "/"; empty on failure.
std::string ProgramFolder();
} // namespace com

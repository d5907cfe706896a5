// Per-thread COM apartment bookkeeping, answering as CoInitializeEx does.
#pragma once

#include "platform/win/WinTypes.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// S_OK for the first initialisation of the thread, S_FALSE for a further
// one in the same model, RPC_E_CHANGED_MODE (nothing counted) for another
// model. Every success is balanced by one CoUninitialize.
HRESULT CoInitializeEx(void* reserved, DWORD model);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

namespace com {
// True while the calling thread is initialised.
bool IsThreadInitialized();
// The model of the calling thread, -1 when it is not initialised.
int ThreadModel();
} // namespace com

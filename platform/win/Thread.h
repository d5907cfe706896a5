// Thread and process identity.
#pragma once

#include "platform/win/WinTypes.h"

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Labels the calling thread for diagnostics (debuggers, ps, trace).
// TRUE when the thread had no name of ours yet and now has this one.
BOOL SetThreadName(const char* name);
// The name set by SetThreadName on this thread, or empty.
const char* GetThreadName();

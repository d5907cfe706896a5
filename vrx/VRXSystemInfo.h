// Questions about the running program and system. Naming a thread is
// SetThreadName of platform/win/Thread.h.
#pragma once

#include "platform/win/Thread.h"
#include "platform/win/WinTypes.h"

#include <string>

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Full path of the program file (/proc/self/exe, links resolved); empty
// when it cannot be found.
std::string GetOwnImagePath();
// FALSE: this is no Windows XP.
BOOL IsWindowsXP();
// FALSE: the program always runs on the local display's session.
BOOL IsRemoteSession();
// Empty: named objects live in the user's private runtime folder, which
// needs no session prefix.
std::string GetGlobalNamePrefix();
// VER_PLATFORM_WIN32_NT: the platform whose behaviour the framework follows.
DWORD GetPlatformId();

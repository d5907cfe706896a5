// The system's message text for an HRESULT, as FormatMessage gave it.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

// The text for the code, empty when the system has none.
std::string GetSystemErrorText(HRESULT hr);

// Lets a library add the texts of its own codes.
void RegisterErrorText(HRESULT hr, const char* text);

// An errno value as an HRESULT (facility 7 with the matching Windows error).
HRESULT HResultFromErrno(int error);

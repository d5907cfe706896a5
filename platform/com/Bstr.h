// Automation strings: wide text with its byte length stored just before
// the characters and a terminating zero after them. Whoever receives one
// from a getter frees it with SysFreeString.
#pragma once

#include "platform/win/WinTypes.h"

using BSTR = WCHAR*;

// Null for a null text or when memory runs out.
BSTR SysAllocString(const WCHAR* text);
// `length` characters of the text (null: left zero).
BSTR SysAllocStringLen(const WCHAR* text, UINT length);
void SysFreeString(BSTR text);
// In characters; 0 for null.
UINT SysStringLen(BSTR text);

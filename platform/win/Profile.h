// The application profile: settings of the program under
// HKEY_CURRENT_USER\Software\<company>\<product>, by section and entry.
// A section names a key under the profile root; the empty section is the
// root itself. Before SetProfileRoot every read gives the default and
// every write fails.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

// FALSE (root unchanged) when either text is empty.
BOOL SetProfileRoot(const std::string& company, const std::string& product);
// "Software\<company>\<product>", empty before SetProfileRoot.
std::string GetProfileRoot();

// The DWORD value, or the default when it is missing or of another type.
UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
BOOL WriteProfileInt(const char* section, const char* entry, int value);

// The string value (REG_SZ or REG_EXPAND_SZ, as stored), or the default.
std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
// A null entry removes the whole section (when it has no sub-keys); a null
// value removes the entry.
BOOL WriteProfileString(const char* section, const char* entry, const char* value);

// The binary value in a new[] buffer the caller delete[]s; FALSE with
// *ppData null and *pBytes 0 when it is missing or not binary.
BOOL GetProfileBinary(const char* section, const char* entry, BYTE** ppData, UINT* pBytes);
BOOL WriteProfileBinary(const char* section, const char* entry, const BYTE* pData, UINT nBytes);

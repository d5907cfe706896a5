// Single registry values outside the application profile: under the
// program's base key "SOFTWARE\<company>\<profile>\" in the machine-wide or
// the per-user tree, or under any key of any root. Read failures are traced
// at category 0x80000000; write failures are not traced.
#pragma once

#include "platform/win/Registry.h"
#include "platform/win/WinTypes.h"

#include <string>

class CVRXRegistry {
public:
    CVRXRegistry() = delete;

    // The first call fixes the base key; later calls do nothing. Also routes
    // the registry store's reports of damaged files to the trace log.
    static HRESULT Init(const char* companyKey, const char* profileName);

    // Writes "init" = 1 under the machine-wide base key + "init". The
    // application passes its m_bMachineAccess and m_bPerUserData: on success
    // machineAccess becomes TRUE; on failure it becomes FALSE and perUserData
    // TRUE. perUserData is never cleared here.
    static HRESULT TestMachineAccess(BOOL& machineAccess, BOOL& perUserData);

    // Below the base key; E_FAIL before Init.
    static HRESULT SetMachineEntry(const char* subKey, const char* valueName, DWORD value);
    static HRESULT SetUserEntry(const char* subKey, const char* valueName, const char* text);
    static HRESULT SetUserEntry(const char* subKey, const char* valueName, DWORD value);
    static HRESULT GetMachineEntry(const char* subKey, const char* valueName, std::string* text);
    static HRESULT GetMachineEntry(const char* subKey, const char* valueName, DWORD* value);
    static HRESULT GetUserEntry(const char* subKey, const char* valueName, std::string* text);
    static HRESULT GetUserEntry(const char* subKey, const char* valueName, DWORD* value);

    // Any key of any root; usable before Init. A null value name writes the
    // key's default value; an empty one reads it.
    static HRESULT SetEntry(HKEY root, const char* keyPath, const char* valueName, const char* text);
    static HRESULT SetEntry(HKEY root, const char* keyPath, const char* valueName, DWORD value);
    static HRESULT GetEntry(HKEY root, const char* keyPath, const char* valueName, std::string* text);
    static HRESULT GetEntry(HKEY root, const char* keyPath, const char* valueName, DWORD* value);

    static std::string GetRootKeyName(HKEY root);

private:
    static HRESULT WriteValue(HKEY root, const char* keyPath, const char* valueName, DWORD type, const BYTE* data,
                              DWORD size);
    // Reads a value of one of two types into data: all of it when data
    // comes empty, else as many bytes as data holds.
    static HRESULT ReadValue(HKEY root, const char* keyPath, const char* valueName, DWORD type1, DWORD type2,
                             std::string& data);
};

/*
 * Reads and writes single registry values through two layers. The machine and user functions hand
 * a SetEntry or GetEntry overload to UnderBase, which puts the base key in front of subKey. The
 * entry functions check their arguments and pass raw bytes to WriteValue or ReadValue. The base
 * key is one state shared by the whole process, so Init has to run before the machine and user
 * functions, while the entry functions do without it.
 */
#include "vrx/VRXRegistry.h"

#include "platform/win/RegistryStore.h"
#include "vrx/VRXTrace.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kRegistryCategory = 0x80000000;

struct BaseKey {
    std::string text = "SOFTWARE\\";
    bool initialised = false;
};

BaseKey& Base()
{
    static BaseKey base;
    return base;
}

void TraceStoreReport(RegistryReport, const char* text)
{
    theTrace.Trace(0xFFFFFFFF, "%s\n", text);
}

void TraceReadFailure(HKEY root, const char* keyPath, const char* valueName, const char* call, LONG error)
{
    theTrace.Trace(kRegistryCategory, "###CVRXRegistry::GetEntry(%s, %s, %s) %s => %lu\n",
                   CVRXRegistry::GetRootKeyName(root).c_str(), keyPath, valueName, call,
                   static_cast<unsigned long>(error));
}

// Runs a root-independent operation on the base key + subKey; E_FAIL
// before Init.
template <typename T>
HRESULT UnderBase(HRESULT (*operation)(HKEY, const char*, const char*, T), HKEY root, const char* subKey,
                  const char* valueName, T argument)
{
    const BaseKey& base = Base();
    if (!base.initialised)
        return E_FAIL;
    // A null subKey means the base key itself. With the base "SOFTWARE\C\P\" and the subKey "init"
    // the key is "SOFTWARE\C\P\init".
    std::string key = base.text + (subKey ? subKey : "");
    return operation(root, key.c_str(), valueName, argument);
}

} // namespace

HRESULT CVRXRegistry::Init(const char* companyKey, const char* profileName)
{
    BaseKey& base = Base();
    if (base.initialised)
        return S_OK;
    // The closing backslash lets UnderBase append subKey directly. A null name counts as empty but
    // keeps its backslash.
    base.text += std::string(companyKey ? companyKey : "") + '\\' + (profileName ? profileName : "") + '\\';
    base.initialised = true;
    SetRegistryReporter(TraceStoreReport);
    return S_OK;
}

// Tests by a real write and returns S_OK whatever the outcome; the answer is in the arguments.
// Before Init the write fails, so this would report no machine access.
HRESULT CVRXRegistry::TestMachineAccess(BOOL& machineAccess, BOOL& perUserData)
{
    if (SUCCEEDED(SetMachineEntry("init", "init", 1))) {
        machineAccess = TRUE;
    } else {
        machineAccess = FALSE;
        perUserData = TRUE;
    }
    return S_OK;
}

HRESULT CVRXRegistry::SetMachineEntry(const char* subKey, const char* valueName, DWORD value)
{
    // The type of the last argument selects the SetEntry overload: DWORD here, text in the string
    // version.
    return UnderBase(&SetEntry, HKEY_LOCAL_MACHINE, subKey, valueName, value);
}

HRESULT CVRXRegistry::SetUserEntry(const char* subKey, const char* valueName, const char* text)
{
    return UnderBase(&SetEntry, HKEY_CURRENT_USER, subKey, valueName, text);
}

HRESULT CVRXRegistry::SetUserEntry(const char* subKey, const char* valueName, DWORD value)
{
    return UnderBase(&SetEntry, HKEY_CURRENT_USER, subKey, valueName, value);
}

HRESULT CVRXRegistry::GetMachineEntry(const char* subKey, const char* valueName, std::string* text)
{
    return UnderBase(&GetEntry, HKEY_LOCAL_MACHINE, subKey, valueName, text);
}

HRESULT CVRXRegistry::GetMachineEntry(const char* subKey, const char* valueName, DWORD* value)
{
    return UnderBase(&GetEntry, HKEY_LOCAL_MACHINE, subKey, valueName, value);
}

HRESULT CVRXRegistry::GetUserEntry(const char* subKey, const char* valueName, std::string* text)
{
    return UnderBase(&GetEntry, HKEY_CURRENT_USER, subKey, valueName, text);
}

HRESULT CVRXRegistry::GetUserEntry(const char* subKey, const char* valueName, DWORD* value)
{
    return UnderBase(&GetEntry, HKEY_CURRENT_USER, subKey, valueName, value);
}

HRESULT CVRXRegistry::WriteValue(HKEY root, const char* keyPath, const char* valueName, DWORD type,
                                 const BYTE* data, DWORD size)
{
    HKEY key = nullptr;
    // Creates the key when it is missing and opens it otherwise, so callers need not prepare the
    // path.
    if (RegCreateKeyEx(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return E_FAIL;
    LONG result = RegSetValueEx(key, valueName, 0, type, data, size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT CVRXRegistry::SetEntry(HKEY root, const char* keyPath, const char* valueName, const char* text)
{
    if (!keyPath || !text)
        return E_INVALIDARG;
    // The + 1 stores the terminating NUL, which REG_SZ data is expected to include.
    return WriteValue(root, keyPath, valueName, REG_SZ, reinterpret_cast<const BYTE*>(text),
                      static_cast<DWORD>(std::strlen(text) + 1));
}

HRESULT CVRXRegistry::SetEntry(HKEY root, const char* keyPath, const char* valueName, DWORD value)
{
    if (!keyPath)
        return E_INVALIDARG;
    return WriteValue(root, keyPath, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

HRESULT CVRXRegistry::ReadValue(HKEY root, const char* keyPath, const char* valueName, DWORD type1, DWORD type2,
                                std::string& data)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyEx(root, keyPath, 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS) {
        TraceReadFailure(root, keyPath, valueName, "RegOpenKeyEx", result);
        return E_FAIL;
    }
    DWORD type = REG_NONE;
    DWORD size = 0;
    // A missing value or one of another type ends here, with data still as the caller passed it.
    if (RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != type1 && type != type2)) {
        RegCloseKey(key);
        return E_FAIL;
    }
    // A caller that brings a filled buffer sets the limit: with 4 bytes from the DWORD reader, a
    // longer stored value makes the query fail instead of overrunning.
    if (!data.empty())
        size = static_cast<DWORD>(data.size());
    data.assign(size, '\0');
    result = RegQueryValueEx(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        TraceReadFailure(root, keyPath, valueName, "RegQueryValueEx", result);
        return E_FAIL;
    }
    // The query has put the number of bytes it delivered into size, so a shorter value shrinks
    // data.
    data.resize(size);
    return S_OK;
}

HRESULT CVRXRegistry::GetEntry(HKEY root, const char* keyPath, const char* valueName, std::string* text)
{
    if (!keyPath || !valueName || !text)
        return E_INVALIDARG;
    std::string data;
    HRESULT hr = ReadValue(root, keyPath, valueName, REG_SZ, REG_EXPAND_SZ, data);
    // Stored text normally ends in a NUL: the 4 bytes of "abc" become 3 characters. Without one,
    // find gives npos and all is kept. REG_EXPAND_SZ text is returned with its variables
    // unexpanded.
    if (SUCCEEDED(hr))
        *text = data.substr(0, data.find('\0'));
    return hr;
}

HRESULT CVRXRegistry::GetEntry(HKEY root, const char* keyPath, const char* valueName, DWORD* value)
{
    if (!keyPath || !valueName || !value)
        return E_INVALIDARG;
    // Four bytes tell ReadValue the most it may read. On failure *value is not touched, so it can
    // hold a default beforehand.
    std::string data(sizeof(DWORD), '\0');
    HRESULT hr = ReadValue(root, keyPath, valueName, REG_DWORD, REG_DWORD, data);
    if (SUCCEEDED(hr))
        std::memcpy(value, data.data(), data.size());
    return hr;
}

std::string CVRXRegistry::GetRootKeyName(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    char buf[48];
    std::snprintf(buf, sizeof(buf), "HKEY: %p", static_cast<void*>(root));
    return buf;
}

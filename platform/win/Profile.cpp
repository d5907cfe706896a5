/*
 * Maps settings given by section and entry to registry values below one root kept for the process.
 * Reads go through ReadValue and value writes through WriteValue; each builds the key path, opens
 * the key for that one call and closes it again. An empty path means that no root is set and ends
 * the call before the registry is touched. The root is the only shared state and is guarded by its
 * mutex.
 */
#include "platform/win/Profile.h"

#include "platform/win/Registry.h"

#include <mutex>
#include <vector>

namespace {

std::mutex g_mutex;
std::string g_root;

std::string SectionPath(const char* section)
{
    // Works on a copy, so the mutex is not held during registry calls.
    std::string root = GetProfileRoot();
    if (root.empty() || !section || !*section)
        return root;
    return root + '\\' + section;
}

// Reads a value of one of the accepted types; false when there is none.
bool ReadValue(const char* section, const char* entry, DWORD type1, DWORD type2, std::vector<BYTE>& data)
{
    std::string path = SectionPath(section);
    HKEY key = nullptr;
    if (path.empty() || !entry || RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The first query passes no buffer and learns only type and size; the second one fetches the
    // data.
    bool ok = RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == type1 || type == type2);
    if (ok) {
        data.resize(size);
        ok = RegQueryValueEx(key, entry, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
        // The value may have shrunk between the two queries, so the buffer is cut to what was
        // delivered.
        data.resize(size);
    }
    RegCloseKey(key);
    return ok;
}

BOOL WriteValue(const char* section, const char* entry, DWORD type, const BYTE* data, DWORD size)
{
    std::string path = SectionPath(section);
    HKEY key = nullptr;
    if (path.empty() || !entry ||
        RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                       &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    LONG result = RegSetValueEx(key, entry, 0, type, data, size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

BOOL DeleteEntry(const char* section, const char* entry)
{
    // Opens the key instead of creating it, so removing an entry does not leave a new empty
    // section behind.
    std::string path = SectionPath(section);
    HKEY key = nullptr;
    if (path.empty() || RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return FALSE;
    LONG result = RegDeleteValue(key, entry);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

} // namespace

BOOL SetProfileRoot(const std::string& company, const std::string& product)
{
    if (company.empty() || product.empty())
        return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_root = "Software\\" + company + '\\' + product;
    return TRUE;
}

std::string GetProfileRoot()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_root;
}

UINT GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    std::vector<BYTE> data;
    // A negative default comes back as its unsigned pattern, -1 as 0xFFFFFFFF; casting to int
    // restores it.
    if (!ReadValue(section, entry, REG_DWORD, REG_DWORD, data) || data.size() != 4)
        return static_cast<UINT>(defaultValue);
    return BytesToDword(data);
}

BOOL WriteProfileInt(const char* section, const char* entry, int value)
{
    std::vector<BYTE> data = DwordToBytes(static_cast<DWORD>(value));
    return WriteValue(section, entry, REG_DWORD, data.data(), 4);
}

std::string GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    std::vector<BYTE> data;
    if (!ReadValue(section, entry, REG_SZ, REG_EXPAND_SZ, data))
        return defaultValue ? defaultValue : "";
    std::string text(data.begin(), data.end());
    // Drops the stored terminator and what follows it; data without a zero is kept whole.
    return text.substr(0, text.find('\0'));
}

BOOL WriteProfileString(const char* section, const char* entry, const char* value)
{
    // An empty section would name the profile root itself, so it is refused here rather than
    // deleted.
    if (!entry)
        return section && *section && !GetProfileRoot().empty() &&
               RegDeleteKey(HKEY_CURRENT_USER, SectionPath(section).c_str()) == ERROR_SUCCESS;
    if (!value)
        return DeleteEntry(section, entry);
    // The size counts the terminating zero, which is stored with the text.
    std::string text(value);
    return WriteValue(section, entry, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>(text.size() + 1));
}

BOOL GetProfileBinary(const char* section, const char* entry, BYTE** ppData, UINT* pBytes)
{
    if (!ppData || !pBytes)
        return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    std::vector<BYTE> data;
    if (!ReadValue(section, entry, REG_BINARY, REG_BINARY, data))
        return FALSE;
    *ppData = new BYTE[data.size()];
    // A value of no bytes still succeeds with a non-null buffer, which the caller must delete[]
    // too.
    std::copy(data.begin(), data.end(), *ppData);
    *pBytes = static_cast<UINT>(data.size());
    return TRUE;
}

BOOL WriteProfileBinary(const char* section, const char* entry, const BYTE* pData, UINT nBytes)
{
    return WriteValue(section, entry, REG_BINARY, pData, nBytes);
}

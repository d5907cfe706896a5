/*
 * Turns handle-based registry calls into operations on a RegistryStore and a key path. A call
 * first resolves its handle into a KeyRef copy, checks the access mask where a right is needed,
 * runs the store operation and copies the results into the caller's buffers. Open handles sit in
 * one process-wide set under one mutex, which is not held during store calls. RegCloseKey takes a
 * handle out of that set and wakes the waits, which then notice that their handle is gone.
 */
#include "platform/win/Registry.h"

#include "platform/win/RegistryChangeWaiter.h"
#include "platform/win/RegistryStore.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

struct HKEY__ {
    std::shared_ptr<RegistryStore> store;
    std::string path; // relative to the store's root
    REGSAM access;
    unsigned long long serial; // tells a handle from a later one at the same address
};

namespace {

// A copy of what a handle holds, so an operation can finish on its own reference to the store even
// when another thread closes the handle meanwhile.
struct KeyRef {
    std::shared_ptr<RegistryStore> store;
    std::string path;
    REGSAM access = 0;
    bool predefined = false;
    unsigned long long serial = 0;
};

std::mutex& HandleMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by HandleMutex. Membership is tested by pointer value alone, so a stale handle is
// refused without being dereferenced.
std::set<HKEY>& LiveHandles()
{
    static std::set<HKEY> handles;
    return handles;
}

// The store and path a handle stands for; false for an unknown handle.
bool Resolve(HKEY hKey, KeyRef& ref)
{
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT) {
        ref.store = hKey == HKEY_CURRENT_USER ? RegistryStore::User() : RegistryStore::Machine();
        ref.path = hKey == HKEY_CLASSES_ROOT ? "SOFTWARE\\Classes" : "";
        ref.access = KEY_ALL_ACCESS;
        ref.predefined = true;
        return true;
    }
    // The lock must span the copying too: RegCloseKey takes the handle out under this lock before
    // deleting it, so a handle found here stays alive until the copy is done.
    std::lock_guard<std::mutex> lock(HandleMutex());
    if (!LiveHandles().count(hKey))
        return false;
    ref.store = hKey->store;
    ref.path = hKey->path;
    ref.access = hKey->access;
    ref.serial = hKey->serial;
    return true;
}

// "SOFTWARE" and "App" give "SOFTWARE\App"; an empty path gives just "App", without a leading
// backslash.
std::string Join(const std::string& path, const char* subKey)
{
    if (!subKey || !*subKey)
        return path;
    return path.empty() ? std::string(subKey) : path + '\\' + subKey;
}

// Resolves a handle for an operation that needs the given access.
LONG Use(HKEY hKey, REGSAM needed, KeyRef& ref)
{
    if (!Resolve(hKey, ref))
        return ERROR_INVALID_HANDLE;
    // Every needed bit must be present: a handle opened with KEY_READ (0x20019) lacks
    // KEY_SET_VALUE (0x0002), so a write through it is denied.
    return (ref.access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// A predefined root's key may be missing from its tree (classes root):
// then it is reported as an absent key, not a deleted one.
LONG KeyResult(const KeyRef& ref, LONG result)
{
    return ref.predefined && result == ERROR_KEY_DELETED ? ERROR_FILE_NOT_FOUND : result;
}

HKEY NewHandle(const KeyRef& parent, std::string path, REGSAM access)
{
    static unsigned long long s_serial = 0;
    std::lock_guard<std::mutex> lock(HandleMutex());
    HKEY key = new HKEY__{parent.store, std::move(path), access, ++s_serial};
    LiveHandles().insert(key);
    return key;
}

// Compares with the serial that Resolve copied, under the lock so that hKey cannot be deleted
// between the lookup and the read.
bool StillOpen(HKEY hKey, const KeyRef& ref)
{
    if (ref.predefined)
        return true;
    std::lock_guard<std::mutex> lock(HandleMutex());
    return LiveHandles().count(hKey) && hKey->serial == ref.serial;
}

// Hands a value to the caller the Win32 way: type and size always, the
// data when a buffer of room enough is given.
LONG CopyOut(const RegValue& value, DWORD* lpType, BYTE* lpData, DWORD* lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    if (lpType)
        *lpType = value.type;
    if (!lpcbData)
        return ERROR_SUCCESS;
    // The room is saved first because *lpcbData is overwritten with the full size even on failure:
    // a 4-byte value with room for 2 leaves 4 there and gives ERROR_MORE_DATA.
    DWORD room = *lpcbData;
    *lpcbData = static_cast<DWORD>(value.data.size());
    if (!lpData)
        return ERROR_SUCCESS;
    if (room < value.data.size())
        return ERROR_MORE_DATA;
    std::copy(value.data.begin(), value.data.end(), lpData);
    return ERROR_SUCCESS;
}

LONG CopyName(const std::string& name, char* buffer, DWORD* lpcch)
{
    if (!buffer || !lpcch)
        return ERROR_INVALID_PARAMETER;
    // The terminating zero needs room as well: a 5-character name fits from 6 up. When it does not
    // fit, *lpcch keeps the caller's number.
    if (*lpcch <= name.size())
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *lpcch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

} // namespace

LSTATUS RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
    KeyRef ref;
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    // Opening asks for no right on the parent handle; samDesired is recorded in the new handle as
    // given.
    if (!Resolve(hKey, ref))
        return ERROR_INVALID_HANDLE;
    std::string path = Join(ref.path, lpSubKey);
    LONG result = KeyResult(ref, ref.store->OpenKey(path));
    if (result == ERROR_SUCCESS)
        *phkResult = NewHandle(ref, std::move(path), samDesired);
    return result;
}

LSTATUS RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD, char*, DWORD, REGSAM samDesired, void*,
                       PHKEY phkResult, DWORD* lpdwDisposition)
{
    KeyRef ref;
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    LONG result = Use(hKey, KEY_CREATE_SUB_KEY, ref);
    if (result != ERROR_SUCCESS)
        return result;
    std::string path = Join(ref.path, lpSubKey);
    bool created = false;
    result = ref.store->CreateKey(path, &created);
    if (result != ERROR_SUCCESS)
        return result;
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = NewHandle(ref, std::move(path), samDesired);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey)
{
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> lock(HandleMutex());
        // Of two threads closing the same handle only one erases it, so the delete below runs
        // once.
        if (!LiveHandles().erase(hKey))
            return ERROR_INVALID_HANDLE;
    }
    delete hKey;
    RegistryChangeWaiter::WakeAll(); // a wait on the handle ends
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD*, DWORD* lpType, BYTE* lpData, DWORD* lpcbData)
{
    KeyRef ref;
    LONG result = Use(hKey, KEY_QUERY_VALUE, ref);
    if (result != ERROR_SUCCESS)
        return result;
    RegValue value;
    result = KeyResult(ref, ref.store->QueryValue(ref.path, lpValueName ? lpValueName : "", value));
    return result == ERROR_SUCCESS ? CopyOut(value, lpType, lpData, lpcbData) : result;
}

LSTATUS RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    KeyRef ref;
    LONG result = Use(hKey, KEY_SET_VALUE, ref);
    if (result != ERROR_SUCCESS)
        return result;
    if (!lpData && cbData != 0)
        return ERROR_INVALID_PARAMETER;
    // A null lpData gets here only with cbData 0, which makes an empty value.
    RegValue value{lpValueName ? lpValueName : "", dwType, std::vector<BYTE>(lpData, lpData + cbData)};
    return KeyResult(ref, ref.store->SetValue(ref.path, std::move(value)));
}

LSTATUS RegDeleteValue(HKEY hKey, const char* lpValueName)
{
    KeyRef ref;
    LONG result = Use(hKey, KEY_SET_VALUE, ref);
    if (result != ERROR_SUCCESS)
        return result;
    return KeyResult(ref, ref.store->DeleteValue(ref.path, lpValueName ? lpValueName : ""));
}

LSTATUS RegDeleteKey(HKEY hKey, const char* lpSubKey)
{
    KeyRef ref;
    if (!Resolve(hKey, ref))
        return ERROR_INVALID_HANDLE;
    // An empty name would make Join return hKey's own key, so it is refused before the delete.
    if (!lpSubKey || !*lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return ref.store->DeleteKey(Join(ref.path, lpSubKey));
}

LSTATUS RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD*, char*, DWORD*, void*)
{
    KeyRef ref;
    LONG result = Use(hKey, KEY_ENUMERATE_SUB_KEYS, ref);
    if (result != ERROR_SUCCESS)
        return result;
    std::string name;
    result = KeyResult(ref, ref.store->EnumKey(ref.path, dwIndex, name));
    return result == ERROR_SUCCESS ? CopyName(name, lpName, lpcchName) : result;
}

LSTATUS RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName, DWORD*, DWORD* lpType,
                     BYTE* lpData, DWORD* lpcbData)
{
    KeyRef ref;
    LONG result = Use(hKey, KEY_QUERY_VALUE, ref);
    if (result != ERROR_SUCCESS)
        return result;
    RegValue value;
    result = KeyResult(ref, ref.store->EnumValue(ref.path, dwIndex, value));
    // The name goes first: if it does not fit, the type and data outputs stay untouched. If the
    // data then does not fit, the name's count has already been rewritten, so a retry must set
    // both counts again.
    if (result == ERROR_SUCCESS)
        result = CopyName(value.name, lpValueName, lpcchValueName);
    return result == ERROR_SUCCESS ? CopyOut(value, lpType, lpData, lpcbData) : result;
}

LSTATUS RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, void* hEvent,
                                BOOL fAsynchronous)
{
    if (hEvent || fAsynchronous)
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    LONG result = Use(hKey, KEY_NOTIFY, ref);
    if (result != ERROR_SUCCESS)
        return result;
    bool names = (dwNotifyFilter & REG_NOTIFY_CHANGE_NAME) != 0;
    bool values = (dwNotifyFilter & REG_NOTIFY_CHANGE_LAST_SET) != 0;
    // Created before the first description, so a change made while the key is being described
    // still ends the first Wait.
    RegistryChangeWaiter waiter(ref.store->FilePath());
    // A close between Use and the waiter's start woke no one.
    if (!StillOpen(hKey, ref))
        return ERROR_INVALID_HANDLE;
    std::string before, now;
    result = KeyResult(ref, ref.store->DescribeKey(ref.path, bWatchSubtree, names, values, before));
    // A wake-up only says that something may have happened: another key in the same file may have
    // changed, or the wait timed out. The key is therefore described anew and compared with the
    // first description. A change undone before the next look goes unreported.
    while (result == ERROR_SUCCESS) {
        waiter.Wait();
        if (!StillOpen(hKey, ref))
            return ERROR_INVALID_HANDLE;
        result = KeyResult(ref, ref.store->DescribeKey(ref.path, bWatchSubtree, names, values, now));
        if (result == ERROR_SUCCESS && now != before)
            return ERROR_SUCCESS;
    }
    return result;
}

// The Win32 registry functions over the registry store (RegistryStore.h).
// HKEY_CURRENT_USER is the per-user tree, HKEY_LOCAL_MACHINE the
// machine-wide tree and HKEY_CLASSES_ROOT its key SOFTWARE\Classes. Results
// are Win32 error codes; the machine-wide tree answers ERROR_ACCESS_DENIED
// to writes when its folder may not be written.
#pragma once

#include "platform/win/RegistryTree.h"
#include "platform/win/WinErrors.h"

#include <cstdint>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000000)));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000001)));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000002)));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NOTIFY_CHANGE_NAME = 0x1;
constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 0x2;
constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 0x4;
constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 0x8;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// ERROR_FILE_NOT_FOUND when the key does not exist. An empty or null
// sub-key opens another handle to hKey's own key.
LSTATUS RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Opens the key, making it and the keys above it when missing; the class
// and security attributes are not kept (pass null).
LSTATUS RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD Reserved, char* lpClass, DWORD dwOptions,
                       REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult, DWORD* lpdwDisposition);
LSTATUS RegCloseKey(HKEY hKey);

// With lpData null only the type and the size are returned; a buffer that
// is too small gives ERROR_MORE_DATA with the needed size in *lpcbData.
LSTATUS RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                        DWORD* lpcbData);
LSTATUS RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                      DWORD cbData);
LSTATUS RegDeleteValue(HKEY hKey, const char* lpValueName);
// The key must have no sub-keys (ERROR_ACCESS_DENIED otherwise).
LSTATUS RegDeleteKey(HKEY hKey, const char* lpSubKey);

// Sub-keys in name order. *lpcchName: room in characters with the
// terminating zero on entry, length without it on return. The class and
// the last write time are not kept (pass null).
LSTATUS RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved, char* lpClass,
                     DWORD* lpcchClass, void* lpftLastWriteTime);
// Values in the order they were first written.
LSTATUS RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                     DWORD* lpType, BYTE* lpData, DWORD* lpcbData);

// Waits until the key changes: its values (REG_NOTIFY_CHANGE_LAST_SET) or
// the names of its sub-keys (REG_NOTIFY_CHANGE_NAME), in the whole subtree
// when bWatchSubtree is set; changes by other processes count. Only the
// synchronous form exists (hEvent null, fAsynchronous FALSE). Closing the
// handle on another thread ends the wait with ERROR_INVALID_HANDLE;
// deleting the key ends it with ERROR_KEY_DELETED.
LSTATUS RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, void* hEvent,
                                BOOL fAsynchronous);

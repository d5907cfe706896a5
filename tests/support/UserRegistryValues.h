// Writes and reads per-user registry values the way a test sets up or
// checks what the program stored.
#pragma once

#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using RegistryStrings = std::map<std::string, std::string>;

inline void WriteUserStrings(const std::string& key, const RegistryStrings& values)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, value] : values)
        RegSetValueEx(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
}

// A string as it stands, a DWORD as its decimal text; nothing if missing.
inline std::optional<std::string> ReadUserValue(const std::string& key, const char* name)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return std::nullopt;
    char buffer[1024];
    DWORD type = 0, size = sizeof buffer;
    LSTATUS s = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(h);
    if (s != ERROR_SUCCESS)
        return std::nullopt;
    if (type == REG_DWORD)
        return std::to_string(*reinterpret_cast<DWORD*>(buffer));
    return std::string(buffer);
}

// The in-memory form of one registry tree: keys with sub-keys and typed
// values. Key and value names compare without regard to ASCII case and keep
// the case they were created with.
#pragma once

#include "platform/win/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// The deepest a key may lie below its root (the Win32 registry's own limit).
constexpr size_t kMaxRegKeyDepth = 512;

struct RegValue {
    std::string name; // empty: the key's default value
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// REG_DWORD data: four bytes, least significant first.
std::vector<BYTE> DwordToBytes(DWORD value);
DWORD BytesToDword(const std::vector<BYTE>& data); // data of 4 bytes

bool RegNameEquals(std::string_view a, std::string_view b);

struct RegNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

class RegistryKey {
public:
    explicit RegistryKey(std::string name = {}) : m_name(std::move(name)) {}
    // Frees the sub-keys without recursion, however deep they go.
    ~RegistryKey();
    RegistryKey(RegistryKey&&) = default;
    RegistryKey& operator=(RegistryKey&&) = default;

    const std::string& Name() const { return m_name; }

    RegistryKey* FindSubKey(std::string_view name);
    const RegistryKey* FindSubKey(std::string_view name) const;
    // The sub-key of that name, made when missing; created tells which.
    RegistryKey& AddSubKey(std::string_view name, bool* created = nullptr);
    void RemoveSubKey(std::string_view name);
    bool HasSubKeys() const { return !m_subKeys.empty(); }
    // Sub-keys in name order.
    std::vector<const RegistryKey*> SubKeys() const;

    const RegValue* FindValue(std::string_view name) const;
    // Replaces a value of the same name (keeping its place and spelling).
    void SetValue(RegValue value);
    bool RemoveValue(std::string_view name);
    // Values in the order they were first written.
    const std::vector<RegValue>& Values() const { return m_values; }

    // The key at a relative path of names; null when a part is missing.
    RegistryKey* Find(const std::vector<std::string>& path);

private:
    std::string m_name;
    std::vector<RegValue> m_values;
    std::map<std::string, std::unique_ptr<RegistryKey>, RegNameLess> m_subKeys;
};

// Value names may hold any character but control characters.
bool IsValidRegValueName(std::string_view name);

// Splits "A\B\C" into its names. One trailing backslash is allowed; an
// empty text gives no names. FALSE for an empty name inside the path or a
// name with control characters.
bool SplitRegPath(std::string_view path, std::vector<std::string>& names);

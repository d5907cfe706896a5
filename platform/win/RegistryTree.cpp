/*
 * Holds a registry tree in memory and keeps the rules for its names. Each key owns its sub-keys in
 * a map ordered by RegNameLess and its values in a vector scanned with RegNameEquals; both compare
 * through FoldCase, so they agree on which names are the same. SplitRegPath turns a path into
 * names, which Find follows down one level at a time. Nothing here takes a lock, so callers must
 * keep threads apart.
 */
#include "platform/win/RegistryTree.h"

#include <algorithm>

namespace {

// Only a to z change; the bytes of a UTF-8 letter pass as they are, so "é" and "É" are different
// names.
char FoldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool HasControlCharacter(std::string_view text)
{
    // Without the cast a signed char of 0x80 or above is negative, counts as below 0x20 and would
    // bar UTF-8 names.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

} // namespace

std::vector<BYTE> DwordToBytes(DWORD value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

DWORD BytesToDword(const std::vector<BYTE>& data)
{
    // The top byte is widened first: promoted to a signed int, 0x80 shifted by 24 would reach the
    // sign bit.
    return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24);
}

bool RegNameEquals(std::string_view a, std::string_view b)
{
    // Sizes come first because std::equal reads as many bytes of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

bool RegNameLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Folding to upper case puts "_" (0x5F) after the letters, so "AB" sorts before "a_".
        return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
    });
}

RegistryKey::~RegistryKey()
{
    // Each key taken off is emptied of its sub-keys before it goes, so no
    // destructor below this one has sub-keys left to free.
    std::vector<std::unique_ptr<RegistryKey>> pending;
    auto takeSubKeys = [&pending](RegistryKey& key) {
        for (auto& entry : key.m_subKeys)
            pending.push_back(std::move(entry.second));
        key.m_subKeys.clear();
    };
    takeSubKeys(*this);
    while (!pending.empty()) {
        // Moved out before its sub-keys are pushed, since a push may move the vector's storage.
        std::unique_ptr<RegistryKey> key = std::move(pending.back());
        pending.pop_back();
        takeSubKeys(*key);
    }
}

RegistryKey* RegistryKey::FindSubKey(std::string_view name)
{
    auto it = m_subKeys.find(name);
    return it == m_subKeys.end() ? nullptr : it->second.get();
}

const RegistryKey* RegistryKey::FindSubKey(std::string_view name) const
{
    auto it = m_subKeys.find(name);
    return it == m_subKeys.end() ? nullptr : it->second.get();
}

RegistryKey& RegistryKey::AddSubKey(std::string_view name, bool* created)
{
    auto it = m_subKeys.find(name);
    bool isNew = it == m_subKeys.end();
    // The first caller's spelling stays: adding "ABC" after "abc" returns the key named "abc".
    if (isNew)
        it = m_subKeys.emplace(std::string(name), std::make_unique<RegistryKey>(std::string(name))).first;
    if (created)
        *created = isNew;
    return *it->second;
}

void RegistryKey::RemoveSubKey(std::string_view name)
{
    auto it = m_subKeys.find(name);
    if (it != m_subKeys.end())
        m_subKeys.erase(it);
}

std::vector<const RegistryKey*> RegistryKey::SubKeys() const
{
    std::vector<const RegistryKey*> keys;
    keys.reserve(m_subKeys.size());
    for (const auto& entry : m_subKeys)
        keys.push_back(entry.second.get());
    return keys;
}

const RegValue* RegistryKey::FindValue(std::string_view name) const
{
    auto it = std::find_if(m_values.begin(), m_values.end(),
                           [&](const RegValue& v) { return RegNameEquals(v.name, name); });
    // Points into the vector, so it holds only until a value is added or removed.
    return it == m_values.end() ? nullptr : &*it;
}

void RegistryKey::SetValue(RegValue value)
{
    auto it = std::find_if(m_values.begin(), m_values.end(),
                           [&](const RegValue& v) { return RegNameEquals(v.name, value.name); });
    if (it == m_values.end()) {
        m_values.push_back(std::move(value));
        return;
    }
    it->type = value.type;
    it->data = std::move(value.data);
}

bool RegistryKey::RemoveValue(std::string_view name)
{
    auto it = std::find_if(m_values.begin(), m_values.end(),
                           [&](const RegValue& v) { return RegNameEquals(v.name, name); });
    if (it == m_values.end())
        return false;
    m_values.erase(it);
    return true;
}

RegistryKey* RegistryKey::Find(const std::vector<std::string>& path)
{
    // An empty path gives this key itself.
    RegistryKey* key = this;
    for (const std::string& name : path) {
        key = key->FindSubKey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

bool IsValidRegValueName(std::string_view name)
{
    return !HasControlCharacter(name);
}

bool SplitRegPath(std::string_view path, std::vector<std::string>& names)
{
    names.clear();
    // "A\B\" gives A and B and "\" alone gives no names, but "A\\" keeps an empty last name and
    // fails.
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    if (path.empty())
        return true;
    size_t start = 0;
    for (;;) {
        size_t end = path.find('\\', start);
        std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // On failure names still holds the parts before the bad one.
        if (name.empty() || HasControlCharacter(name))
            return false;
        names.emplace_back(name);
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

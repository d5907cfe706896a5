/*
 * Allocates strings as one block of length prefix, characters and terminator, and hands out the
 * address of the characters; freeing and measuring step back to the prefix.
 */
#include "platform/com/Bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* PrefixOf(BSTR text)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}
} // namespace

BSTR SysAllocString(const WCHAR* text)
{
    if (!text)
        return nullptr;
    UINT length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(const WCHAR* text, UINT length)
{
    std::size_t bytes = std::size_t(length) * sizeof(WCHAR);
    // The prefix has 32 bits, so longer texts are refused.
    if (bytes > UINT32_MAX - sizeof(WCHAR))
        return nullptr;
    // With two-byte characters, a text of 3 takes 4 + 6 + 2 = 12 bytes and its prefix says 6.
    auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(WCHAR)));
    if (!block)
        return nullptr;
    auto prefix = std::uint32_t(bytes);
    std::memcpy(block, &prefix, kPrefix);
    auto* chars = reinterpret_cast<WCHAR*>(block + kPrefix);
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(PrefixOf(text));
}

UINT SysStringLen(BSTR text)
{
    return text ? UINT(*PrefixOf(text) / sizeof(WCHAR)) : 0;
}

// The place of a virtual method in its table (the Itanium ABI keeps
// 1 + byte offset in the member pointer): what fixed-place interfaces are
// checked with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class Method>
std::size_t slotOf(Method method)
{
    std::uintptr_t raw;
    static_assert(sizeof(method) >= sizeof(raw));
    std::memcpy(&raw, &method, sizeof(raw));
    return (raw - 1) / sizeof(void*);
}

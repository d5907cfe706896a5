/*
 * Hands out message numbers by name from one process-wide table: the same name, in whatever letter
 * case, gets the same number again.
 */
#include "platform/ui/Messages.h"

#include <map>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

struct Caseless {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

} // namespace

UINT RegisterWindowMessage(const char* name)
{
    static std::mutex mutex;
    static std::map<std::string, UINT, Caseless> numbers;
    if (!name || !*name)
        return 0;
    std::lock_guard<std::mutex> lock(mutex);
    // The size already counts the new entry, so the first name gets 0xC000 and the second 0xC001.
    auto [it, added] = numbers.emplace(name, 0);
    if (added)
        it->second = 0xC000 + static_cast<UINT>(numbers.size()) - 1;
    return it->second;
}

/*
 * Keeps a process-wide table of images under id and type, filled by the two register functions and
 * searched by FindImageResource, all under one mutex. Registering a key again replaces its entry.
 */
#include "platform/ui/Resources.h"

#include <map>
#include <mutex>
#include <strings.h>
#include <utility>

namespace {

struct Key {
    UINT id;
    std::string type;
    bool operator<(const Key& o) const
    {
        if (id != o.id)
            return id < o.id;
        return ::strcasecmp(type.c_str(), o.type.c_str()) < 0;
    }
};

// Built on first use, like the table, so static initializers elsewhere can register images in
// whatever order they run.
std::mutex& lock()
{
    static std::mutex m;
    return m;
}

std::map<Key, ImageResource>& images()
{
    static std::map<Key, ImageResource> map;
    return map;
}

} // namespace

void RegisterImageResource(UINT id, const char* type, const unsigned char* data, std::size_t size)
{
    std::lock_guard<std::mutex> guard(lock());
    // Only the pointer is stored: the bytes must outlive the table.
    images()[Key{id, type}] = ImageResource{data, size, nullptr};
}

void RegisterGeneratedImage(UINT id, const char* type, ImageGenerator generator)
{
    std::lock_guard<std::mutex> guard(lock());
    images()[Key{id, type}] = ImageResource{nullptr, 0, generator};
}

bool FindImageResource(UINT id, const char* type, ImageResource& out)
{
    std::lock_guard<std::mutex> guard(lock());
    auto it = images().find(Key{id, type ? type : ""});
    if (it == images().end())
        return false;
    out = it->second;
    return true;
}

/*
 * Loads a module from the program folder at the first request and looks up entries in it. Threads
 * that ask together wait for one load, and a load that failed is not tried again: later calls
 * return null and its reason stays.
 */
#include "platform/com/LazyModule.h"

#include <dlfcn.h>

#include <cstdio>

namespace com {

FARPROC LazyModule::Entry(const char* name)
{
    std::call_once(m_loaded, [this] { Load(); });
    if (!m_module)
        return nullptr;
    FARPROC entry = GetProcAddress(m_module, name);
    if (!entry)
        Fail(ProgramFolder() + m_fileName + ": no entry " + name);
    return entry;
}

std::string LazyModule::Error() const
{
    // Another thread's Fail may be assigning the string while it is copied.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_error;
}

void LazyModule::Load()
{
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return Fail(std::string(m_fileName) + ": the program folder is unknown");
    m_module = LoadLibraryA((folder + m_fileName).c_str());
    if (!m_module) {
        const char* reason = ::dlerror();
        Fail(reason ? reason : folder + m_fileName + ": cannot be loaded");
    }
}

void LazyModule::Fail(const std::string& error)
{
    std::fprintf(stderr, "melodara: %s\n", error.c_str());
    std::lock_guard<std::mutex> lock(m_lock);
    m_error = error;
}

} // namespace com

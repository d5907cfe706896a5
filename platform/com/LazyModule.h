// A module (shared object) of the program folder that is loaded at its
// first use and stays until the process ends. Code that needs a heavy
// library (FFmpeg) lives behind a few entries of such a module, so that a
// process that never uses it never maps the library.
#pragma once

#include "platform/com/Module.h"

#include <mutex>
#include <string>

namespace com {

class LazyModule {
public:
    // The module's file name in the program folder (com::ProgramFolder()).
    explicit LazyModule(const char* fileName) : m_fileName(fileName) {}
    LazyModule(const LazyModule&) = delete;
    LazyModule& operator=(const LazyModule&) = delete;

    // The entry of that name, loading the module first; null when the
    // module cannot be loaded or lacks the entry, said on standard error
    // and kept in Error().
    FARPROC Entry(const char* name);
    template <class Function>
    Function EntryAs(const char* name)
    {
        return reinterpret_cast<Function>(Entry(name));
    }
    // Why the module or the last entry asked for is missing; empty when nothing failed.
    std::string Error() const;

private:
    void Load();
    void Fail(const std::string& error);

    const char* m_fileName;
    std::once_flag m_loaded;
    HMODULE m_module = nullptr;
    mutable std::mutex m_lock;
    std::string m_error;
};

} // namespace com

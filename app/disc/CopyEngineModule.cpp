/*
 * Loads the copy engine's shared library and fills a table of function pointers from it by name.
 * Load first drops a module loaded before, and leaves either a full table or an empty one.
 */
#include "app/disc/CopyEngineModule.h"

#include "platform/com/Module.h"
#include "vrx/VRXTrace.h"

#include <dlfcn.h>

static_assert(sizeof(CopyEngineModule::Functions) == sizeof(void*) * 14, "one address per engine function");

std::string CopyEngineModule::DefaultPath() { return com::ProgramFolder() + kCopyEngineFile; }

bool CopyEngineModule::Load(const std::string& path) {
    Unload();
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        const char* why = dlerror();
        theTrace.Trace(0xFFFFFFFF, "CopyEngineModule::Load(): '%s' not loaded: %s\n", path.c_str(), why ? why : "");
        return false;
    }
    // The struct is filled as an array of 14 addresses, so its members must stand in the order of
    // kCopyEngineFunctions.
    void** slots = reinterpret_cast<void**>(&m_functions);
    for (int i = 0; i < 14; ++i) {
        slots[i] = dlsym(m_module, kCopyEngineFunctions[i]);
        if (!slots[i]) {
            theTrace.Trace(0xFFFFFFFF, "CopyEngineModule::Load(): '%s' lacks %s\n", path.c_str(), kCopyEngineFunctions[i]);
            // Closed directly, as Unload would call delete functions that may not be resolved.
            dlclose(m_module);
            m_module = nullptr;
            m_functions = Functions{};
            return false;
        }
    }
    return true;
}

void CopyEngineModule::Unload() {
    if (!m_module) return;
    // Both calls run code inside the module, so they come before dlclose.
    m_functions.DeleteOperateDialog();
    m_functions.DeleteDeviceManager();
    dlclose(m_module);
    m_module = nullptr;
    m_functions = Functions{};
}

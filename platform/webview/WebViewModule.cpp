/*
 * Loads the browser's shared library once and looks up its factory function. The first Load
 * decides the outcome; later calls repeat it from m_factory, and m_error keeps the reason of a
 * failure.
 */
#include "platform/webview/WebViewModule.h"

#include "platform/com/Module.h"

#include <dlfcn.h>
#include <unistd.h>

namespace ui {

WebViewModule& WebViewModule::Program()
{
    static WebViewModule module(com::ProgramFolder() + kWebViewModuleFile);
    return module;
}

bool WebViewModule::Fail(const std::string& why)
{
    m_error = "El navegador integrado no está disponible: " + why;
    return false;
}

bool WebViewModule::Load()
{
    if (m_tried)
        return m_factory != nullptr;
    // Set before the attempt, so a failure is remembered too and not retried.
    m_tried = true;
    if (::access(m_path.c_str(), R_OK) != 0)
        return Fail("falta el módulo " + m_path);
    void* module = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror clears its text when read and may return null, so it is called once and tested.
        const char* why = ::dlerror();
        return Fail("el módulo " + m_path + " no se puede cargar (" + (why ? why : "") + ")");
    }
    m_factory = reinterpret_cast<WebViewFactory>(::dlsym(module, kWebViewFactory));
    if (!m_factory) {
        ::dlclose(module);
        return Fail("el módulo " + m_path + " no tiene " + kWebViewFactory);
    }
    return true;
}

} // namespace ui

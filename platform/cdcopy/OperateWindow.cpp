#include "platform/cdcopy/OperateWindow.h"

#include "platform/cdcopy/OperateView.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>

namespace {

constexpr char kViewModule[] = "mxoperate.so";
constexpr char kToolkitCore[] = "libwx_gtk3u_core";

// Whether the process already has the window toolkit: only then can there
// be an application to show the window in.
bool ToolkitLoaded()
{
    auto visit = [](dl_phdr_info* info, size_t, void*) -> int {
        const char* slash = std::strrchr(info->dlpi_name, '/');
        return std::strstr(slash ? slash : info->dlpi_name, kToolkitCore) ? 1 : 0;
    };
    return dl_iterate_phdr(visit, nullptr) != 0;
}

// The view module beside the module that holds this code (beside the
// file itself when it was loaded through a link).
std::string ViewModulePath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ToolkitLoaded), &info) || !info.dli_fname)
        return kViewModule;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(info.dli_fname, ec);
    std::string path = ec ? std::string(info.dli_fname) : real.string();
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kViewModule;
}

} // namespace

OperateWindow::OperateWindow()
{
    LoadView();
}

// The view goes before its module.
OperateWindow::~OperateWindow()
{
    m_view.reset();
    if (m_module)
        dlclose(m_module);
}

void OperateWindow::LoadView()
{
    if (!ToolkitLoaded())
        return;
    m_module = dlopen(ViewModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    auto make = m_module ? reinterpret_cast<MakeOperateViewCall>(dlsym(m_module, kMakeOperateView)) : nullptr;
    if (make)
        m_view.reset(make());
    if (!m_module)
        std::fprintf(stderr, "mxparser: %s\n", dlerror());
}

bool OperateWindow::Run(const std::string& title, const Procedure& procedure)
{
    Job job;
    std::string error;
    const bool ok = m_view ? m_view->Run(title, procedure, job, error) : procedure(job, error);
    m_status = ok ? "Completado" : job.cancel ? "Cancelado" : "Error: " + error;
    if (m_view)
        m_view->ShowStatus(m_status);
    else if (!ok)
        std::fprintf(stderr, "mxparser: %s: %s\n", title.c_str(), m_status.c_str());
    return ok;
}

void OperateWindow::ToggleCancelClose()
{
    if (m_view)
        m_view->ToggleCancelClose();
}

void OperateWindow::BringToTop()
{
    if (m_view)
        m_view->BringToTop();
}

std::string OperateWindow::Status() const
{
    return m_status;
}

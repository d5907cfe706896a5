/*
 * Passes on what the settings store reports: each report is traced, and a full disk also goes to
 * standard error or, through a flag and a queued call, to a message box.
 */
#include "app/SettingsSaveNotice.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXWinAppBase.h"
#include "vrx/VrxMessageBox.h"

#include <atomic>
#include <cstdio>

void RegisterSettingsSaveNoticeStrings()
{
    RegisterStringTable({
        {kSettingsDiskFullText, "No queda espacio en el disco: los ajustes no se han podido guardar."},
    });
}

namespace {

// A full disk refused a save and the box has not said so yet.
std::atomic<bool> g_untold{false};

} // namespace

void ReportSettingsStore(RegistryReport kind, const char* text)
{
    theTrace.Trace(0xFFFFFFFF, "%s\n", text);
    if (kind != RegistryReport::DiskFull)
        return;
    CVRXWinAppBase* app = GetVRXApp();
    if (app && app->IsCloseRequested()) {
        std::fprintf(stderr, "%s: %s\n", app->m_argv.empty() ? "melodara" : app->m_argv[0].c_str(), text);
        return;
    }
    g_untold = true;
    ui::Post(&TellOfUnsavedSettings);
}

void TellOfUnsavedSettings()
{
    // The exchange reads and clears the flag in one step, so several queued calls show one box for
    // the reports made before it.
    if (g_untold.exchange(false))
        AfxMessageBox(kSettingsDiskFullText, MB_OK | MB_ICONWARNING);
}

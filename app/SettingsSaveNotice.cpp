#include "app/SettingsSaveNotice.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"
#include "vrx/VrxMessageBox.h"

void RegisterSettingsSaveNoticeStrings()
{
    RegisterStringTable({
        {kSettingsDiskFullText, "No queda espacio en el disco: los ajustes no se han podido guardar."},
    });
}

void ReportSettingsStore(RegistryReport kind, const char* text)
{
    theTrace.Trace(0xFFFFFFFF, "%s\n", text);
    if (kind == RegistryReport::DiskFull)
        ui::Post([] { AfxMessageBox(kSettingsDiskFullText, MB_OK | MB_ICONWARNING); });
}

/*
 * Calls each settings module's registration in turn, then sets the shell's updateCheck hook, so
 * that RunShellHook runs the check and no longer just traces.
 */
#include "app/SettingsForms.h"

#include "app/AboutForm.h"
#include "app/FormIcons.h"
#include "app/GeneralSettingsForm.h"
#include "app/InternetDlg.h"
#include "app/ManageViewsForm.h"
#include "app/ShellHooks.h"
#include "app/UpdateForm.h"

void RegisterSettingsForms()
{
    RegisterFormIcons();
    RegisterGeneralSettingsForm();
    RegisterManageViewsForm();
    RegisterInternetDlgResources();
    RegisterUpdateForm();
    RegisterAboutForm();
    GetShellHooks().updateCheck = &RunUpdateCheck;
}

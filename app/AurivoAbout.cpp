#include "app/AurivoAbout.h"

#include "app/Aurivo.h"

#include "platform/win/StringTable.h"
#include "vrx/controls/VrxAboutDialog.h"

#include <algorithm>

namespace {

void prepare(CVrxAboutDialog& about, UINT site, UINT copyright, int logo, const std::string& version)
{
    about.SetLinks(LoadStringResource(site), "", "");
    about.SetCopyright(LoadStringResource(copyright), "Varnholt Media", false);
    about.m_nProductLogoId = logo;
    about.SetVersion(version);
    if (CAurivoApp* app = GetAurivoApp())
        about.m_nIconId = app->m_hAppIcon;
}

} // namespace

void ShowProgramAbout(CWnd* owner)
{
    CAurivoApp* app = GetAurivoApp();
    std::string version = app ? app->GetVersionString(TRUE) : std::string();
    std::replace(version.begin(), version.end(), ',', '.');
    CVrxAboutDialog about(owner);
    prepare(about, CVrxAboutDialog::IDS_DEVELOPER_SITE, IDS_PROGRAM_COPYRIGHT, CVrxAboutDialog::IDB_DEVELOPER_LOGO,
            version);
    // The dialog lives on this function's stack, so the pointer must be cleared again before the
    // function returns.
    if (app)
        app->m_pModalDialog = &about;
    about.DoModal();
    if (app)
        app->ClearCurrentModalDialog();
}

void ShowFormAbout(CWnd* owner)
{
    CAurivoApp* app = GetAurivoApp();
    CVrxAboutDialog about(owner);
    prepare(about, IDS_ABOUT_SITE, IDS_ABOUT_COPYRIGHT, IDB_FORM_ABOUT_LOGO, app ? app->m_strVersionNo : "");
    about.DoModal();
}

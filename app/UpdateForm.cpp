/*
 * Shows the program's version and language, runs a check for a newer version from a button, and
 * keeps the setting for a check at program start. RegisterUpdateForm registers the texts and the
 * dialog template, then a factory that makes the form. The check box, m_nUpdateCheck in the
 * application object and the profile value meet in OnActivateView: they are brought in line when
 * the form is shown and again when it is left, so a tick takes effect only on leaving.
 */
#include "app/UpdateForm.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/InternetDlg.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"

namespace {

constexpr UINT kLanguageName = 2043;

void RegisterUpdateFormResources()
{
    RegisterStringTable({{kLanguageName, "Español"}});
    using F = CUpdateForm;
    constexpr DWORD readOnly = ES_LEFT | ES_AUTOHSCROLL | ES_READONLY;
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 268, "",
        {
            {IDC_FORM_TITLE, "Static", "Actualización", SS_LEFT, 143, 6, 139, 14},
            {F::IDC_VERSION_SECTION, "Static", "Versión actual", SS_LEFT, 8, 24, 275, 14},
            {1061, "Static", "Numero de versión", SS_LEFT, 15, 44, 68, 10},
            {F::IDC_VERSION, "Edit", "", readOnly, 87, 42, 90, 13, WS_EX_CLIENTEDGE},
            {1062, "Static", "Idioma", SS_LEFT, 15, 58, 68, 10},
            {F::IDC_LANGUAGE, "Edit", "", readOnly, 87, 57, 90, 13, WS_EX_CLIENTEDGE},
            {F::IDC_SECURITY_SECTION, "Static", "Actualizar información de seguridad", SS_LEFT, 8, 78, 275, 14},
            {1064, "Static", "Su PC podría transmitir datos no privados acerca de Ud.", SS_LEFT, 15, 96, 264, 10},
            {F::IDC_CHECK_AT_START, "Button", "Buscar actualizaciones al iniciar el programa",
             BS_AUTOCHECKBOX | WS_TABSTOP, 15, 110, 264, 10},
            {F::IDC_UPDATE_NOW, "Button", "&Actualizar", BS_PUSHBUTTON | WS_TABSTOP, 230, 250, 53, 14},
        }});
}

} // namespace

CUpdateForm::CUpdateForm() : CRivoFormView(IDD)
{
}

void CUpdateForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    const CAurivoApp* app = GetAurivoApp();
    SetDlgItemText(IDC_LANGUAGE, LoadStringResource(kLanguageName).c_str());
    SetDlgItemText(IDC_VERSION, app ? app->m_strVersionNo.c_str() : "");
    SetUpSectionLabel(m_sections[0], IDC_VERSION_SECTION, this, 186, false);
    SetUpSectionLabel(m_sections[1], IDC_SECURITY_SECTION, this, 182, false);
    SetUpSkinButton(m_updateNow, IDC_UPDATE_NOW, this);
    m_checkAtStart.SubclassDlgItem(IDC_CHECK_AT_START, this);
    // The four numbers are the shares of a size change that go to left, top, width and height: the
    // headings widen, the button keeps to the lower right corner.
    BindCtl(IDC_VERSION_SECTION, 0, 0, 1, 0);
    BindCtl(IDC_SECURITY_SECTION, 0, 0, 1, 0);
    BindCtl(IDC_UPDATE_NOW, 1, 1, 0, 0);
}

void CUpdateForm::OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CAurivoApp* app = GetAurivoApp();
    // The value in memory is the default when the profile has none; without an application object
    // that default is 0, unticked.
    const int current = app ? app->m_nUpdateCheck : 0;
    if (activate) {
        const int stored = static_cast<int>(GetProfileInt("Settings", "UpdateCheck", current));
        if (app)
            app->m_nUpdateCheck = stored;
        SetChecked(this, IDC_CHECK_AT_START, stored != 0);
    } else {
        // Any stored value but 0 shows as ticked, and leaving the form writes it back as 1.
        const int ticked = IsChecked(this, IDC_CHECK_AT_START) ? 1 : 0;
        if (app)
            app->m_nUpdateCheck = ticked;
        WriteProfileInt("Settings", "UpdateCheck", ticked);
    }
    CRivoFormView::OnActivateView(activate, activated, deactivated);
}

BOOL CUpdateForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == IDC_UPDATE_NOW &&
        HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        // The check runs inside the handler, so the click is reported as handled only once Run
        // returns.
        CInternetDlg check(this);
        check.Run();
        *result = 0;
        return TRUE;
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

void RegisterUpdateForm()
{
    // The form's constructor passes IDD, so the template must be registered by the time the
    // factory makes a form.
    RegisterUpdateFormResources();
    RegisterTaskForm(TASK_UPDATE, [] { return std::make_unique<CUpdateForm>(); });
}

/*
 * Runs the update check inside a modal dialog and reports the outcome once the dialog has closed.
 * Run opens it, OnInitDialog posts WM_RUN_UPDATE_CHECK, and the handler downloads the text and
 * ends the dialog with IDOK. TellAnswer then works from the two members the check left behind,
 * m_fetched and m_updateText, so it must come after DoModal.
 */
#include "app/InternetDlg.h"

#include "app/Aurivo.h"
#include "app/UpdateCheck.h"
#include "platform/ui/WindowIcon.h"
#include "platform/win/ShellOpen.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTime.h"
#include "vrx/VrxMessageBox.h"

CInternetDlg::CInternetDlg(CWnd* parent) : CVRXResizeableDialog(IDD, parent, FALSE)
{
}

BOOL CInternetDlg::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    if (CAurivoApp* app = GetAurivoApp())
        SetWindowIcon(m_hWnd, app->m_hAppIcon);
    SetDlgItemText(IDC_SERVER, UpdateServer().c_str());
    // Posted rather than called, so that initialisation finishes before the check runs and ends
    // the dialog.
    PostMessage(WM_RUN_UPDATE_CHECK, 0, 0);
    return TRUE;
}

BOOL CInternetDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_RUN_UPDATE_CHECK) {
        RunCheck();
        *result = 0;
        return TRUE;
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}

int CInternetDlg::Tell(UINT stringId, UINT type)
{
    return AfxMessageBox(stringId, type);
}

void CInternetDlg::Answer(UINT stringId)
{
    // Quiet drops these plain messages only; the question about a newer version calls Tell
    // directly and so still appears.
    if (!m_bQuiet)
        Tell(stringId, MB_OK | (stringId == IDS_UPDATE_NONE ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void CInternetDlg::Run()
{
    if (DoModal() == IDOK)
        TellAnswer();
}

void CInternetDlg::RunCheck()
{
    // Drawn before the download holds the user-interface thread.
    ::SetForegroundWindow(m_hWnd);
    UpdateWindow();
    PumpWaitingMessages(m_hWnd, 100);
    m_fetched = DownloadUpdateText(UpdateFileUrl(), m_updateText);
    EndDialog(IDOK);
}

void CInternetDlg::TellAnswer()
{
    // After a failed download there is no text worth reading, so the version is not compared.
    if (!m_fetched) {
        Answer(IDS_UPDATE_NO_CONNECTION);
        return;
    }
    const CAurivoApp* app = GetAurivoApp();
    const std::string version = app ? app->m_strVersionNo : std::string();
    const UpdateAnswer answer = ReadUpdateText(m_updateText, UpdateSection(), version);
    // The page address comes out of the downloaded text, so it goes to the shell only when the
    // user agrees and IsWebPage accepts it.
    if (answer.message != IDS_UPDATE_AVAILABLE)
        Answer(answer.message);
    else if (Tell(IDS_UPDATE_AVAILABLE, MB_OKCANCEL | MB_ICONQUESTION) == IDOK && IsWebPage(answer.page))
        ShellOpen(answer.page);
}

void RegisterInternetDlgResources()
{
    RegisterStringTable({
        {IDS_UPDATE_LANGUAGE_ID, "1034"},
        {IDS_UPDATE_NONE, "Ninguna actualización disponible. El programa ya está actualizado."},
        {IDS_UPDATE_AVAILABLE, "Hay actualizaciones disponibles. ¿Desea ir a la página de descargas?"},
        {IDS_UPDATE_UNSUPPORTED, "¡Esta versión de programa ya no es soportada con actualizaciones!"},
        {IDS_UPDATE_NO_CONNECTION, "¡No se puede conectar con Internet!"},
    });
    RegisterDialogTemplate(DialogTemplate{
        CInternetDlg::IDD, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 220, 62, "Conexión de Internet",
        {
            {1050, "Static", "Buscando actualizaciones en:", SS_LEFT, 10, 8, 200, 10},
            {CInternetDlg::IDC_SERVER, "Static", "", SS_LEFT, 10, 20, 200, 10},
            {IDCANCEL, "Button", "Cancelar", BS_PUSHBUTTON | WS_TABSTOP, 140, 40, 70, 14},
        }});
}

void RunUpdateCheck(bool quiet)
{
    // Without an application object the dialog simply has no parent.
    CAurivoApp* app = GetAurivoApp();
    CInternetDlg dialog(app ? app->m_pMainWnd : nullptr);
    dialog.m_bQuiet = quiet ? TRUE : FALSE;
    dialog.Run();
}

/*
 * Asks for a station's URL in a small resizable dialog. The text lives in m_url: OnInitDialog
 * copies it into the edit field and OnOK copies it back, so a cancelled dialog leaves it
 * unchanged. The template must be registered before a dialog is shown, because the constructor
 * passes on only its number.
 */
#include "app/radio/AddStationDlg.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "platform/ui/WindowIcon.h"

void RegisterAddStationDialog()
{
    RegisterDialogTemplate({IDD_ADD_STATION,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                            0,
                            0,
                            250,
                            74,
                            "Añadir emisora",
                            {
                                {0, "Static", "Por favor, introducir la URL de la emisora de radio que desea añadir",
                                 SS_LEFT, 10, 8, 230, 18},
                                {IDC_ADD_STATION_URL, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 29, 230,
                                 14},
                                {IDOK, "Button", "&Aceptar", BS_DEFPUSHBUTTON | WS_TABSTOP, 136, 54, 50, 14},
                                {IDCANCEL, "Button", "&Cancelar", BS_PUSHBUTTON | WS_TABSTOP, 190, 54, 50, 14},
                            }});
}

CAddStationDlg::CAddStationDlg(CWnd* parent) : CVRXResizeableDialog(IDD_ADD_STATION, parent) {}

BOOL CAddStationDlg::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    // Without an application object the dialog keeps its default icon.
    if (CAurivoApp* app = GetAurivoApp())
        SetWindowIcon(m_hWnd, app->m_hAppIcon);
    SetUpSkinButton(m_ok, IDOK, this);
    SetUpSkinButton(m_cancel, IDCANCEL, this);
    SetDlgItemText(IDC_ADD_STATION_URL, m_url.c_str());
    BindCtl(IDC_ADD_STATION_URL, 0, 0, 1, 0);
    BindCtl(IDOK, 1, 1, 0, 0);
    BindCtl(IDCANCEL, 1, 1, 0, 0);
    return TRUE;
}

void CAddStationDlg::OnOK()
{
    m_url = GetDlgItemText(IDC_ADD_STATION_URL);
    CVRXResizeableDialog::OnOK();
}

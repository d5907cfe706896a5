/*
 * Shows a web page in a resizable dialog, opened through a shell hook so that callers need not
 * know the dialog class. The hook stores the address first, and OnInitDialog then builds the
 * controls and loads the page.
 */
#include "app/radio/form/StationOnlineSearchDlg.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/ShellHooks.h"
#include "app/StationDirectory.h"
#include "platform/ui/WindowIcon.h"
#include "vrx/VRXWndTools.h"

void RegisterOnlineSearchDialog()
{
    RegisterDialogTemplate({IDD_ONLINE_SEARCH,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                            0,
                            0,
                            400,
                            280,
                            "Búsqueda Online",
                            {
                                {IDC_ONLINE_BROWSER, "Static", "", SS_LEFT, 7, 7, 386, 244},
                                {IDC_ONLINE_LINK, "Button", "", BS_PUSHBUTTON, 7, 259, 100, 14},
                                {IDOK, "Button", "Aceptar", BS_PUSHBUTTON, 289, 259, 50, 14},
                                {IDCANCEL, "Button", "&Cerrar", BS_DEFPUSHBUTTON | WS_TABSTOP, 343, 259, 50, 14},
                            }});
    // SetURL must come before DoModal, because m_url is read once, while the dialog initialises.
    // The dialog lives on the stack until DoModal returns.
    GetShellHooks().onlineSearch = [](CWnd* owner, const std::string& url) {
        CStationOnlineSearchDlg dialog(owner);
        dialog.SetURL(url);
        dialog.DoModal();
    };
}

CStationOnlineSearchDlg::CStationOnlineSearchDlg(CWnd* parent) : CVRXResizeableDialog(IDD_ONLINE_SEARCH, parent) {}

BOOL CStationOnlineSearchDlg::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    if (CAurivoApp* app = GetAurivoApp())
        SetWindowIcon(m_hWnd, app->m_hAppIcon);
    SetUpSkinButton(m_ok, IDOK, this);
    SetUpSkinButton(m_close, IDCANCEL, this);
    SetUpLinkButton(m_link, IDC_ONLINE_LINK, this);
    // The OK and link buttons are set up but hidden, which leaves Cerrar as the only visible
    // button.
    m_ok.ShowWindow(SW_HIDE);
    m_link.ShowWindow(SW_HIDE);
    // The browser takes the place of the template's static control, so it must exist before
    // Navigate.
    m_browser.CreateOverPlaceholder(IDC_ONLINE_BROWSER, this);
    m_browser.Navigate(m_url.empty() ? StationDirectorySearchPage() : m_url,
                       CVRXExtendedHtmlView::navNoHistory | CVRXExtendedHtmlView::navNoReadFromCache);
    BindCtl(IDC_ONLINE_BROWSER, 0, 0, 1, 1);
    for (UINT id : {UINT(IDOK), UINT(IDCANCEL)})
        BindCtl(static_cast<int>(id), 1, 1, 0, 0);
    CreateChildToolTips(this, &m_toolTip, -1, 10000);
    return TRUE;
}

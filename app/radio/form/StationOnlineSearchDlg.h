// The dialog "Búsqueda Online" (template 151): an online station directory
// in the browser, whose playlist links add stations with one click.
#pragma once

#include "app/radio/form/OpenLinkHtmlCtrl.h"
#include "platform/ui/ToolTipCtrl.h"
#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXSkinButton.h"

#include <string>

constexpr UINT IDD_ONLINE_SEARCH = 151;
constexpr UINT IDC_ONLINE_BROWSER = 1263;
constexpr UINT IDC_ONLINE_LINK = 1004;

void RegisterOnlineSearchDialog();

class CStationOnlineSearchDlg : public CVRXResizeableDialog {
public:
    explicit CStationOnlineSearchDlg(CWnd* parent);

    // The page to open; empty: the directory's search page.
    void SetURL(const std::string& url) { m_url = url; }
    BOOL OnInitDialog() override;
    COpenLinkHtmlCtrl& GetBrowser() { return m_browser; }

private:
    std::string m_url;
    COpenLinkHtmlCtrl m_browser;
    CToolTipCtrl m_toolTip;
    CVRXSkinButton m_ok;
    CVRXSkinButton m_close;
    CVRXSkinButton m_link;
};

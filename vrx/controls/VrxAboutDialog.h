// The framework's about box (template 28066): version row, product logo
// with copyright text and link, legal notice, developer logo with a credit
// sentence and link, an information link, OK and an optional update button.
// The caller fills it in and runs DoModal; rows without content are
// removed and the dialog closes up around them.
//
//     CVrxAboutDialog about(mainWindow);
//     about.SetLinks(site, "", "");
//     about.SetCopyright(copyright, "Varnholt Media", false);
//     about.SetVersion(version);
//     about.DoModal();
#pragma once

#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXStaticBmp.h"

#include <initializer_list>
#include <string>

class CVrxAboutDialog : public CVRXResizeableDialog {
public:
    enum : UINT {
        IDD = 28066,
        IDC_OK = 28069, IDC_LINK1 = 28070, IDC_LINK2 = 28071, IDC_LINK3 = 28072, IDC_VERSION_LABEL = 28074,
        IDC_PRODUCT_LOGO = 28076, IDC_LEGAL = 28077, IDC_COPYRIGHT = 28078, IDC_DEVELOPER_LOGO = 28079,
        IDC_DEVELOPER = 28080, IDC_INFORMATION = 28081, IDC_VERSION = 28083, IDC_UPDATE = 50047,
        IDS_PRODUCT_SITE = 28067, IDS_DEVELOPER_SITE = 28068,
        IDB_DEVELOPER_LOGO = 28054, IDB_PRODUCT_LOGO = 28055,
    };

    explicit CVrxAboutDialog(CWnd* parent);

    void SetLinks(const std::string& link1, const std::string& link2, const std::string& link3);
    void SetCopyright(const std::string& copyright, const std::string& developer, bool developerAsIs);
    void SetVersion(const std::string& version) { m_strVersion = version; }

    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    std::string m_strLink1, m_strLink2, m_strLink3;
    std::string m_strCopyright;
    std::string m_strDeveloper = "Varnholt Media";
    bool m_bDeveloperAsIs = false;
    std::string m_strVersion;
    std::string m_strTitle;
    std::string m_strExtraNotice;
    std::string m_strUpdateProgram, m_strUpdateParameters;
    int m_nProductLogoId = 0;   // 0: bitmap 28055, -1: none
    int m_nDeveloperLogoId = 0; // 0: bitmap 28054, -1: none
    UINT m_nIconId = 0;         // the dialog icon, a registered image; 0: none
    Gdiplus::ARGB m_linkNormal = 0xFF000000, m_linkHot = 0xFF000000, m_linkPressed = 0xFF000000;
    bool m_bButtonTextMode = false;
    UINT m_nButtonSkinId = 0; // 0: the visual manager's button skin

private:
    void SetUpButtons();
    void SetUpLogo(CVRXStaticBmp& logo, UINT id, int bitmapId, UINT defaultId);
    // Moves the controls under a logo taller than 50 pixels down.
    void MakeRoomForProductLogo();
    // Hides the controls and closes the dialog up around them.
    void RemoveBlock(std::initializer_list<UINT> ids);
    void SetUpDeveloperText(bool on);
    void PlaceOkButton();
    void CloseGapUnderTopRow();
    void SetUpExtraNotice();
    void BindControls();
    RECT ItemRect(UINT id) const;
    RECT ChildRect(HWND child) const;
    bool OnCommand(UINT id);

    CVRXStaticBmp m_productLogo, m_developerLogo;
    CVRXSkinButton m_link1, m_link2, m_link3, m_ok, m_update;
};

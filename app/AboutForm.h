// The about form (task 19): version, legal notice, developer credit,
// support contacts, two logos and up to three web links. The install's
// branding value ("AboutInfo") picks the blocks: 1 shows the support
// contacts in place of the developer block, 2 the partner branding.
#pragma once

#include "app/RivoFormView.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXStaticBmp.h"

#include <array>

class CAboutForm : public CRivoFormView {
public:
    enum : UINT {
        IDD = 129,
        IDC_LEGAL = 1001, IDC_DEVELOPER = 1002, IDC_MORE_INFO = 1003, IDC_LINK_SUPPORT = 1004,
        IDC_LINK_DEVELOPER = 1005, IDC_LINK_PRODUCT = 1006, IDC_VERSION_LABEL = 1008, IDC_VERSION = 1011,
        IDC_COPYRIGHT = 1012, IDC_LOGO_PRODUCT = 1178, IDC_LOGO_SECOND = 1179, IDC_SUPPORT_SECTION = 1245,
        IDC_PRODUCT_SECTION = 1246, IDC_PHONE = 1247, IDC_MAIL = 1248, IDC_HOURS = 1249,
        IDB_ABOUT_LOGO = 228,
    };

    CAboutForm();

    void OnInitialUpdate() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The bitmap of logo 0 (1178) or 1 (1179).
    UINT GetLogoId(int index) const { return m_logoIds[static_cast<std::size_t>(index)]; }

private:
    void SetUpTexts(DWORD branding);
    void SetUpBlocks(DWORD branding);
    void SetUpLogos(DWORD branding);
    void SetUpLabels();
    void Hide(std::initializer_list<UINT> ids);
    void OpenCaptionOf(UINT id);

    std::array<CVRXSkinButton, 3> m_links;
    std::array<CVRXStaticBmp, 2> m_logos;
    std::array<CVRXLabel, 6> m_labels;
    std::array<UINT, 2> m_logoIds{};
};

void RegisterAboutForm();

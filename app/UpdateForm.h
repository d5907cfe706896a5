// The update form (task 16): the program's version and language, a check
// for a newer version on request, and the switch for a check at every
// start ("Settings" "UpdateCheck").
#pragma once

#include "app/RivoFormView.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXButton.h"

#include <array>

class CUpdateForm : public CRivoFormView {
public:
    enum : UINT {
        IDD = 141,
        IDC_UPDATE_NOW = 1, IDC_VERSION = 1013, IDC_LANGUAGE = 1014, IDC_VERSION_SECTION = 1059,
        IDC_SECURITY_SECTION = 1060, IDC_CHECK_AT_START = 1258,
    };

    CUpdateForm();

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    std::array<CVRXLabel, 2> m_sections;
    CVRXSkinButton m_updateNow;
    CVRXButton m_checkAtStart;
};

void RegisterUpdateForm();

// The dialog "Añadir emisora" (template 143) that asks for the URL of a
// station to add; after OK the caller reads the URL.
#pragma once

#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXSkinButton.h"

#include <string>

constexpr UINT IDD_ADD_STATION = 143;
constexpr UINT IDC_ADD_STATION_URL = 1173;

// Registers template 143 (once at start-up).
void RegisterAddStationDialog();

class CAddStationDlg : public CVRXResizeableDialog {
public:
    explicit CAddStationDlg(CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // "http://" until OK takes the edited text.
    const std::string& GetUrl() const { return m_url; }

private:
    std::string m_url = "http://";
    CVRXSkinButton m_ok;
    CVRXSkinButton m_cancel;
};

// The general settings form (task 13): the radio's bandwidth, recording
// path pattern and MP3 client name, the burner's buffer-underrun
// protection and pause between audio-CD tracks, the ripper's path pattern,
// error-message and preview switches, all in profile section "Settings".
// It loads when it is shown and saves when the user leaves it.
#pragma once

#include "app/RivoFormView.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXButton.h"

#include <array>
#include <string>

class CGeneralSettingsForm : public CRivoFormView {
public:
    enum : UINT {
        IDD = 145,
        IDC_RADIO_SECTION = 1218, IDC_BURN_SECTION = 1220, IDC_RIPPER_SECTION = 1407,
        IDC_BANDWIDTH = 1223, IDC_BANDWIDTH_KBIT = 1224, IDC_KBIT_LABEL = 1225, IDC_PAUSE = 1230,
        IDC_RADIO_PATTERN = 1239, IDC_CLIENT_NAME = 1229, IDC_RIPPER_PATTERN = 1409, IDC_BUP = 1237,
        IDC_SKIP_ERRORS = 1236, IDC_HIDE_PREVIEW = 1410, IDC_BACK_PAGE = 1262,
        IDC_DEFAULTS = 1015, IDC_UNDO = 1016, IDC_ACCEPT = 1093,
    };

    // The working copy, in the order of the profile's values.
    struct Values {
        int bandwidth = 0;
        int pause = 2;
        int radioPattern = 1;
        std::string clientName;
        int ripperPattern = 0;
        int bup = 1;
        int skipErrors = 0;
        int hidePreview = 0;
    };

    CGeneralSettingsForm();

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    const Values& GetValues() const { return m_values; }
    bool IsModified() const { return m_bModified; }

private:
    static Values Defaults();
    void FillBandwidthCombo();
    void FillPatternCombos();
    void Load();
    void Save();
    void Show();
    void ShowBandwidth();
    void ApplyDefaults();
    void SetModified(bool modified);
    void OnPauseChanged();
    bool OnCommand(UINT id, UINT code);

    Values m_values;
    bool m_bModified = false;
    std::array<CVRXLabel, 3> m_sections;
    std::array<CVRXSkinButton, 4> m_buttons;
    std::array<CVRXButton, 3> m_checks;
};

// A music folder as the radio pattern shows it: everything before its
// second-to-last "/" becomes "..." unless it begins with "/" or has one
// "/" only.
std::string ShortenMusicFolder(const std::string& folder);
// The data of the bandwidth entries, in the combo's order (the last, 0, is
// the own value).
const std::array<int, 10>& BandwidthChoices();
void RegisterGeneralSettingsForm();

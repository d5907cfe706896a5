/*
 * Shows and stores the settings for internet radio, burning and ripping, kept in the profile
 * section "Settings". On activation the form fills the pattern combos, loads the profile over the
 * defaults into m_values and shows them; on deactivation or Accept, Save reads the controls back
 * and writes the profile. The user's changes arrive in OnCommand, which sets the modified flag
 * that enables Undo and Accept. The bandwidth has two controls, a combo of presets and a box for
 * the number, which keep each other in step.
 */
#include "app/GeneralSettingsForm.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/win/Profile.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXFileTool.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr UINT kConfigureBandwidth = 2321;

constexpr const char* kSection = "Settings";
constexpr std::size_t kBandwidthChars = 7;
constexpr std::size_t kClientNameChars = 40;
constexpr int kLongestPause = 99;

// Parallel to BandwidthChoices: entry i here is the text for value i there, so "T1 (1.544 Mbit)"
// at 7 goes with 1544. The tenth choice, the user's own value, gets its text in
// FillBandwidthCombo.
const char* const kBandwidthTexts[] = {"Modem (56 Kbit)", "ISDN (64 Kbit)",  "ISDN 2x (128 Kbit)", "DSL (1000 Kbit)",
                                       "DSL (2000 Kbit)", "DSL (3000 Kbit)", "DSL (6000 Kbit)",    "T1 (1.544 Mbit)",
                                       "T3+ (44 Mbit)"};
// The place in these lists is what the profile stores (PathNaming, RipperPathNaming), so a new
// order would change the meaning of settings already stored.
const UINT kRadioPatterns[] = {2236, 2235, 2342, 2343};
const UINT kRipperPatterns[] = {131, 133, 135, 137};

std::string ApplicationTitle()
{
    // 0xE000 is 57344, the value of IDS_APP_TITLE.
    return LoadStringResource(0xE000);
}

// "Settings" "MusicFolder", or the user's music folder when it is not set
// or not there.
std::string MusicFolder()
{
    std::string folder = GetProfileString(kSection, "MusicFolder", "");
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as missing and does not throw.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        CVRXFileTool::GetFolderPath(nullptr, CSIDL_MYMUSIC, nullptr, 0, folder);
    // Trailing slashes go, so that "%s/" in a pattern does not give two; a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string FormatPattern(UINT stringId, const std::string& folder)
{
    std::string pattern = LoadStringResource(stringId);
    // The first "%s" alone is replaced; the ripper's patterns have none and come back unchanged.
    // As this is no printf, a percent sign in the folder's name is plain text.
    const std::size_t at = pattern.find("%s");
    if (at != std::string::npos)
        pattern.replace(at, 2, folder);
    return pattern;
}

// The combo's entry whose data is the bandwidth, else the own value.
int BandwidthIndex(int bandwidth)
{
    const auto& choices = BandwidthChoices();
    // The search stops before the last entry, so an unknown value ends up on it: 1544 gives 7,
    // while 500 gives 9, the own value.
    auto it = std::find(choices.begin(), choices.end() - 1, bandwidth);
    return static_cast<int>(it - choices.begin());
}

void RegisterGeneralSettingsResources()
{
    RegisterStringTable({
        {kConfigureBandwidth, "Configurar"},
        {2236, "%s/Artista - Título pista"},
        {2235, "%s/Artista/Título pista"},
        {2342, "%s/Emisora/Artista – Pista de Audio"},
        {2343, "%s/Emisora/Artista/Pista de Audio"},
        {131, "Artist\\Album\\Nr-Title"},
        {133, "Artist\\Album-Nr-Title"},
        {135, "Artist-Album\\Nr-Title"},
        {137, "Album\\Nr-Title-Artist"},
    });
    using F = CGeneralSettingsForm;
    constexpr DWORD push = BS_PUSHBUTTON | WS_TABSTOP, check = BS_AUTOCHECKBOX | WS_TABSTOP,
                    list = CBS_DROPDOWNLIST | WS_TABSTOP, edit = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Configuración General", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_RADIO_SECTION, "Static", "Radio Internet", SS_LEFT, 8, 24, 275, 14},
            {1243, "Static", "Ruta de grabación:", SS_LEFT, 15, 42, 80, 10},
            {F::IDC_RADIO_PATTERN, "ComboBox", "", list, 87, 40, 195, 80},
            {1283, "Static", "Bandwidth:", SS_LEFT, 15, 60, 80, 10},
            {F::IDC_BANDWIDTH, "ComboBox", "", list, 87, 58, 90, 120},
            {F::IDC_KBIT_LABEL, "Static", "KBit:", SS_LEFT, 184, 60, 22, 10},
            {F::IDC_BANDWIDTH_KBIT, "Edit", "", edit, 207, 58, 75, 13, WS_EX_CLIENTEDGE},
            {1226, "Static", "MP3 Client Name:", SS_LEFT, 15, 78, 80, 10},
            {F::IDC_CLIENT_NAME, "Edit", "", edit, 87, 76, 195, 13, WS_EX_CLIENTEDGE},
            {F::IDC_BURN_SECTION, "Static", "Grabar CD/DVD", SS_LEFT, 8, 98, 275, 14},
            {F::IDC_BUP, "Button", "Utilice ’Protección contra desbordamiento del buffer’", check, 15, 116, 265,
             10},
            {1227, "Static", "Segundos de silencio entre pistas:", SS_LEFT, 15, 134, 113, 10},
            {F::IDC_PAUSE, "Edit", "", edit, 132, 132, 30, 13, WS_EX_CLIENTEDGE},
            {F::IDC_RIPPER_SECTION, "Static", "Ripeador de Audio CD/DVD", SS_LEFT, 8, 154, 275, 14},
            {1408, "Static", "Nombre de fichero:", SS_LEFT, 15, 172, 80, 10},
            {F::IDC_RIPPER_PATTERN, "ComboBox", "", list, 87, 170, 195, 80},
            {F::IDC_SKIP_ERRORS, "Button", "Saltar mensajes de error", check, 15, 190, 200, 10},
            {F::IDC_HIDE_PREVIEW, "Button", "Ocultar previsualización", check, 15, 204, 200, 10},
            {F::IDC_BACK_PAGE, "Button", "Pagina Anterior", push, 8, 242, 53, 14},
            {F::IDC_DEFAULTS, "Button", "&Carga por defecto", push, 96, 242, 72, 14},
            {F::IDC_UNDO, "Button", "&Volver atrás", push, 172, 242, 56, 14},
            {F::IDC_ACCEPT, "Button", "&Aceptar", push, 232, 242, 50, 14},
        }});
}

} // namespace

std::string ShortenMusicFolder(const std::string& folder)
{
    // Keeps the last two parts: "D:/Media/Sound/Music" becomes ".../Sound/Music". A path with
    // fewer than two slashes, or one that starts with a slash, comes back whole.
    const std::size_t first = folder.find('/');
    if (first == std::string::npos || first == 0 || folder.find('/', first + 1) == std::string::npos)
        return folder;
    const std::size_t last = folder.rfind('/');
    return "..." + folder.substr(folder.rfind('/', last - 1));
}

const std::array<int, 10>& BandwidthChoices()
{
    // The order is that of the combo box, not of size. The 0 must stay last: it stands for the own
    // value, both in BandwidthIndex and in the combo's handler.
    static const std::array<int, 10> choices{56, 64, 128, 1000, 2000, 3000, 6000, 1544, 44000, 0};
    return choices;
}

CGeneralSettingsForm::CGeneralSettingsForm() : CRivoFormView(IDD)
{
    m_values.clientName = GetProfileString(kSection, "MP3ClientName", ApplicationTitle().c_str());
}

CGeneralSettingsForm::Values CGeneralSettingsForm::Defaults()
{
    Values defaults;
    defaults.bandwidth = 1000;
    defaults.clientName = ApplicationTitle();
    return defaults;
}

void CGeneralSettingsForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    const UINT sections[] = {IDC_RADIO_SECTION, IDC_BURN_SECTION, IDC_RIPPER_SECTION};
    const UINT icons[] = {221, 184, 208};
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        SetUpSectionLabel(m_sections[i], sections[i], this, icons[i]);
    SetUpLinkButton(m_buttons[0], IDC_BACK_PAGE, this);
    SetUpSkinButton(m_buttons[1], IDC_DEFAULTS, this);
    SetUpSkinButton(m_buttons[2], IDC_UNDO, this);
    SetUpSkinButton(m_buttons[3], IDC_ACCEPT, this);
    const UINT checks[] = {IDC_BUP, IDC_SKIP_ERRORS, IDC_HIDE_PREVIEW};
    for (std::size_t i = 0; i < m_checks.size(); ++i)
        m_checks[i].SubclassDlgItem(checks[i], this);
    // The bandwidths are fixed, so filling once is enough; the radio's path patterns contain the
    // music folder, so the pattern combos are filled again on each activation.
    FillBandwidthCombo();
    for (UINT id : {IDC_RADIO_SECTION, IDC_BURN_SECTION, IDC_RIPPER_SECTION, IDC_RADIO_PATTERN, IDC_RIPPER_PATTERN})
        BindCtl(static_cast<int>(id), 0, 0, 1, 0);
    BindCtl(IDC_BACK_PAGE, 0, 1, 0, 0);
    for (UINT id : {IDC_DEFAULTS, IDC_UNDO, IDC_ACCEPT})
        BindCtl(static_cast<int>(id), 1, 1, 0, 0);
    BindCtl(IDC_BANDWIDTH, 0, 0, 0.5, 0);
    BindCtl(IDC_CLIENT_NAME, 0, 0, 0.5, 0);
    BindCtl(IDC_KBIT_LABEL, 0.5, 0, 0, 0);
    BindCtl(IDC_BANDWIDTH_KBIT, 0.5, 0, 0.5, 0);
}

void CGeneralSettingsForm::FillBandwidthCombo()
{
    for (const char* text : kBandwidthTexts)
        AddComboItem(this, IDC_BANDWIDTH, text);
    AddComboItem(this, IDC_BANDWIDTH, LoadStringResource(kConfigureBandwidth));
}

void CGeneralSettingsForm::FillPatternCombos()
{
    const std::string folder = ShortenMusicFolder(MusicFolder());
    auto refill = [this](UINT id, const UINT* strings, const std::string& folder) {
        // Emptying the list loses the selection, so it is remembered here and set again
        // afterwards.
        const int selected = ComboSelection(this, id);
        GetDlgItem(static_cast<int>(id))->SendMessage(CB_RESETCONTENT);
        for (int i = 0; i < 4; ++i)
            AddComboItem(this, id, FormatPattern(strings[i], folder));
        SelectComboItem(this, id, selected);
    };
    refill(IDC_RADIO_PATTERN, kRadioPatterns, folder);
    refill(IDC_RIPPER_PATTERN, kRipperPatterns, folder);
}

void CGeneralSettingsForm::OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    if (activate) {
        // The combos need their entries before Load can select one. Load leaves the form marked as
        // modified, so the flag is cleared after it.
        FillPatternCombos();
        Load();
        SetModified(false);
    } else {
        // Leaving the page saves without asking, even if Accept was not pressed.
        Save();
    }
    CRivoFormView::OnActivateView(activate, activated, deactivated);
}

void CGeneralSettingsForm::ApplyDefaults()
{
    m_values = Defaults();
}

void CGeneralSettingsForm::Load()
{
    SetModified(true);
    // The defaults go in first, because each read passes the current field as its fallback:
    // without a stored "Bandwidth" the value stays at 1000.
    ApplyDefaults();
    Values& v = m_values;
    auto readInt = [](const char* name, int current) {
        return static_cast<int>(GetProfileInt(kSection, name, current));
    };
    v.bandwidth = readInt("Bandwidth", v.bandwidth);
    v.pause = readInt("AudioCDTrackPregap", v.pause);
    v.radioPattern = readInt("PathNaming", v.radioPattern);
    v.clientName = GetProfileString(kSection, "MP3ClientName", v.clientName.c_str());
    v.ripperPattern = readInt("RipperPathNaming", v.ripperPattern);
    v.bup = readInt("BUP", v.bup);
    v.skipErrors = readInt("SkipErrorMessages", v.skipErrors);
    v.hidePreview = readInt("HidePreview", v.hidePreview);
    Show();
}

void CGeneralSettingsForm::ShowBandwidth()
{
    SelectComboItem(this, IDC_BANDWIDTH, BandwidthIndex(m_values.bandwidth));
    SetDlgItemText(IDC_BANDWIDTH_KBIT, std::to_string(m_values.bandwidth).c_str());
}

void CGeneralSettingsForm::Show()
{
    ShowBandwidth();
    SetDlgItemText(IDC_PAUSE, std::to_string(m_values.pause).c_str());
    SetDlgItemText(IDC_CLIENT_NAME, m_values.clientName.c_str());
    SelectComboItem(this, IDC_RADIO_PATTERN, m_values.radioPattern);
    SelectComboItem(this, IDC_RIPPER_PATTERN, m_values.ripperPattern);
    SetChecked(this, IDC_BUP, m_values.bup != 0);
    SetChecked(this, IDC_SKIP_ERRORS, m_values.skipErrors != 0);
    SetChecked(this, IDC_HIDE_PREVIEW, m_values.hidePreview != 0);
}

void CGeneralSettingsForm::Save()
{
    Values& v = m_values;
    v.radioPattern = ComboSelection(this, IDC_RADIO_PATTERN);
    v.ripperPattern = ComboSelection(this, IDC_RIPPER_PATTERN);
    // Seven characters limit the number to 9999999, well within an int; "12345678" is cut to
    // 1234567.
    const int bandwidth = std::atoi(LimitText(GetDlgItemText(IDC_BANDWIDTH_KBIT), kBandwidthChars).c_str());
    // No bandwidth would refuse every station: the stored one stays.
    v.bandwidth = bandwidth > 0 ? bandwidth : static_cast<int>(GetProfileInt(kSection, "Bandwidth", 1000));
    v.pause = std::clamp(DlgItemInt(this, IDC_PAUSE), 0, kLongestPause);
    v.clientName = LimitText(GetDlgItemText(IDC_CLIENT_NAME), kClientNameChars);
    v.bup = IsChecked(this, IDC_BUP);
    v.skipErrors = IsChecked(this, IDC_SKIP_ERRORS);
    v.hidePreview = IsChecked(this, IDC_HIDE_PREVIEW);
    WriteProfileInt(kSection, "PathNaming", v.radioPattern);
    WriteProfileInt(kSection, "Bandwidth", v.bandwidth);
    WriteProfileInt(kSection, "BUP", v.bup);
    WriteProfileInt(kSection, "SkipErrorMessages", v.skipErrors);
    WriteProfileInt(kSection, "HidePreview", v.hidePreview);
    WriteProfileInt(kSection, "AudioCDTrackPregap", v.pause);
    WriteProfileInt(kSection, "RipperPathNaming", v.ripperPattern);
    WriteProfileString(kSection, "MP3ClientName", v.clientName.c_str());
    // The running application's copies are set as well, so they agree with what was just written
    // to the profile.
    if (CAurivoApp* app = GetAurivoApp()) {
        app->m_nBandwidth = v.bandwidth;
        app->m_bBUP = v.bup ? TRUE : FALSE;
        app->m_nAudioCDTrackPregap = v.pause;
    }
    // The box may still hold the refused input, so it is set back to the value kept. This comes
    // before the flag is cleared, because a changed text comes back as EN_CHANGE, which sets the
    // flag.
    if (bandwidth <= 0)
        ShowBandwidth();
    SetModified(false);
}

void CGeneralSettingsForm::SetModified(bool modified)
{
    m_bModified = modified;
    for (UINT id : {IDC_UNDO, IDC_ACCEPT})
        if (CWnd* button = GetDlgItem(static_cast<int>(id)))
            button->EnableWindow(modified ? TRUE : FALSE);
}

void CGeneralSettingsForm::OnPauseChanged()
{
    SetModified(true);
    m_values.pause = DlgItemInt(this, IDC_PAUSE);
    // The box is rewritten just for values outside 0 to 99, so normal typing is not disturbed: 120
    // becomes 99 and -3 becomes 0. The new text raises EN_CHANGE again, and that second pass finds
    // a valid value and stops.
    if (m_values.pause < 0 || m_values.pause > kLongestPause) {
        m_values.pause = std::clamp(m_values.pause, 0, kLongestPause);
        SetDlgItemText(IDC_PAUSE, std::to_string(m_values.pause).c_str());
    }
}

bool CGeneralSettingsForm::OnCommand(UINT id, UINT code)
{
    // The first switch takes the settings' controls and reports their notifications as handled
    // whatever the code; the second deals with the buttons and needs BN_CLICKED.
    switch (id) {
    case IDC_BANDWIDTH:
        if (code == CBN_SELCHANGE) {
            SetModified(true);
            const int index = ComboSelection(this, IDC_BANDWIDTH);
            // The own value, 0, leaves the number as it is for the user to edit. The test for a
            // negative index must come first, since the index goes into the array.
            if (index >= 0 && BandwidthChoices()[static_cast<std::size_t>(index)] != 0)
                SetDlgItemText(IDC_BANDWIDTH_KBIT,
                               std::to_string(BandwidthChoices()[static_cast<std::size_t>(index)]).c_str());
        }
        return true;
    case IDC_BANDWIDTH_KBIT:
        if (code == EN_CHANGE) {
            // The combo follows the typing: on the way to 1000, the values 1, 10 and 100 select
            // the own value, then 1000 selects entry 3.
            m_values.bandwidth = DlgItemInt(this, IDC_BANDWIDTH_KBIT);
            SelectComboItem(this, IDC_BANDWIDTH, BandwidthIndex(m_values.bandwidth));
            SetModified(true);
        }
        return true;
    case IDC_PAUSE:
        if (code == EN_CHANGE)
            OnPauseChanged();
        return true;
    case IDC_RADIO_PATTERN:
    case IDC_RIPPER_PATTERN:
        if (code == CBN_SELCHANGE)
            SetModified(true);
        return true;
    case IDC_SKIP_ERRORS:
    case IDC_BUP:
    case IDC_HIDE_PREVIEW:
        if (code == BN_CLICKED)
            SetModified(true);
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_DEFAULTS:
        // The defaults are shown but not yet stored, so Undo still brings the profile's values
        // back.
        SetModified(true);
        ApplyDefaults();
        Show();
        return true;
    case IDC_UNDO:
        // Reads the profile again and so drops the edits; the flag is cleared last, since Load
        // sets it.
        Load();
        SetModified(false);
        return true;
    case IDC_ACCEPT:
        Save();
        return true;
    case IDC_BACK_PAGE:
        if (CAurivoApp* app = GetAurivoApp())
            app->GoBack();
        return true;
    }
    return false;
}

BOOL CGeneralSettingsForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The low word is the control's id, the high word its notification code. What OnCommand does
    // not take goes on to the base class.
    if (message == WM_COMMAND &&
        OnCommand(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)))) {
        *result = 0;
        return TRUE;
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

void RegisterGeneralSettingsForm()
{
    // Texts and template are registered ahead of the factory, so they are in place by the time a
    // form is made.
    RegisterGeneralSettingsResources();
    RegisterTaskForm(TASK_GENERAL, [] { return std::make_unique<CGeneralSettingsForm>(); });
}

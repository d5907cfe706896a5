/*
 * Runs the ripping form's window: it restores the settings, wires the engine's callbacks, builds
 * the controls and the tree, and turns window messages into loads, runs and encoder settings. The
 * constructor works without a window; OnInitialUpdate builds the controls and sets m_ready last,
 * and the handlers that load a source or adjust widths do nothing until then. The chosen format
 * and slider position meet in CommitQuality, which derives m_settings and the quality text from
 * them. Both the window's end and the destructor stop a run that is still going.
 */
#include "app/rip/ConvertDvdForm2.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/rip/ConvertDvdForm2Items.h"
#include "app/rip/PropertyMessages.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/win/Profile.h"
#include "platform/win/SpecialFolders.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ripform;

namespace {

constexpr UINT kSourceBrowseFlags = 0x241, kDestinationBrowseFlags = 0x51;
constexpr DWORD kTreeStyle = 0x50810000;
// Paired by index with m_plainLabels in SetUpControls and SetPlainLabel, so both must keep the
// same order and length.
constexpr UINT kPlainLabels[] = {CConvertDvdForm2::IDC_ELAPSED, CConvertDvdForm2::IDC_ESTIMATED,
                                 CConvertDvdForm2::IDC_SIZE, CConvertDvdForm2::IDC_FILE,
                                 CConvertDvdForm2::IDC_QUALITY_TEXT};

// Each format keeps the slider position it was last given.
std::string QualityKey(int format)
{
    // Keyed by the format's number, not its row in the list, so the stored value follows the
    // format when the rows change: format 2 gives "DvdConvComboFormatIndex2".
    return "DvdConvComboFormatIndex" + std::to_string(format);
}

// Screen coordinates serve here because only the difference of the edges is used; a missing
// control gives 0.
int Width(CWnd* parent, UINT id)
{
    RECT rect{};
    if (CWnd* item = parent->GetDlgItem(static_cast<int>(id)))
        item->GetWindowRect(&rect);
    return RectWidth(rect);
}

// Keeps the control's left, top and height. The rectangle is turned into the parent's client
// coordinates because MoveWindow takes those for a child; widths below 20 become 20.
void SetWidth(CWnd* parent, UINT id, int width)
{
    CWnd* item = parent->GetDlgItem(static_cast<int>(id));
    if (!item)
        return;
    RECT rect;
    item->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    item->MoveWindow(rect.left, rect.top, std::max(width, 20), rect.bottom - rect.top);
}

} // namespace

CConvertDvdForm2::CConvertDvdForm2()
    : CRivoFormView(IDD), m_sourceEdit(TRUE, kSourceBrowseFlags), m_destinationEdit(TRUE, kSourceBrowseFlags)
{
    m_destination = GetProfileString(kSection, "Dvd2DstPath", "");
    if (m_destination.empty()) {
        CVRXFileTool::GetFolderPath(nullptr, CSIDL_MYMUSIC, nullptr, 0, m_destination);
        const CAurivoApp* app = GetAurivoApp();
        m_destination += (app && !app->m_strTitle.empty() ? app->m_strTitle : std::string("Melodara Audio Studio")) + "/";
    }
    m_tagLimit = static_cast<int>(GetProfileInt(kSection, "TagsMaxLength", 0));
    m_patternIndex = std::clamp(static_cast<int>(GetProfileInt(kSection, "RipperPathNaming", 0)), 0, 3);
    m_skipErrorMessages = GetProfileInt(kSection, "SkipErrorMessages", 0) != 0;
    m_hidePreview = GetProfileInt(kSection, "HidePreview", 0) != 0;
    // The disc's CDDB names arrive after the load: the tree shows them then,
    // and a start asked for meanwhile runs with them.
    m_sources.SetLookedUpHandler([this] {
        // The names are filled in before a waiting start goes on. The exchange clears the request
        // as it reads it, so one press starts one run and not another at the next look-up.
        if (m_sources.GetCount() > 0)
            FillNames(*m_sources.GetAt(0));
        Invalidate();
        if (std::exchange(m_startWhenLookedUp, false))
            StartRun();
    });
    m_engine.SetStartCallback(&StartCallback, this);
    m_engine.SetEndCallback(&EndCallback, this);
    m_engine.SetProgressCallback(&ProgressCallback, this);
    m_engine.SetErrorCallback(&ErrorCallback, this);
    if (CAurivoApp* app = GetAurivoApp())
        m_deviceChanges = app->m_DeviceChangeHandler.AddObserver(*this);
}

CConvertDvdForm2::~CConvertDvdForm2()
{
    // Notifications and the look-up end first, as both call into this object.
    m_deviceChanges.Cancel();
    m_sources.StopLookUp();
    // A form that goes without its window's end (the program's) during a
    // run stops it as that end does.
    const bool running = m_running.exchange(false);
    // m_running is already false here, so progress still queued is dropped; its old value tells
    // whether a run has to be logged as cut short. The log closes last because LogLeftOut still
    // needs it.
    StopEngine();
    if (running) {
        OfferStopToTheEnd(false);
        LogLeftOut(true);
    }
    ReleaseRunNames();
    CloseLog();
}

int CConvertDvdForm2::Ask(const std::string& text, UINT type)
{
    return AfxMessageBox(text, type);
}

HRESULT CConvertDvdForm2::StartEngine()
{
    return m_engine.Start();
}

std::vector<DvdAudioTask> CConvertDvdForm2::LastTasks() const
{
    return m_lastTasks;
}

// --- initial update and layout -------------------------------------------------

void CConvertDvdForm2::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    if (const CAurivoApp* app = GetAurivoApp()) {
        const Mp3CodecProbe& codecs = app->m_Mp3Codecs;
        m_encoders = RipMp3Encoders{codecs.m_bL3CodecaOpened != FALSE, codecs.m_bL3CodecpOpened != FALSE,
                                    codecs.m_bLameFound != FALSE}
                         .BestOnly();
    }
    // The encoders are known by now, as the format rows and the slider's range depend on them. The
    // controls are taken over before FillFormats, which sends to the slider, and the tree is made
    // before it is bound, since SetUpTree replaces the window behind IDC_TREE.
    SetUpControls();
    SetUpTree();
    BindCtl(IDC_TREE, 0, 0, 1, 1);
    // The source edit and the drive list beside it share the form's growth:
    // both show the drive's name.
    BindCtl(IDC_SOURCE, 0, 0, 0.5, 0);
    // The four numbers are the shares of the form's growth that go to left, top, width and height:
    // when the form is 100 wider, the source edit grows by 50, and the drive list moves by 50 and
    // grows by 50.
    BindCtl(IDC_DRIVES, 0.5, 0, 0.5, 0);
    for (UINT id : {IDC_DESTINATION_SECTION, IDC_PROGRESS, IDC_FILE, IDC_DESTINATION})
        BindCtl(static_cast<int>(id), 0, 1, 1, 0);
    for (UINT id : {IDC_PREVIEW_SECTION, IDC_START, IDC_PREVIEW})
        BindCtl(static_cast<int>(id), 1, 1, 0, 0);
    for (UINT id : {IDC_OUTPUT_SECTION, IDC_ELAPSED, IDC_ESTIMATED, IDC_ESTIMATED_LABEL, IDC_ELAPSED_LABEL,
                    IDC_SIZE_LABEL, IDC_SIZE, IDC_FILE_LABEL, IDC_FORMAT_LABEL, IDC_QUALITY_LABEL, IDC_QUALITY_TEXT,
                    IDC_FORMAT, IDC_QUALITY, IDC_DESTINATION_LABEL})
        BindCtl(static_cast<int>(id), 0, 1, 0, 0);
    for (UINT id : {IDC_SOURCE_SECTION, IDC_SELECTION_LABEL, IDC_SOURCE_LABEL})
        BindCtl(static_cast<int>(id), 0, 0, 0, 0);
    FillFormats();
    m_sourceEdit.m_strDefaultFolder = GetProfileString(kSection, "Dvd2SrcPath", "");
    m_sourceEdit.m_nFlags = kSourceBrowseFlags;
    m_destinationEdit.m_nFlags = kDestinationBrowseFlags;
    SetDlgItemText(IDC_DESTINATION, m_destination.c_str());
    m_initialFormatWidth = Width(this, IDC_FORMAT);
    RECT client;
    GetClientRect(&client);
    m_initialFormWidth = RectWidth(client);
    SetRunning(false);
    SetDlgItemText(IDC_NO_DRIVE, LoadStringResource(IDS_RIP_NO_DRIVE).c_str());
    BindCtl(IDC_NO_DRIVE, 0, 0, 1, 1);
    ShowDriveNotice();
    // Set last: a WM_SIZE handled earlier could find the base widths for ApplyWidthRules still 0,
    // and changes in the edits or the drive list during the set-up could start a load.
    m_ready = true;
}

// Without a drive and before a folder is loaded, the tree's place says why
// it is empty and how a disc image becomes a drive.
void CConvertDvdForm2::ShowDriveNotice()
{
    const bool none = m_drives.GetCount() == 0 && !m_hasSource;
    ShowDlgItem(this, IDC_NO_DRIVE, none);
    ShowDlgItem(this, IDC_TREE, !none);
}

void CConvertDvdForm2::SetUpControls()
{
    m_quality.SubclassDlgItem(IDC_QUALITY, this);
    m_quality.m_crThumb = 0x8E6226;
    m_quality.m_crThumbPressed = 0xB98033;
    // Entry i of both arrays belongs to m_sections[i], so they must hold as many entries as it
    // does; entry 4, the selection label, gets its own colours below and ends up hidden.
    const UINT sections[] = {IDC_DESTINATION_SECTION, IDC_OUTPUT_SECTION, IDC_SOURCE_SECTION, IDC_PREVIEW_SECTION,
                             IDC_SELECTION_LABEL};
    const UINT icons[] = {208, 211, 210, 312, 304};
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        SetUpSectionLabel(m_sections[i], sections[i], this, icons[i]);
    m_sections[4].SetTextColors(0, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), false);
    for (std::size_t i = 0; i < m_plainLabels.size(); ++i)
        if (m_plainLabels[i].SubclassDlgItem(kPlainLabels[i], this))
            m_plainLabels[i].SetNoBackground(true, false);
    SetUpSkinButton(m_start, IDC_START, this);
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);
    m_sourceEdit.AttachToDialogItem(this, IDC_SOURCE);
    m_destinationEdit.AttachToDialogItem(this, IDC_DESTINATION);
    CDataExchange dx(this, FALSE);
    DDX_PhyDriveCombo(&dx, IDC_DRIVES, m_drives, m_driveDoc, 0);
    ShowDlgItem(this, IDC_SELECTION_LABEL, false);
    SetUpPreview();
}

// The labels drawn without a background repaint what lies under them when
// their text changes.
void CConvertDvdForm2::SetPlainLabel(UINT id, const std::string& text)
{
    for (std::size_t i = 0; i < m_plainLabels.size(); ++i)
        if (kPlainLabels[i] == id)
            m_plainLabels[i].SetLabelText(text);
}

// Choosing an item only shows its title; it is opened when the user
// presses play.
void CConvertDvdForm2::SetUpPreview()
{
    if (!m_preview.SubclassDlgItem(IDC_PREVIEW, this))
        return;
    MediaPlayerStyle style;
    style.buttonImages[MPB_PLAY] = IDB_PREVIEW_PLAY;
    style.buttonImages[MPB_STOP] = IDB_PREVIEW_STOP;
    style.buttonImages[MPB_PAUSE] = IDB_PREVIEW_PAUSE;
    style.buttonImages[MPB_PREVIOUS] = IDB_PREVIEW_PREVIOUS;
    style.buttonImages[MPB_NEXT] = IDB_PREVIEW_NEXT;
    m_preview.SetStyle(style, true);
    m_preview.m_ownerCallback = &PreviewEvent;
    m_preview.m_ownerData = this;
    m_preview.m_deferredOpen = 1;
    m_preview.m_deferredLoaded = 0;
}

// Acts on none of the player's events. The context is the form given in SetUpPreview; if it is
// null, the call is reported as E_UNEXPECTED and ReportError's result is returned.
int CConvertDvdForm2::PreviewEvent(void* context, MediaPlayerEvent* /*event*/)
{
    if (context)
        return 0;
    return ReportError(theTrace, ".\\ConvertDvdForm2.cpp", 271, E_UNEXPECTED);
}

BOOL CConvertDvdForm2::PreTranslateMessage(MSG* msg)
{
    if (m_preview.m_hWnd && m_preview.PreTranslateMessage(msg))
        return TRUE;
    return CRivoFormView::PreTranslateMessage(msg);
}

void CConvertDvdForm2::SetUpTree()
{
    // The placeholder only lends its place and id. It is destroyed before the tree is created so
    // that IDC_TREE names one window; without it m_tree stays null, which ApplyWidthRules tests.
    CWnd* placeholder = GetDlgItem(IDC_TREE);
    if (!placeholder)
        return;
    RECT rect;
    placeholder->GetWindowRect(&rect);
    ScreenToClient(&rect);
    placeholder->DestroyWindow();
    m_tree = std::make_unique<CBCGPropListCustom>(this);
    m_tree->Create(kTreeStyle, rect, this, IDC_TREE);
}

// The format list and the slider keep their gap to the preview; without the
// preview they take its place too.
void CConvertDvdForm2::ApplyWidthRules()
{
    if (!m_tree || !m_ready)
        return;
    RECT client;
    GetClientRect(&client);
    // Worked out from the first layout each time, so repeated sizing adds up no error. With a
    // format list first 200 wide in a form of 800, a form of 900 gives 300; with the preview
    // hidden and its section 250 wide, it is 300 + 250 + 10 = 560.
    int width = m_initialFormatWidth + RectWidth(client) - m_initialFormWidth;
    if (m_hidePreview)
        width += Width(this, IDC_PREVIEW_SECTION) + 10;
    SetWidth(this, IDC_FORMAT, width);
    SetWidth(this, IDC_QUALITY, width);
}

void CConvertDvdForm2::OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CRivoFormView::OnActivateView(activate, activated, deactivated);
    if (!activate)
        return;
    ReadActivationSettings();
    ShowDlgItem(this, IDC_PREVIEW_SECTION, !m_hidePreview);
    ShowDlgItem(this, IDC_PREVIEW, !m_hidePreview);
    ApplyWidthRules();
    // The drive the list shows is the source until the user picks another.
    if (m_ready && m_sourceText.empty() && GetDlgItemText(IDC_SOURCE).empty())
        OnDriveChosen();
}

// The values in use serve as the defaults, so a missing entry leaves them as they are; only the
// tag limit falls back to 0.
void CConvertDvdForm2::ReadActivationSettings()
{
    m_destination = GetProfileString(kSection, "Dvd2DstPath", m_destination.c_str());
    m_tagLimit = static_cast<int>(GetProfileInt(kSection, "TagsMaxLength", 0));
    m_patternIndex = std::clamp(static_cast<int>(GetProfileInt(kSection, "RipperPathNaming", m_patternIndex)), 0, 3);
    m_skipErrorMessages = GetProfileInt(kSection, "SkipErrorMessages", m_skipErrorMessages ? 1 : 0) != 0;
    m_hidePreview = GetProfileInt(kSection, "HidePreview", m_hidePreview ? 1 : 0) != 0;
}

// --- format and quality --------------------------------------------------------

void CConvertDvdForm2::FillFormats()
{
    CWnd* combo = GetDlgItem(IDC_FORMAT);
    combo->SendMessage(CB_RESETCONTENT);
    const auto entries = RipFormatEntries(m_encoders);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        AddComboItem(this, IDC_FORMAT, LoadStringResource(entries[i].second));
        // The format's number travels with its row, because the row's index varies with the
        // encoders. The index is taken to be i, so the combo box must keep the order of adding; a
        // sorted one would pair numbers with the wrong texts.
        combo->SendMessage(CB_SETITEMDATA, i, static_cast<LPARAM>(entries[i].first));
    }
    m_formatSelection = static_cast<int>(GetProfileInt(kSection, "DvdComboSel", 0));
    // The list may be shorter than when the selection was stored; a row that is gone falls back to
    // the first.
    if (m_formatSelection < 0 || m_formatSelection >= static_cast<int>(entries.size()))
        m_formatSelection = 0;
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the format has to be applied by a direct call.
    combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(m_formatSelection));
    ApplyFormat();
}

int CConvertDvdForm2::SelectedFormat() const
{
    const int selection = ComboSelection(this, IDC_FORMAT);
    if (selection < 0)
        return kRipWav;
    return static_cast<int>(GetDlgItem(IDC_FORMAT)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(selection)));
}

void CConvertDvdForm2::ApplyFormat()
{
    m_formatSelection = std::max(ComboSelection(this, IDC_FORMAT), 0);
    WriteProfileInt(kSection, "DvdComboSel", m_formatSelection);
    const int format = SelectedFormat();
    m_qualityIndex = static_cast<int>(GetProfileInt(kSection, QualityKey(format).c_str(), RipDefaultQuality(format)));
    const RipSliderRange range = RipSliderRangeOf(format, m_encoders);
    // The range goes first because a trackbar limits a new position to its current range: with an
    // old range of 0 to 3, a position of 5 would end at 3.
    m_quality.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(range.low, range.high));
    m_quality.SendMessage(TBM_SETPOS, TRUE, RipClampQuality(format, m_qualityIndex, m_encoders));
    // Reads the slider back, so a stored position outside the range is replaced in the profile by
    // the clamped one.
    CommitQuality(true);
}

void CConvertDvdForm2::CommitQuality(bool store)
{
    const int format = SelectedFormat();
    const int position = static_cast<int>(m_quality.SendMessage(TBM_GETPOS));
    // During a drag store is false: m_settings and the text follow the slider, while the profile
    // and m_qualityIndex keep the last committed position until TB_ENDTRACK.
    if (store) {
        m_qualityIndex = position;
        WriteProfileInt(kSection, QualityKey(format).c_str(), m_qualityIndex);
    }
    m_settings = RipSettingsOf(format, position, m_encoders);
    SetPlainLabel(IDC_QUALITY_TEXT, RipQualityText(format, position, m_settings));
}

// --- messages --------------------------------------------------------------------------

BOOL CConvertDvdForm2::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && OnCommand(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)))) {
        *result = 0;
        return TRUE;
    }
    // The edits' choices made with their browse buttons (a text put in by
    // the program sends no change).
    if (message == CVRXEditFileOrFolder::s_uiRegMsgId_Clicked && m_ready) {
        if (reinterpret_cast<CWnd*>(wParam) == &m_sourceEdit)
            LoadSource();
        else if (reinterpret_cast<CWnd*>(wParam) == &m_destinationEdit)
            OnDestinationChanged();
        *result = 0;
        return TRUE;
    }
    switch (message) {
    case WM_RIP_PROPERTY:
        OnTreeMessage(wParam, reinterpret_cast<CBCGProp*>(lParam));
        *result = 0;
        return TRUE;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) != m_quality.m_hWnd)
            break;
        CommitQuality(LOWORD(static_cast<DWORD>(wParam)) == TB_ENDTRACK);
        *result = 0;
        return TRUE;
    case WM_TIMER:
        if (wParam == kClockTimer)
            OnClockTimer();
        else if (wParam == kPreviewTimer)
            OnPreviewTimer();
        else
            break;
        *result = 0;
        return TRUE;
    case WM_DESTROY:
        // Look-up and run both end while the window still exists. The message then goes on to the
        // base class for the usual clean-up.
        m_sources.StopLookUp();
        if (m_running)
            Stop(true);
        break;
    case WM_SIZE: {
        // The base class lays out the form first, so that the width rules have the last word on
        // the format list and the slider.
        const BOOL handled = CRivoFormView::OnWndMsg(message, wParam, lParam, result);
        ApplyWidthRules();
        return handled;
    }
    default:
        break;
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

// The title commands (the group menu's select and deselect all among
// them) and the bar entry wait for the end of a run.
void CConvertDvdForm2::OnUpdateCommand(CCmdUI& cmdUI)
{
    constexpr UINT kBarEntry = 0xE800, kFirstTitleCommand = 32871, kLastTitleCommand = 32875;
    if (cmdUI.m_nID == kBarEntry || (cmdUI.m_nID >= kFirstTitleCommand && cmdUI.m_nID <= kLastTitleCommand))
        cmdUI.Enable(!m_running);
}

bool CConvertDvdForm2::OnCommand(UINT id, UINT code)
{
    // True means the command goes no further; a notification that comes before m_ready from the
    // edits or the drive list falls to the base class. Select and deselect all send their own id
    // as the property message's code, with no item, so they end in OnTreeMessage like the tree's
    // own messages.
    if (id == IDC_START && code == BN_CLICKED)
        StartOrStop();
    else if (id == IDC_FORMAT && code == CBN_SELCHANGE)
        ApplyFormat();
    else if (id == IDC_SOURCE && code == EN_CHANGE && m_ready)
        LoadSource();
    else if (id == IDC_DESTINATION && code == EN_CHANGE && m_ready)
        OnDestinationChanged();
    else if (id == IDC_DRIVES && code == CBN_SELCHANGE && m_ready)
        OnDriveChosen();
    else if (id == ID_RIP_SELECT_ALL_TITLES || id == ID_RIP_DESELECT_ALL_TITLES)
        SendMessage(WM_RIP_PROPERTY, id, 0);
    else
        return false;
    return true;
}

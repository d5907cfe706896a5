#include "app/rip/ConvertDvdForm2.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/MainFrame.h"
#include "app/rip/CheckBoxGroupCustom.h"
#include "app/rip/CheckBoxPropCustom.h"
#include "app/rip/EditPropCustom.h"
#include "app/rip/PropertyMessages.h"
#include "app/rip/RipNaming.h"
#include "medialib/DSLibSourceType.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Profile.h"
#include "platform/win/ShellOpen.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/StringTable.h"
#include "platform/win/Utf8Text.h"
#include "platform/win/WinErrors.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTime.h"
#include "vrx/VRXTrace.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/discdevice/Devices.h"
#include "vrx/discdevice/UiQuestion.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace {

constexpr const char* kSection = "Settings";
constexpr UINT kSourceBrowseFlags = 0x241, kDestinationBrowseFlags = 0x51;
constexpr DWORD kTreeStyle = 0x50810000;
constexpr WPARAM kDeviceArrival = 0x8000;
constexpr UINT kTagNameIds[] = {132, 134, 136, 138, 140};
constexpr const char* kTagKeys[] = {"title", "artist", "album", "year", "comment"};
// The file's number, the one its name carries.
constexpr const char* kTrackNumberTag = "tracknumber";
constexpr UINT kRunLabels[] = {CConvertDvdForm2::IDC_ELAPSED_LABEL, CConvertDvdForm2::IDC_ELAPSED,
                               CConvertDvdForm2::IDC_ESTIMATED_LABEL, CConvertDvdForm2::IDC_ESTIMATED,
                               CConvertDvdForm2::IDC_SIZE_LABEL, CConvertDvdForm2::IDC_SIZE,
                               CConvertDvdForm2::IDC_FILE_LABEL, CConvertDvdForm2::IDC_FILE};
constexpr UINT kPlainLabels[] = {CConvertDvdForm2::IDC_ELAPSED, CConvertDvdForm2::IDC_ESTIMATED,
                                 CConvertDvdForm2::IDC_SIZE, CConvertDvdForm2::IDC_FILE,
                                 CConvertDvdForm2::IDC_QUALITY_TEXT};
constexpr double kMegabyte = 1048576.0;
// The most left-out items a start names.
constexpr std::size_t kLeftOutShown = 10;
const char* const kRegionMessage = "DVD reading is not possible! The DVD drive regional code setting does not match "
                                   "the regional code of the DVD medium.";

// Item positions in a title group and in its description group.
enum : int { kPatternItem = 0, kSplitItem = 1, kStreamItem = 2, kDescriptionGroup = 3, kChapterGroup = 4 };
enum : int { kTitleTag = 0, kArtistTag = 1, kAlbumTag = 2, kYearTag = 3, kCommentTag = 4 };
enum : DWORD_PTR { kSplitKind = 1, kStreamKind = 2 };

template <typename... Args>
std::string Format(const std::string& pattern, Args... args)
{
    const int size = std::snprintf(nullptr, 0, pattern.c_str(), args...);
    std::string text(static_cast<std::size_t>(std::max(size, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern.c_str(), args...);
    text.resize(static_cast<std::size_t>(std::max(size, 0)));
    return text;
}

std::string Duration(int64_t span)
{
    std::string text;
    CVRXTime::FormatDurationString(text, CVRXTime(static_cast<LONGLONG>(span)), 3);
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

int64_t NowSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// A chapter as the tree shows it: its number and length, then its name.
std::string ItemName(const CBCGProp& chapter)
{
    std::string name = chapter.GetName();
    name.erase(0, name.find_first_not_of(' '));
    return name + " " + chapter.GetValue();
}

bool IsProgramme(const CBCGProp& group)
{
    const CBCGProp* split = group.GetSubItem(kSplitItem);
    return split && split->GetValue() == LoadStringResource(2437);
}

bool IsByChapter(const CBCGProp& group)
{
    const CBCGProp* split = group.GetSubItem(kSplitItem);
    return split && split->GetValue() == LoadStringResource(2439);
}

CBCGProp* ChapterGroupOf(const CBCGProp& group)
{
    return group.GetSubItem(kChapterGroup);
}

// Each format keeps the slider position it was last given.
std::string QualityKey(int format)
{
    return "DvdConvComboFormatIndex" + std::to_string(format);
}

int Width(CWnd* parent, UINT id)
{
    RECT rect{};
    if (CWnd* item = parent->GetDlgItem(static_cast<int>(id)))
        item->GetWindowRect(&rect);
    return RectWidth(rect);
}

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

// The values a title group holds, read at the start of a run.
struct CConvertDvdForm2::TitleValues {
    std::string stream;
    int title = 0;
    std::string pattern;
    std::string tags[5];
};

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
    // The disc's CDDB names arrive after the load: the tree shows them then.
    m_sources.SetNamedHandler([this] {
        if (m_sources.GetCount() > 0)
            FillNames(*m_sources.GetAt(0));
        Invalidate();
    });
    m_engine.SetStartCallback(&StartCallback, this);
    m_engine.SetEndCallback(&EndCallback, this);
    m_engine.SetProgressCallback(&ProgressCallback, this);
    m_engine.SetErrorCallback(&ErrorCallback, this);
    if (CAurivoApp* app = GetAurivoApp())
        app->m_DeviceChangeHandler.AddObserver(this);
}

CConvertDvdForm2::~CConvertDvdForm2()
{
    m_sources.StopLookUp();
    m_running = false;
    StopEngine();
    ReleaseRunNames();
    CloseLog();
    if (CAurivoApp* app = GetAurivoApp())
        app->m_DeviceChangeHandler.RemoveObserver(this);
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
    SetUpControls();
    SetUpTree();
    BindCtl(IDC_TREE, 0, 0, 1, 1);
    // The source edit and the drive list beside it share the form's growth:
    // both show the drive's name.
    BindCtl(IDC_SOURCE, 0, 0, 0.5, 0);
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
        combo->SendMessage(CB_SETITEMDATA, i, static_cast<LPARAM>(entries[i].first));
    }
    m_formatSelection = static_cast<int>(GetProfileInt(kSection, "DvdComboSel", 0));
    if (m_formatSelection < 0 || m_formatSelection >= static_cast<int>(entries.size()))
        m_formatSelection = 0;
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
    m_quality.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(range.low, range.high));
    m_quality.SendMessage(TBM_SETPOS, TRUE, RipClampQuality(format, m_qualityIndex, m_encoders));
    CommitQuality(true);
}

void CConvertDvdForm2::CommitQuality(bool store)
{
    const int format = SelectedFormat();
    const int position = static_cast<int>(m_quality.SendMessage(TBM_GETPOS));
    if (store) {
        m_qualityIndex = position;
        WriteProfileInt(kSection, QualityKey(format).c_str(), m_qualityIndex);
    }
    m_settings = RipSettingsOf(format, position, m_encoders);
    SetPlainLabel(IDC_QUALITY_TEXT, RipQualityText(format, position, m_settings));
}

// --- source and destination ---------------------------------------------------

void CConvertDvdForm2::OnDestinationChanged()
{
    if (m_running) {
        m_ready = false;
        SetDlgItemText(IDC_DESTINATION, m_destination.c_str());
        m_ready = true;
        return;
    }
    const std::string old = m_destination;
    m_destination = GetDlgItemText(IDC_DESTINATION);
    if (m_destination.empty() || RipIsOnReadOnlyMedium(m_destination)) {
        Ask(LoadStringResource(130), MB_OK | MB_ICONERROR);
        m_destination = old;
        m_ready = false;
        SetDlgItemText(IDC_DESTINATION, m_destination.c_str());
        m_ready = true;
        m_destinationEdit.BrowseForFolder();
        m_destination = GetDlgItemText(IDC_DESTINATION);
    }
    WriteProfileString(kSection, "Dvd2DstPath", m_destination.c_str());
}

// A drive chosen in the list becomes the source; its name is the device
// node or the image the drive reads.
void CConvertDvdForm2::OnDriveChosen()
{
    const int selection = m_drives.GetCurSel();
    if (selection < 0 || m_running)
        return;
    const DWORD data = m_drives.GetItemData(selection);
    if (IsFurtherPhyDriveEntry(data))
        return;
    SetDlgItemText(IDC_SOURCE, Dravix::theDevices().GetDriveLetter(Dravix::UnpackAddress(data)).c_str());
    LoadSource();
}

void CConvertDvdForm2::LoadSource()
{
    m_sourceText = GetDlgItemText(IDC_SOURCE);
    if (m_running || m_sourceText.empty())
        return;
    const HRESULT hr = m_sources.LoadSource(m_sourceText);
    if (hr == E_ACCESSDENIED) {
        Ask(kRegionMessage, MB_OK | MB_ICONERROR);
        return;
    }
    if (FAILED(hr)) {
        ClearTree();
        Ask(LoadStringResource(IDS_RIP_CANNOT_LOAD), MB_OK | MB_ICONERROR);
        return;
    }
    if (m_sources.GetCount() == 0) {
        // The list has said why; the tree of the source before goes, so
        // that nothing is ripped against a source that did not load.
        ClearTree();
        return;
    }
    WriteProfileString(kSection, "Dvd2SrcPath", m_sourceText.c_str());
    m_segmentSourcePath = RipSegmentSourcePath(m_sourceText, m_sources.GetAt(0)->sourceKind == SOURCETYPE_DVD);
    ReadDiscLabel();
    BuildTree(*m_sources.GetAt(0));
    Invalidate();
    m_preview.OpenFile(m_sourceText);
    m_preview.SetTitleText("", true);
}

// A drive (a device node or an image it reads) gives its volume label; a
// folder the name of the folder holding the DVD files.
void CConvertDvdForm2::ReadDiscLabel()
{
    if (IsDirectory(m_sourceText)) {
        m_discLabel = RipFolderLabel(m_segmentSourcePath);
        return;
    }
    CVRXPhyDriveDoc doc;
    doc.ReadDrive(m_sourceText);
    m_discLabel = Lower(doc.m_strLabel);
}

void CConvertDvdForm2::OnDeviceChange(WPARAM event, LPARAM /*data*/)
{
    const CAurivoApp* app = GetAurivoApp();
    if (event == kDeviceArrival && !(app && app->m_bDiscJobBusy))
        LoadSource();
}

// --- the tree ----------------------------------------------------------------------

void CConvertDvdForm2::BuildTree(const CConvertInfoOld& source)
{
    if (!m_tree)
        return;
    m_tree->RemoveAll();
    m_shownKind = source.sourceKind;
    m_shownPath = source.sourcePath;
    m_hasSource = true;
    m_shownTexts.clear();
    std::size_t longest = 0;
    for (std::size_t t = 0; t < source.titles.size(); ++t) {
        m_shownTexts.push_back(TextsOf(source, t));
        m_tree->AddProperty(MakeTitleGroup(source, t, m_shownTexts.back()), FALSE);
        if (source.titles[t].duration > source.titles[longest].duration)
            longest = t;
    }
    if (!source.titles.empty()) {
        auto* group = static_cast<CCheckBoxGroupCustom*>(m_tree->GetProperty(static_cast<int>(longest)));
        group->Expand(TRUE);
        group->m_bChecked = TRUE;
        CBCGProp* chapters = ChapterGroupOf(*group);
        for (int c = 0; chapters && c < chapters->GetSubItemsCount(); ++c)
            static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))->m_bChecked = TRUE;
    }
    m_tree->AdjustLayout();
    m_tree->Invalidate();
    ShowDriveNotice();
}

void CConvertDvdForm2::ClearTree()
{
    if (m_tree)
        m_tree->RemoveAll();
    m_shownTexts.clear();
    m_hasSource = false;
    m_preview.Stop();
    ShowDriveNotice();
    Invalidate();
}

int CConvertDvdForm2::TagLimit() const
{
    const int most = CDSLibDvdAudioEncoder::kTagValueCharacters;
    return m_tagLimit > 0 && m_tagLimit < most ? m_tagLimit : most;
}

// What the items of a title show: texts longer than a tag holds are cut as
// the file would cut them.
CConvertDvdForm2::ShownTexts CConvertDvdForm2::TextsOf(const CConvertInfoOld& source, std::size_t t) const
{
    const std::string label = m_discLabel.empty() ? std::string("DVDAUDIO") : m_discLabel;
    const bool named = source.named != 0;
    auto tag = [&](const std::string& text) { return CutUtf8Characters(text, std::size_t(TagLimit())); };
    ShownTexts texts;
    texts.tags[kTitleTag] = tag(label);
    texts.tags[kArtistTag] = named ? tag(source.artist) : std::string();
    texts.tags[kAlbumTag] = named ? tag(source.album) : std::string();
    texts.tags[kYearTag] = std::to_string(named ? source.year : CurrentYear());
    texts.tags[kCommentTag] = named ? tag(source.comment) : std::string();
    for (const ConvertChapterInfo& chapter : source.titles[t].chapters)
        texts.chapters.push_back(tag(chapter.name.empty() ? label : chapter.name));
    return texts;
}

void CConvertDvdForm2::FillNames(const CConvertInfoOld& source)
{
    if (!m_tree || source.sourcePath != m_shownPath)
        return;
    auto fill = [](CBCGProp* item, std::string& shown, const std::string& fresh) {
        if (item && item->GetValue() == shown) {
            item->SetValue(fresh);
            shown = fresh;
        }
    };
    for (std::size_t t = 0; t < m_shownTexts.size() && t < source.titles.size(); ++t) {
        CBCGProp* group = m_tree->GetProperty(static_cast<int>(t));
        CBCGProp* description = group ? group->GetSubItem(kDescriptionGroup) : nullptr;
        CBCGProp* chapters = group ? ChapterGroupOf(*group) : nullptr;
        if (!description || !chapters)
            continue;
        ShownTexts& shown = m_shownTexts[t];
        const ShownTexts fresh = TextsOf(source, t);
        for (int i = 0; i < 5; ++i)
            fill(description->GetSubItem(i), shown.tags[i], fresh.tags[i]);
        for (std::size_t c = 0; c < shown.chapters.size() && c < fresh.chapters.size(); ++c)
            fill(chapters->GetSubItem(static_cast<int>(c)), shown.chapters[c], fresh.chapters[c]);
    }
    m_tree->Invalidate();
}

CCheckBoxGroupCustom* CConvertDvdForm2::MakeTitleGroup(const CConvertInfoOld& source, std::size_t t,
                                                       const ShownTexts& texts)
{
    const ConvertTitleInfo& title = source.titles[t];
    auto* group = new CCheckBoxGroupCustom(Format(LoadStringResource(2445), int(t + 1), Duration(title.duration).c_str()),
                                           t, FALSE, this);
    group->SetTimes(title.start, title.end);
    group->AllowEdit(TRUE);
    group->Expand(FALSE);

    auto* pattern = new CBCGProp(LoadStringResource(2454), LoadStringResource(kRipPatternIds[m_patternIndex]));
    for (UINT id : kRipPatternIds)
        pattern->AddOption(LoadStringResource(id));
    pattern->AllowEdit(FALSE);
    group->AddSubItem(pattern);

    auto* split = new CBCGProp(LoadStringResource(2444), LoadStringResource(2439), "", t + (kSplitKind << 16));
    split->AddOption(LoadStringResource(2437));
    split->AddOption(LoadStringResource(2439));
    split->AllowEdit(FALSE);
    group->AddSubItem(split);

    auto streamText = [&](std::size_t s) {
        const int id = s < title.streamIds.size() ? title.streamIds[s] : 0;
        return Format(LoadStringResource(2440), title.streamNames[s].c_str(), unsigned(id));
    };
    auto* stream = new CBCGProp(LoadStringResource(32846), title.streamNames.empty() ? std::string() : streamText(0),
                                "", t + (kStreamKind << 16));
    for (std::size_t s = 0; s < title.streamNames.size(); ++s)
        stream->AddOption(streamText(s));
    stream->AllowEdit(FALSE);
    group->AddSubItem(stream);

    auto* description = new CBCGProp(LoadStringResource(141), 0, FALSE);
    description->Expand(FALSE);
    for (int i = 0; i < 5; ++i) {
        const std::string name = LoadStringResource(kTagNameIds[i]);
        description->AddSubItem(i == kYearTag ? new CBCGProp(name, texts.tags[i], "", 0, "DDDD", "____")
                                              : new CEditPropCustom(TagLimit(), name, texts.tags[i]));
    }
    description->GetSubItem(kTitleTag)->Enable(FALSE);
    description->GetSubItem(kTitleTag)->AllowEdit(FALSE);
    group->AddSubItem(description);

    auto* chapters = new CBCGProp(LoadStringResource(2443), 0, FALSE);
    for (std::size_t c = 0; c < title.chapters.size(); ++c) {
        const ConvertChapterInfo& chapter = title.chapters[c];
        auto* item = new CCheckBoxPropCustom(Format(" %02d.  (%s)", int(c + 1), Duration(chapter.end - chapter.start).c_str()),
                                             texts.chapters[c], FALSE, this);
        item->SetMaxLength(TagLimit());
        item->SetData(c);
        item->SetTimes(chapter.start, chapter.end);
        chapters->AddSubItem(item);
    }
    group->AddSubItem(chapters);
    return group;
}

void CConvertDvdForm2::OnTreeMessage(WPARAM code, CBCGProp* item)
{
    if (code == ID_RIP_SELECT_ALL_TITLES || code == ID_RIP_DESELECT_ALL_TITLES) {
        if (!m_running)
            SelectAll(code == ID_RIP_SELECT_ALL_TITLES);
        return;
    }
    if (!item)
        return;
    if (code == kRipPropertyChanged)
        OnValueChanged(item);
    else if (code == kRipItemNameClicked)
        OnChapterClicked(item);
    else if (code == kRipGroupNameClicked)
        OnTitleClicked(item);
}

void CConvertDvdForm2::OnValueChanged(CBCGProp* item)
{
    const DWORD_PTR kind = item->GetData() >> 16;
    const int title = static_cast<int>(item->GetData() & 0xFFFF);
    CBCGProp* group = m_tree->GetProperty(title);
    if (!group || item->GetParent() != group)
        return;
    const std::string& value = item->GetValue();
    const bool programme = value == LoadStringResource(2437);
    if (kind == kSplitKind && (programme || value == LoadStringResource(2439))) {
        CBCGProp* description = group->GetSubItem(kDescriptionGroup);
        CBCGProp* titleTag = description ? description->GetSubItem(kTitleTag) : nullptr;
        if (titleTag) {
            titleTag->Enable(programme);
            titleTag->AllowEdit(programme);
        }
        CBCGProp* chapters = ChapterGroupOf(*group);
        for (int c = 0; chapters && c < chapters->GetSubItemsCount(); ++c) {
            chapters->GetSubItem(c)->Enable(!programme);
            chapters->GetSubItem(c)->AllowEdit(!programme);
        }
        if (chapters) {
            chapters->Enable(!programme);
            chapters->AllowEdit(!programme);
        }
        m_tree->Invalidate();
    } else if (kind == kStreamKind && title == m_titleInPreview) {
        m_previewStreamId = RipStreamId(value);
        m_preview.SelectAudioStream(m_previewStreamId);
    }
}

void CConvertDvdForm2::OnChapterClicked(CBCGProp* item)
{
    CBCGProp* chapters = item->GetParent();
    auto* group = chapters ? dynamic_cast<CCheckBoxGroupCustom*>(chapters->GetParent()) : nullptr;
    if (!group)
        return;
    bool any = false;
    for (int c = 0; c < chapters->GetSubItemsCount(); ++c)
        any = any || static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))->m_bChecked;
    group->m_bChecked = any ? TRUE : FALSE;
    group->Redraw();
    SetPreview(group, static_cast<int>(item->GetData()));
}

void CConvertDvdForm2::OnTitleClicked(CBCGProp* item)
{
    auto* group = dynamic_cast<CCheckBoxGroupCustom*>(item);
    if (!group)
        return;
    if (!IsProgramme(*group)) {
        CBCGProp* chapters = ChapterGroupOf(*group);
        for (int c = 0; chapters && c < chapters->GetSubItemsCount(); ++c) {
            static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))->m_bChecked = group->m_bChecked;
            chapters->GetSubItem(c)->Redraw();
        }
    }
    SetPreview(group, -1);
}

void CConvertDvdForm2::SetPreview(CBCGProp* group, int chapter)
{
    m_previewTitle = static_cast<int>(group->GetData());
    m_previewChapter = chapter;
    const CBCGProp* stream = group->GetSubItem(kStreamItem);
    m_previewStreamId = stream ? RipStreamId(stream->GetValue()) : 0;
    SetTimer(kPreviewTimer, 100);
}

void CConvertDvdForm2::OnPreviewTimer()
{
    KillTimer(kPreviewTimer);
    if (!m_hasSource || m_previewTitle < 0)
        return;
    m_titleInPreview = m_previewTitle;
    // The kind before the item: it names a CD's item a track.
    m_preview.m_discSourceKind = m_shownKind == SOURCETYPE_AudioCD ? SOURCETYPE_AudioCD : GUID_NULL;
    m_preview.OpenDiscItem(m_previewChapter, m_shownPath, m_previewTitle);
    m_preview.SelectAudioStream(m_previewStreamId);
}

void CConvertDvdForm2::SelectAll(bool tick)
{
    for (int t = 0; t < m_tree->GetPropertyCount(); ++t) {
        auto* group = static_cast<CCheckBoxGroupCustom*>(m_tree->GetProperty(t));
        group->m_bChecked = tick ? TRUE : FALSE;
        CBCGProp* chapters = IsByChapter(*group) ? ChapterGroupOf(*group) : nullptr;
        for (int c = 0; chapters && c < chapters->GetSubItemsCount(); ++c)
            static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))->m_bChecked = tick ? TRUE : FALSE;
    }
    m_tree->Invalidate();
}

// --- a run ---------------------------------------------------------------------------

void CConvertDvdForm2::StartOrStop()
{
    if (m_running)
        Stop();
    else
        StartRun();
}

void CConvertDvdForm2::StartRun()
{
    m_destination = GetDlgItemText(IDC_DESTINATION);
    CommitQuality(false);
    if (m_destination.empty()) {
        Ask(LoadStringResource(129), MB_OK | MB_ICONERROR);
        return;
    }
    WriteProfileString(kSection, "Dvd2DstPath", m_destination.c_str());
    m_runDestination = m_destination;
    m_preview.Stop();
    StopEngine();
    m_engine.ClearTasks();
    m_usedNames.clear();
    m_skippedLines.clear();
    m_leftOut.clear();
    ReleaseRunNames();
    m_lastTasks.clear();
    if (!m_hasSource || !m_tree)
        return;
    DvdAudioTask task;
    DvdAudioSegment segment;
    for (int t = 0; t < m_tree->GetPropertyCount(); ++t) {
        CBCGProp& group = *m_tree->GetProperty(t);
        CBCGProp* description = group.GetSubItem(kDescriptionGroup);
        if (!description || !ChapterGroupOf(group))
            continue;
        TitleValues values;
        values.stream = group.GetSubItem(kStreamItem)->GetValue();
        values.title = static_cast<int>(group.GetData());
        values.pattern = group.GetSubItem(kPatternItem)->GetValue();
        for (int i = 0; i < 5; ++i)
            values.tags[i] = description->GetSubItem(i)->GetValue();
        AddTitleTasks(values, static_cast<CCheckBoxGroupCustom&>(group), task, segment);
    }
    m_stoppedFile.clear();
    int count = 0;
    m_engine.GetTaskCount(&count);
    TellLeftOut(count);
    if (count > 0) {
        m_run = std::make_shared<VRX::RunControl>();
        m_questions.SetRunControl(m_run);
        StartEngine();
    }
}

void CConvertDvdForm2::AddTitleTasks(const TitleValues& values, CCheckBoxGroupCustom& group, DvdAudioTask& task,
                                     DvdAudioSegment& segment)
{
    auto prepare = [&](const std::string& title, int number) {
        task.Reset();
        task.ClearSegments();
        task.tags.Clear();
        for (int i = 0; i < 5; ++i)
            task.tags.SetComment(kTagKeys[i], (i == kTitleTag ? title : values.tags[i]).c_str());
        task.tags.SetComment(kTrackNumberTag, std::to_string(number).c_str());
    };
    const std::string& artist = values.tags[kArtistTag];
    const std::string& album = values.tags[kAlbumTag];
    if (IsProgramme(group)) {
        prepare(values.tags[kTitleTag], 1);
        const std::string name = RipFillPattern(values.pattern, values.tags[kTitleTag], artist, album, 1);
        int64_t start = 0, end = 0;
        group.GetTimes(start, end);
        if (group.m_bChecked)
            MakeFile(name, group.GetName(), start, end, -1, values, task, segment);
        return;
    }
    CBCGProp* chapters = ChapterGroupOf(group);
    for (int j = 0; j < chapters->GetSubItemsCount(); ++j) {
        auto* chapter = static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(j));
        prepare(chapter->GetValue(), j + 1);
        const std::string name = RipFillPattern(values.pattern, chapter->GetValue(), artist, album, j + 1);
        int64_t start = 0, end = 0;
        chapter->GetTimes(start, end);
        if (chapter->m_bChecked)
            MakeFile(name, ItemName(*chapter), start, end, j, values, task, segment);
    }
}

void CConvertDvdForm2::MakeFile(std::string name, const std::string& item, int64_t start, int64_t end, int chapter,
                                const TitleValues& values, DvdAudioTask& task, DvdAudioSegment& segment)
{
    name = RipUniqueInRun(name, m_usedNames);
    const int32_t streamId = RipStreamId(values.stream);
    if (streamId <= 0 && m_shownKind == SOURCETYPE_DVD) {
        m_leftOut.push_back(Format(LoadStringResource(IDS_RIP_NO_AUDIO), item.c_str()));
        return;
    }
    if (end - start < kShortestItem) {
        m_leftOut.push_back(Format(LoadStringResource(IDS_RIP_TOO_SHORT), item.c_str()));
        return;
    }
    segment.Reset();
    segment.SetSourcePath(m_segmentSourcePath.c_str());
    segment.sourceKind = m_shownKind;
    segment.title = values.title;
    if (chapter >= 0)
        segment.AddChapter(chapter);
    if (streamId > 0)
        segment.audioStreamId = streamId;
    segment.start = start;
    segment.end = end;
    task.SetAudioFormat(m_settings.bitRate, m_settings.channels, m_settings.sampleRate);
    task.vbrMode = m_settings.vbr ? 1 : 0;
    if (m_settings.vbr)
        task.SetQuality(static_cast<ULONG>(m_settings.vbrQuality));
    task.outputFormat = m_settings.format;
    std::string path = RipOutputPath(m_runDestination, name, RipExtensionOf(m_settings.format));
    // What a stopped run left unfinished holds no name: the new file replaces it.
    const bool unfinished = !path.empty() && path == m_stoppedFile;
    if (path.empty() || (!unfinished && FAILED(CVRXFileTool::MakeUniqueFileName(path, TRUE, 1000, "(%d)", TRUE)))) {
        m_skippedLines.push_back(Format(LoadStringResource(147), (m_runDestination + "/" + name).c_str(),
                                        unsigned(E_FAIL), "no free file name"));
        return;
    }
    CVRXFileTool::CreateFolder(GetFolderOfPath(path));
    task.SetOutputFile(path.c_str());
    task.AddSegment(segment);
    m_engine.AddTask(task);
    m_lastTasks.push_back(task);
}

// Ticked items that make no file are named with the reason; a start that
// has nothing to rip says so.
void CConvertDvdForm2::TellLeftOut(int taskCount)
{
    if (taskCount > 0 && m_leftOut.empty())
        return;
    std::string text = LoadStringResource(taskCount > 0 ? IDS_RIP_SOME_LEFT_OUT
                                          : m_leftOut.empty() ? IDS_RIP_NOTHING_TICKED
                                                              : IDS_RIP_NOTHING_TO_RIP);
    for (std::size_t i = 0; i < m_leftOut.size() && i < kLeftOutShown; ++i)
        text += "\n" + m_leftOut[i];
    if (m_leftOut.size() > kLeftOutShown)
        text += "\n…";
    Ask(text, MB_OK | (taskCount > 0 ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void CConvertDvdForm2::Stop()
{
    m_running = false;
    StopEngine();
    m_stoppedFile = LastWrittenFile();
    SetRunning(false);
}

// The engine works through the tasks in their order and finishes the file
// of the one a stop ends as it stands: after a stop, the last file of the
// run on the disk is the one it left unfinished.
std::string CConvertDvdForm2::LastWrittenFile() const
{
    for (auto task = m_lastTasks.rbegin(); task != m_lastTasks.rend(); ++task)
        if (PathExists(task->GetOutputFile()))
            return task->GetOutputFile();
    return std::string();
}

// The engine's callbacks wait on this thread for the form unless their run
// is abandoned, and its stop joins the worker: the run is abandoned first,
// and the engine is stopped nowhere else.
void CConvertDvdForm2::StopEngine()
{
    if (m_run)
        m_run->abandoned = true;
    m_engine.Stop();
}

// The last run's files are on the disk, or a stopped run never made them:
// their names need no reservation any more.
void CConvertDvdForm2::ReleaseRunNames()
{
    for (const DvdAudioTask& task : m_lastTasks)
        CVRXFileTool::ReleaseFileName(task.GetOutputFile());
}

void CConvertDvdForm2::SetRunning(bool running)
{
    m_running = running;
    if (running) {
        m_runStart = NowSeconds();
        SetTimer(kClockTimer, 1000);
    } else {
        KillTimer(kClockTimer);
    }
    SetDlgItemText(IDC_START, LoadStringResource(running ? 2418 : 2417).c_str());
    for (UINT id : {IDC_TREE, IDC_FORMAT, IDC_QUALITY, IDC_SOURCE, IDC_DRIVES})
        EnableDlgItem(this, id, !running);
    m_progress.SetPos(0);
    m_percentDone = 0;
    m_percentEstimated = 0;
    m_estimatedTotal = 0;
    SetPlainLabel(IDC_ELAPSED, "00:00:00");
    SetPlainLabel(IDC_ESTIMATED, "00:00:00");
    SetPlainLabel(IDC_SIZE, Format(LoadStringResource(2420), 0.0));
    SetPlainLabel(IDC_FILE, "");
    for (UINT id : kRunLabels)
        ShowDlgItem(this, id, running);
}

std::string CConvertDvdForm2::KeptFolder() const
{
    std::string folder = m_runDestination;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void CConvertDvdForm2::OpenLog()
{
    CloseLog();
    CVRXFileTool::CreateFolder(KeptFolder());
    m_log = std::fopen((KeptFolder() + "/log.txt").c_str(), "wb");
    m_logLost = m_log == nullptr;
    m_logLines.clear();
}

void CConvertDvdForm2::CloseLog()
{
    if (m_log && std::fclose(m_log) != 0)
        m_logLost = true;
    m_log = nullptr;
}

void CConvertDvdForm2::WriteLog(const std::string& line)
{
    m_logLines.push_back(line);
    if (!m_log)
        return;
    const std::string text = line + "\r\n";
    if (std::fwrite(text.data(), 1, text.size(), m_log) != text.size() || std::fflush(m_log) != 0)
        m_logLost = true;
}

void CConvertDvdForm2::OnRunStarted()
{
    OpenLog();
    m_errorCount = 0;
    for (const std::string& line : m_skippedLines)
        WriteLog(line);
    SetRunning(true);
}

void CConvertDvdForm2::OnProgress(const DvdAudioProgress& progress)
{
    const std::string file(progress.outputFile, strnlen(progress.outputFile, sizeof(progress.outputFile)));
    SetPlainLabel(IDC_FILE, Format(LoadStringResource(2421), file.c_str(), double(progress.taskBytes) / kMegabyte,
                                   progress.taskIndex + 1, progress.taskCount));
    SetPlainLabel(IDC_SIZE, Format(LoadStringResource(2420), double(progress.allBytes) / kMegabyte));
    m_percentDone = progress.overall / 10;
    m_progress.SetPos(m_percentDone);
}

int CConvertDvdForm2::OnError(const DvdAudioError& error)
{
    if (!m_running)
        return IDYES;
    ++m_errorCount;
    const std::string source(error.sourcePath, strnlen(error.sourcePath, sizeof(error.sourcePath)));
    const std::string reason(error.errorText, strnlen(error.errorText, sizeof(error.errorText)));
    WriteLog(Format(LoadStringResource(147), source.c_str(), unsigned(error.hr), reason.c_str()));
    if (m_skipErrorMessages)
        return IDYES;
    return Ask(Format(LoadStringResource(150), source.c_str(), unsigned(error.hr), reason.c_str()),
               MB_YESNO | MB_ICONERROR);
}

// The form is idle again before its closing box shows: the button offers a
// new run and a run worked through shows its whole bar.
void CConvertDvdForm2::OnRunEnded(int result)
{
    if (!m_running)
        return;
    CloseLog();
    const std::shared_ptr<VRX::RunControl> run = m_run;
    SetRunning(false);
    if (result == 0 && m_errorCount == 0)
        m_progress.SetPos(100);
    if (m_errorCount > 0 && !m_skipErrorMessages && m_logLost) {
        Ask(LogLostText(), MB_OK | MB_ICONERROR);
    } else if (m_errorCount > 0 && !m_skipErrorMessages) {
        if (Ask(Format(LoadStringResource(148), m_errorCount), MB_YESNO | MB_ICONQUESTION) == IDYES &&
            !run->abandoned)
            ShellOpen(KeptFolder() + "/log.txt");
    } else if (m_errorCount == 0) {
        Ask(LoadStringResource(2419), MB_OK | MB_ICONINFORMATION);
    }
}

// The errors a log that could not be written would have held, the first
// ones in full.
std::string CConvertDvdForm2::LogLostText() const
{
    constexpr std::size_t kShown = 5;
    std::string text = Format(LoadStringResource(kLogLostText), m_errorCount, (KeptFolder() + "/log.txt").c_str());
    for (std::size_t i = 0; i < m_logLines.size() && i < kShown; ++i)
        text += "\n" + m_logLines[i];
    if (m_logLines.size() > kShown)
        text += "\n…";
    return text;
}

void CConvertDvdForm2::OnClockTimer()
{
    const int64_t elapsed = NowSeconds() - m_runStart;
    SetPlainLabel(IDC_ELAPSED, RipClockText(elapsed));
    const int percent = m_percentDone;
    if (percent != 0) {
        if (percent != m_percentEstimated || m_estimatedTotal == 0) {
            m_estimatedTotal = elapsed * 100 / percent;
            m_percentEstimated = percent;
        }
        SetPlainLabel(IDC_ESTIMATED, RipRemainingText(m_estimatedTotal - elapsed, percent));
    }
}

// --- the engine's callbacks (its worker thread) ------------------------------------

int CConvertDvdForm2::StartCallback(int, void* context)
{
    auto* form = static_cast<CConvertDvdForm2*>(context);
    const std::shared_ptr<VRX::RunControl> run = form->m_run;
    ui::Send([form, run] {
        if (!run->abandoned)
            form->OnRunStarted();
    }, &run->abandoned);
    return 0;
}

int CConvertDvdForm2::ProgressCallback(DvdAudioProgress progress, void* context)
{
    auto* form = static_cast<CConvertDvdForm2*>(context);
    const std::shared_ptr<VRX::RunControl> run = form->m_run;
    ui::Post([form, run, progress] {
        if (!run->abandoned && form->m_running)
            form->OnProgress(progress);
    });
    return 0;
}

int CConvertDvdForm2::ErrorCallback(DvdAudioError error, void* context)
{
    auto* form = static_cast<CConvertDvdForm2*>(context);
    const int answer = Dravix::AskOnUiThread([form, error] { return form->OnError(error); }, &form->m_questions);
    return answer == IDNO || answer == IDCANCEL ? -1 : 0;
}

int CConvertDvdForm2::EndCallback(int result, void* context)
{
    auto* form = static_cast<CConvertDvdForm2*>(context);
    Dravix::AskOnUiThread([form, result] {
        form->OnRunEnded(result);
        return IDOK;
    }, &form->m_questions);
    return result;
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
        m_sources.StopLookUp();
        if (m_running)
            Stop();
        break;
    case WM_SIZE: {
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

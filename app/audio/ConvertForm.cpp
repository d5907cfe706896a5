/*
 * Runs the converter form: it sets up the reader, the writer and the controls, keeps the user's
 * choices in m_values and routes window messages to the list and conversion actions. ReadControls
 * copies the controls into m_values and WriteControls copies most of them back; SwitchFormat calls
 * both around a rebuild of the format panel. OnWndMsg passes commands to OnCommand, which holds
 * back the list commands while the application reports a running conversion. Set-up must reach its
 * end before m_ready lets destination changes be stored.
 */
#include "app/audio/ConvertForm.h"

#include "app/ArtCell.h"
#include "app/Aurivo.h"
#include "app/AurivoToolBars.h"
#include "app/FormLook.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/SpinButton.h"
#include "platform/win/Profile.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTrace.h"
#include "vrx/controls/XListCtrl.h"

#include <algorithm>
#include <filesystem>

using namespace Gdiplus;

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kDestinationValue = "ConvertDestinationFolder";
constexpr int kProfileCount = 50;
// The position of a button here is its format number: OnCommand passes the index to SwitchFormat
// and WriteControls compares it with the kept format, so the order must follow the format
// constants.
constexpr UINT kRadios[] = {CConvertForm::IDC_MP2, CConvertForm::IDC_MP3, CConvertForm::IDC_OGG,
                            CConvertForm::IDC_WAV, CConvertForm::IDC_WMA};
// Titles of list columns 1 to 8; column 0 holds the state image and has none. A column added here
// needs its share in kColumnShares too.
constexpr UINT kColumnTitles[] = {2032, 2033, 2035, 2036, 2034, 2037, 2048, 2049};
// What the columns take of a change of the form's width: "Ruta", "Autor" and "Titulo".
const std::vector<double> kColumnShares{0, 0.4, 0, 0.3, 0.3, 0, 0, 0, 0};
// The quality edit takes 0 to 350 as typed; the kept quality is 0 to 100.
constexpr int kQualityTypedMax = 350;
constexpr int kQualityMax = 100;
constexpr int kQualitySpinMax = 1000;
constexpr int kImageColumnWidth = 20;
// What a column's header draws around its title.
constexpr int kTitleMargin = 16;

std::string DefaultDestination()
{
    std::string folder = GetProfileString(kSection, kDestinationValue, "");
    // The error code overload keeps exists from throwing on an unreachable path; such a folder
    // counts as missing and the user's music folder takes its place.
    std::error_code ec;
    if (folder.empty() || !std::filesystem::exists(folder, ec))
        CVRXFileTool::GetFolderPath(nullptr, CSIDL_MYMUSIC, nullptr, 0, folder);
    return folder;
}

// Waiting (a clock), converted (a green tick), failed (a red cross).
ImagePixels StateImages()
{
    Bitmap strip(3 * 16, 16, kArtKey);
    ArtCell waiting(strip, 0), done(strip, 1), failed(strip, 2);
    waiting.Disc(7.5, 7.5, 6.5, 0xFF6A7480), waiting.Disc(7.5, 7.5, 5.5, 0xFFFFFFFF);
    waiting.Box(7, 3, 1, 5, 0xFF2F6FC0), waiting.Box(7, 7, 4, 1, 0xFF2F6FC0);
    // The tick is two strokes of 2 by 2 boxes: down from (2, 7) to (5, 10), then up from there to
    // (12, 3).
    for (int i = 0; i < 4; ++i)
        done.Box(2 + i, 7 + i, 2, 2, 0xFF2E8B4E);
    for (int i = 0; i < 8; ++i)
        done.Box(5 + i, 10 - i, 2, 2, 0xFF2E8B4E);
    for (int i = 0; i < 10; ++i)
        failed.Box(3 + i, 3 + i, 2, 2, 0xFFC8362C), failed.Box(11 - i, 3 + i, 2, 2, 0xFFC8362C);
    return PixelsOf(strip);
}

void SelectComboData(CWnd* parent, UINT id, int value)
{
    // When no item carries the value, the combo keeps the selection it had.
    CWnd* combo = parent->GetDlgItem(static_cast<int>(id));
    const int count = static_cast<int>(combo->SendMessage(CB_GETCOUNT));
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(combo->SendMessage(CB_GETITEMDATA, i)) == value) {
            combo->SendMessage(CB_SETCURSEL, i);
            return;
        }
}

// Fills a combo with the first count choices, so a caller can leave out the last ones. The item
// data is set by loop index, not by the position the insertion gave, so the combo must not sort
// its items.
template <std::size_t N>
void FillChoices(CWnd* parent, UINT id, const std::array<ConvertChoice, N>& choices, std::size_t count)
{
    CWnd* combo = parent->GetDlgItem(static_cast<int>(id));
    combo->SendMessage(CB_RESETCONTENT);
    for (std::size_t i = 0; i < count; ++i) {
        AddComboItem(parent, id, LoadStringResource(choices[i].stringId));
        combo->SendMessage(CB_SETITEMDATA, i, choices[i].value);
    }
    combo->SendMessage(CB_SETCURSEL, 0);
}

// The edit's text as a number, false when it is none.
bool EditNumber(const CWnd* parent, UINT id, long& value)
{
    const std::string text = parent->GetDlgItemText(static_cast<int>(id));
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be used up: "12a" stops at the "a" and fails. The empty test is needed
    // because strtol would leave end at the terminator and "" would pass as 0.
    return !text.empty() && end && *end == '\0';
}

int TitleWidth(CWnd& list, const std::string& title)
{
    return static_cast<int>(list.SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(title.c_str()))) +
           kTitleMargin;
}

} // namespace

CConvertForm::CConvertForm() : CRivoFormView(IDD), m_destinationEdit(TRUE, 0x241)
{
    m_values.destination = DefaultDestination();
}

CConvertForm::~CConvertForm() = default;

int CConvertForm::Ask(UINT stringId, UINT type)
{
    return AfxMessageBox(stringId, type);
}

int CConvertForm::Tell(const std::string& text, UINT type)
{
    return AfxMessageBox(text, type);
}

void CConvertForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    const UINT sections[] = {IDC_SOURCES_LABEL, IDC_DESTINATION_LABEL, IDC_FORMAT_LABEL};
    const UINT icons[] = {210, 208, 207};
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        SetUpSectionLabel(m_sections[i], sections[i], this, icons[i]);
    // If a component can't be created, set-up ends here with m_ready still false, and the controls
    // below are not filled or attached.
    try {
        m_writer.CreateInstance();
        m_writer.SetMp3Encoder(kMp3EncoderLame);
    } catch (const ComError& error) {
        ReportError(theTrace, ".\\ConvertForm.cpp", 459, error.Error());
        return;
    }
    try {
        m_reader.CreateInstance();
    } catch (const ComError& error) {
        ReportError(theTrace, ".\\ConvertForm.cpp", 461, error.Error());
        return;
    }
    m_writer.SetConvertFormat(true);
    m_reader.SetConvertFormat(true);
    SetUpSkinButton(m_convert, IDC_CONVERT, this);
    if (!CreateToolBarAtPlaceholder(m_toolBar, this, IDC_TOOLBAR_PLACE, IDR_FILE_LIST_TOOLBAR, 2, 2))
        return;
    const UINT buttons[] = {IDC_MP2, IDC_MP3, IDC_OGG, IDC_WAV, IDC_WMA, IDC_DELETE_SOURCES, IDC_SAVE_IN_SOURCE};
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i].SubclassDlgItem(buttons[i], this);
    SetUpList();
    // Kept before the first SwitchFormat, which replaces this label's text with the profile label
    // when the format is WMA.
    m_channelLabel = GetDlgItemText(IDC_CHANNELS_LABEL);
    m_profileLabel = LoadStringResource(IDS_PROFILE);
    FillCombos();
    // Without a first read, because the controls don't show m_values yet: reading would replace
    // the starting values with the combos' first items and the destination with the still unfilled
    // edit.
    SwitchFormat(m_values.format, false);
    m_destinationEdit.AttachToDialogItem(this, IDC_DESTINATION);
    // Setting the text can raise EN_CHANGE; with m_ready still false, OnCommand doesn't store it
    // in the profile.
    SetDlgItemText(IDC_DESTINATION, m_values.destination.c_str());
    EnableDlgItem(this, IDC_DESTINATION, !m_values.saveInSource);
    GetDlgItem(IDC_QUALITY_SPIN)->SendMessage(UDM_SETRANGE32, 0, kQualitySpinMax);
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    m_progress.SetTextVisible(true);
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);
    m_filterText = LoadStringResource(kConvertFilterString);
    m_dropTarget = std::make_unique<CVRXFileDropTarget>(GetDlgItem(IDC_LIST), this, WM_FILES_DROPPED);
    // The filter lambda captures nothing and gets the form back through this pointer. It casts to
    // CConvertForm, so exactly that type must be stored here.
    m_dropTarget->m_pUserData = this;
    m_dropTarget->m_pfnFilter = [](void* form, const std::string& path) {
        return AcceptsDroppedFile(static_cast<CConvertForm*>(form)->m_filterText, path);
    };
    // The four numbers are the shares of a size change that go to a control's left, top, width and
    // height. If the form becomes 100 wider, the left combos below grow by 50, and the right ones
    // move by 50 and grow by 50.
    BindCtl(IDC_SOURCES_LABEL, 0, 0, 1, 0);
    BindCtl(IDC_TOOLBAR_PLACE, 1, 0, 0, 0);
    std::vector<double> shares = kColumnShares;
    BindCtl(IDC_LIST, shares, 0, 0, 1, 1);
    for (UINT id : {IDC_DELETE_SOURCES, IDC_DESTINATION_LABEL, IDC_DESTINATION, IDC_SAVE_IN_SOURCE, IDC_FORMAT_LABEL})
        BindCtl(static_cast<int>(id), 0, 1, 1, 0);
    for (UINT id : {IDC_MP2, IDC_MP3, IDC_OGG, IDC_WAV, IDC_WMA, IDC_CHANNELS_LABEL, IDC_RATE_LABEL,
                    IDC_MINIMUM_LABEL, IDC_QUALITY_LABEL})
        BindCtl(static_cast<int>(id), 0, 1, 0, 0);
    for (UINT id : {IDC_CHANNELS, IDC_QUALITY, IDC_PROGRESS})
        BindCtl(static_cast<int>(id), 0, 1, 1, 0);
    // Two combos side by side share the width they gain; the label of the
    // right one moves with it, so neither covers it.
    for (UINT id : {IDC_RATE, IDC_MINIMUM})
        BindCtl(static_cast<int>(id), 0, 1, 0.5, 0);
    for (UINT id : {IDC_BIT_RATE_LABEL, IDC_MAXIMUM_LABEL})
        BindCtl(static_cast<int>(id), 0.5, 1, 0, 0);
    for (UINT id : {IDC_BIT_RATE, IDC_MAXIMUM})
        BindCtl(static_cast<int>(id), 0.5, 1, 0.5, 0);
    for (UINT id : {IDC_QUALITY_SPIN, IDC_CONVERT})
        BindCtl(static_cast<int>(id), 1, 1, 0, 0);
    // Set last, so that destination notices raised during the set-up are not taken for the user's
    // changes.
    m_ready = true;
}

void CConvertForm::SetUpList()
{
    CWnd& list = *GetDlgItem(IDC_LIST);
    RECT client;
    list.GetClientRect(&client);
    const int columns = 1 + static_cast<int>(std::size(kColumnTitles));
    const int width = client.right / columns;
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = "";
    column.cx = kImageColumnWidth;
    list.SendMessage(LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    int used = kImageColumnWidth;
    for (std::size_t i = 0; i < std::size(kColumnTitles); ++i) {
        const std::string title = LoadStringResource(kColumnTitles[i]);
        column.pszText = title.c_str();
        // A share of the width, never less than the title needs.
        column.cx = std::max(width, TitleWidth(list, title));
        list.SendMessage(LVM_INSERTCOLUMNA, i + 1, reinterpret_cast<LPARAM>(&column));
        // Counts columns 0 to 7 only; the last column is left out because its width is worked out
        // from what remains.
        if (i + 2 < static_cast<std::size_t>(columns))
            used += column.cx;
    }
    // The last column takes the rest of the client width but never less than its own width. With a
    // client width of 900 and short titles, the others use 20 + 7 * 100 = 720 and the last one
    // gets 180.
    list.SendMessage(LVM_SETCOLUMNWIDTH, columns - 1,
                     MAKELPARAM(std::max(int(column.cx), int(client.right) - used), 0));
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
    ImageList_AddMasked(images, StateImages(), 0xFF00FF);
    list.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    ImageList_Destroy(images);
    FillList();
}

void CConvertForm::FillCombos()
{
    FillChoices(this, IDC_RATE, ConvertSampleRates(), ConvertSampleRates().size());
    // The last choice is left out for the plain bit rate, while the minimum and maximum below
    // offer it.
    FillChoices(this, IDC_BIT_RATE, ConvertBitRates(), ConvertBitRates().size() - 1);
    FillChoices(this, IDC_MINIMUM, ConvertBitRates(), ConvertBitRates().size());
    FillChoices(this, IDC_MAXIMUM, ConvertBitRates(), ConvertBitRates().size());
}

void CConvertForm::SwitchFormat(int format, bool readFirst)
{
    // Must come before the format changes and the combo is emptied, since the shared combo's
    // selection belongs to the old format.
    if (readFirst)
        ReadControls();
    m_values.format = format;
    CWnd* channels = GetDlgItem(IDC_CHANNELS);
    channels->SendMessage(CB_RESETCONTENT);
    const bool wma = format == kConvertWma;
    if (wma) {
        SetDlgItemText(IDC_CHANNELS_LABEL, m_profileLabel.c_str());
        for (int profile = 1; profile <= kProfileCount; ++profile) {
            // A profile's name can be read only by selecting it in the writer, so the kept profile
            // is selected again after the loop.
            m_writer.SelectWmaProfile(profile);
            AddComboItem(this, IDC_CHANNELS, m_writer.FormatName());
        }
        m_writer.SelectWmaProfile(m_values.wmaProfile);
    } else {
        SetDlgItemText(IDC_CHANNELS_LABEL, m_channelLabel.c_str());
        // The order of these items is the channel mode less one: mono is 1, stereo 2 and joint
        // stereo 3. ReadControls and WriteControls rely on it.
        AddComboItem(this, IDC_CHANNELS, LoadStringResource(IDS_MONO));
        AddComboItem(this, IDC_CHANNELS, LoadStringResource(IDS_STEREO));
        if (format == kConvertMp2)
            AddComboItem(this, IDC_CHANNELS, LoadStringResource(IDS_JOINT_STEREO));
    }
    for (UINT id : {IDC_RATE_LABEL, IDC_RATE})
        ShowDlgItem(this, id, !wma);
    for (UINT id : {IDC_BIT_RATE_LABEL, IDC_BIT_RATE})
        ShowDlgItem(this, id, !wma && format != kConvertWav);
    for (UINT id : {IDC_MINIMUM_LABEL, IDC_MINIMUM, IDC_MAXIMUM_LABEL, IDC_MAXIMUM})
        ShowDlgItem(this, id, format == kConvertOgg);
    // Ogg Vorbis leaves the quality controls as they are (hidden since the set-up).
    if (format != kConvertOgg)
        for (UINT id : {IDC_QUALITY_LABEL, IDC_QUALITY, IDC_QUALITY_SPIN})
            ShowDlgItem(this, id, false);
    // Comes last because the refilled combo has no selection until WriteControls sets it from the
    // kept values.
    WriteControls();
}

// A switch between WMA and another format stores the combo's old selection
// in the field of the panel shown before the switch: the format read here
// is the kept one, not the clicked one.
void CConvertForm::ReadControls()
{
    const int selection = ComboSelection(this, IDC_CHANNELS);
    // Modes and profiles count from 1, items from 0. An empty selection leaves the kept value
    // alone.
    if (selection >= 0)
        (m_values.format == kConvertWma ? m_values.wmaProfile : m_values.channelMode) = selection + 1;
    m_values.sampleRate = ComboItemData(this, IDC_RATE, kRateWithoutSelection);
    m_values.bitRate = ComboItemData(this, IDC_BIT_RATE, kBitRateWithoutSelection);
    m_values.minimum = ComboItemData(this, IDC_MINIMUM, kBitRateWithoutSelection);
    m_values.maximum = ComboItemData(this, IDC_MAXIMUM, kBitRateWithoutSelection);
    long quality = 0;
    // Text that is no number or lies outside 0 to 100 leaves the previous quality in place.
    if (EditNumber(this, IDC_QUALITY, quality) && quality >= 0 && quality <= kQualityMax)
        m_values.quality = static_cast<int>(quality);
    m_values.deleteSources = IsChecked(this, IDC_DELETE_SOURCES);
    m_values.saveInSource = IsChecked(this, IDC_SAVE_IN_SOURCE);
    m_values.destination = GetDlgItemText(IDC_DESTINATION);
    // Trailing slashes go, but a lone "/" stays, since it is the root: "/music//" becomes
    // "/music".
    while (m_values.destination.size() > 1 && m_values.destination.back() == '/')
        m_values.destination.pop_back();
}

void CConvertForm::WriteControls()
{
    for (std::size_t i = 0; i < std::size(kRadios); ++i)
        SetChecked(this, kRadios[i], static_cast<int>(i) == m_values.format);
    CWnd* channels = GetDlgItem(IDC_CHANNELS);
    int item = (m_values.format == kConvertWma ? m_values.wmaProfile : m_values.channelMode) - 1;
    // The kept mode may not exist in the new list: joint stereo (3) gives item 2, but the MP3 list
    // has only items 0 and 1, so item 1, stereo, is selected. The next ReadControls then keeps 2
    // as the mode.
    if (item < 0 || item >= static_cast<int>(channels->SendMessage(CB_GETCOUNT)))
        item = 1;
    channels->SendMessage(CB_SETCURSEL, item);
    SelectComboData(this, IDC_RATE, m_values.sampleRate);
    SelectComboData(this, IDC_BIT_RATE, m_values.bitRate);
    SelectComboData(this, IDC_MINIMUM, m_values.minimum);
    SelectComboData(this, IDC_MAXIMUM, m_values.maximum);
    SetDlgItemText(IDC_QUALITY, std::to_string(m_values.quality).c_str());
    SetChecked(this, IDC_DELETE_SOURCES, m_values.deleteSources);
    SetChecked(this, IDC_SAVE_IN_SOURCE, m_values.saveInSource);
}

void CConvertForm::OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CRivoFormView::OnActivateView(activate, activated, deactivated);
    if (activate && !m_entries.empty())
        SelectOnly(0);
}

// --- commands -----------------------------------------------------------------

void CConvertForm::OnSaveInSourceClicked()
{
    // The check box must be read first, as the edit is enabled from the kept flag.
    ReadControls();
    EnableDlgItem(this, IDC_DESTINATION, !m_values.saveInSource);
}

void CConvertForm::OnDestinationChanged()
{
    ReadControls();
    // Stores the path as ReadControls trimmed it, on each change while typing. A half-typed folder
    // may therefore be stored; DefaultDestination drops it at the next start if it doesn't exist.
    WriteProfileString(kSection, kDestinationValue, m_values.destination.c_str());
}

void CConvertForm::OnQualityChanged()
{
    long typed = 0;
    // Setting the text raises EN_CHANGE again, but the clamped number is in range, so the second
    // call changes nothing: 400 becomes 350 and -5 becomes 0.
    if (EditNumber(this, IDC_QUALITY, typed) && (typed < 0 || typed > kQualityTypedMax))
        SetDlgItemText(IDC_QUALITY, std::to_string(std::clamp<long>(typed, 0, kQualityTypedMax)).c_str());
}

bool CConvertForm::OnCommand(UINT id, UINT code)
{
    for (std::size_t i = 0; i < std::size(kRadios); ++i)
        if (id == kRadios[i] && code == BN_CLICKED) {
            SwitchFormat(static_cast<int>(i), true);
            return true;
        }
    const bool busy = GetAurivoApp() && GetAurivoApp()->m_bConvertBusy;
    // Relies on the list command ids being consecutive from ID_ADD_FILES to ID_MOVE_DOWN. The
    // command is reported as handled, so it isn't passed on to the base class.
    if (busy && id >= ID_ADD_FILES && id <= ID_MOVE_DOWN)
        return true; // the entries never change under a run
    switch (id) {
    case ID_ADD_FILES:
        OnAddFilesCommand();
        return true;
    case ID_REMOVE_FILES:
        RemoveSelected();
        return true;
    case ID_MOVE_UP:
    case ID_MOVE_DOWN:
        Move(id == ID_MOVE_UP ? -1 : 1);
        return true;
    case IDC_CONVERT:
        if (code == BN_CLICKED)
            Run();
        return true;
    case IDC_SAVE_IN_SOURCE:
        if (code == BN_CLICKED)
            OnSaveInSourceClicked();
        return true;
    case IDC_DESTINATION:
        if (code == EN_CHANGE && m_ready)
            OnDestinationChanged();
        return true;
    case IDC_QUALITY:
        if (code == EN_CHANGE)
            OnQualityChanged();
        return true;
    }
    // Tells OnWndMsg to leave the command to the base class.
    return false;
}

BOOL CConvertForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The drag helper gets each message first; one that it takes goes no further. Entries dragged
    // out of the list and dropped outside are removed from it.
    if (bool droppedOutside = false; m_dragOut.OnMessage(message, wParam, lParam, droppedOutside)) {
        if (droppedOutside)
            RemoveSelected();
        *result = 1;
        return TRUE;
    }
    if (message == WM_COMMAND &&
        OnCommand(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)))) {
        *result = 0;
        return TRUE;
    }
    // A folder picked with the edit's button arrives as this message and is stored just like a
    // typed one.
    if (message == CVRXEditFileOrFolder::s_uiRegMsgId_Clicked && m_ready) {
        OnDestinationChanged();
        *result = 0;
        return TRUE;
    }
    if (message == WM_FILES_DROPPED) {
        OnFilesDropped();
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY && wParam == IDC_LIST) {
        // For WM_NOTIFY, lParam points to the notice's header. The result is 0 for each notice, so
        // OnListNotify can't answer one through a return value.
        OnListNotify(*reinterpret_cast<const NMHDR*>(lParam));
        *result = 0;
        return TRUE;
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}


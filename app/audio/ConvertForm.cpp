#include "app/audio/ConvertForm.h"

#include "app/ArtCell.h"
#include "app/AudioFileFailure.h"
#include "app/Aurivo.h"
#include "app/AurivoToolBars.h"
#include "app/FormLook.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/audio/ConvertFormTables.h"
#include "app/audio/ConvertListKeys.h"
#include "medialib/DSLibAudioEncoder.h"
#include "medialib/DSLibSourceMediaInfo.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "platform/dshow/MediaContent.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SpinButton.h"
#include "platform/win/Profile.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/StringTable.h"
#include "platform/win/WideText.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTime.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/controls/VrxBrowseForFilesDlg.h"
#include "vrx/controls/VrxListSelection.h"
#include "vrx/controls/XListCtrl.h"

#include <algorithm>
#include <filesystem>

using namespace Gdiplus;

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kDestinationValue = "ConvertDestinationFolder";
constexpr int kProfileCount = 50;
constexpr UINT kRadios[] = {CConvertForm::IDC_MP2, CConvertForm::IDC_MP3, CConvertForm::IDC_OGG,
                            CConvertForm::IDC_WAV, CConvertForm::IDC_WMA};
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
    for (int i = 0; i < 4; ++i)
        done.Box(2 + i, 7 + i, 2, 2, 0xFF2E8B4E);
    for (int i = 0; i < 8; ++i)
        done.Box(5 + i, 10 - i, 2, 2, 0xFF2E8B4E);
    for (int i = 0; i < 10; ++i)
        failed.Box(3 + i, 3 + i, 2, 2, 0xFFC8362C), failed.Box(11 - i, 3 + i, 2, 2, 0xFFC8362C);
    return PixelsOf(strip);
}

int ComboData(const CWnd* parent, UINT id, int withoutSelection)
{
    const int selection = ComboSelection(parent, id);
    if (selection < 0)
        return withoutSelection;
    return static_cast<int>(parent->GetDlgItem(static_cast<int>(id))->SendMessage(CB_GETITEMDATA, selection));
}

void SelectComboData(CWnd* parent, UINT id, int value)
{
    CWnd* combo = parent->GetDlgItem(static_cast<int>(id));
    const int count = static_cast<int>(combo->SendMessage(CB_GETCOUNT));
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(combo->SendMessage(CB_GETITEMDATA, i)) == value) {
            combo->SendMessage(CB_SETCURSEL, i);
            return;
        }
}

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

void ShowItem(CWnd* parent, UINT id, bool show)
{
    if (CWnd* item = parent->GetDlgItem(static_cast<int>(id)))
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void EnableItem(CWnd* parent, UINT id, bool enable)
{
    if (CWnd* item = parent->GetDlgItem(static_cast<int>(id)))
        item->EnableWindow(enable ? TRUE : FALSE);
}

// The edit's text as a number, false when it is none.
bool EditNumber(const CWnd* parent, UINT id, long& value)
{
    const std::string text = parent->GetDlgItemText(static_cast<int>(id));
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

int TitleWidth(CWnd& list, const std::string& title)
{
    return static_cast<int>(list.SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(title.c_str()))) +
           kTitleMargin;
}

void SetListText(CWnd& list, int row, int column, const std::string& text)
{
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text.c_str();
    list.SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void SetRowState(CWnd& list, int row, UINT state)
{
    LVITEMA item{};
    item.state = state;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    list.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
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
    m_channelLabel = GetDlgItemText(IDC_CHANNELS_LABEL);
    m_profileLabel = LoadStringResource(2050);
    FillCombos();
    SwitchFormat(m_values.format, false);
    m_destinationEdit.AttachToDialogItem(this, IDC_DESTINATION);
    SetDlgItemText(IDC_DESTINATION, m_values.destination.c_str());
    EnableItem(this, IDC_DESTINATION, !m_values.saveInSource);
    GetDlgItem(IDC_QUALITY_SPIN)->SendMessage(UDM_SETRANGE32, 0, kQualitySpinMax);
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    m_progress.SetTextVisible(true);
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);
    m_filterText = LoadStringResource(kConvertFilterString);
    m_dropTarget = std::make_unique<CVRXFileDropTarget>(GetDlgItem(IDC_LIST), this, WM_FILES_DROPPED);
    m_dropTarget->m_pUserData = this;
    m_dropTarget->m_pfnFilter = [](void* form, const std::string& path) {
        return AcceptsDroppedFile(static_cast<CConvertForm*>(form)->m_filterText, path);
    };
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
        if (i + 2 < static_cast<std::size_t>(columns))
            used += column.cx;
    }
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
    FillChoices(this, IDC_BIT_RATE, ConvertBitRates(), ConvertBitRates().size() - 1);
    FillChoices(this, IDC_MINIMUM, ConvertBitRates(), ConvertBitRates().size());
    FillChoices(this, IDC_MAXIMUM, ConvertBitRates(), ConvertBitRates().size());
}

void CConvertForm::SwitchFormat(int format, bool readFirst)
{
    if (readFirst)
        ReadControls();
    m_values.format = format;
    CWnd* channels = GetDlgItem(IDC_CHANNELS);
    channels->SendMessage(CB_RESETCONTENT);
    const bool wma = format == kConvertWma;
    if (wma) {
        SetDlgItemText(IDC_CHANNELS_LABEL, m_profileLabel.c_str());
        for (int profile = 1; profile <= kProfileCount; ++profile) {
            m_writer.SelectWmaProfile(profile);
            AddComboItem(this, IDC_CHANNELS, m_writer.FormatName());
        }
        m_writer.SelectWmaProfile(m_values.wmaProfile);
    } else {
        SetDlgItemText(IDC_CHANNELS_LABEL, m_channelLabel.c_str());
        AddComboItem(this, IDC_CHANNELS, LoadStringResource(2019));
        AddComboItem(this, IDC_CHANNELS, LoadStringResource(2020));
        if (format == kConvertMp2)
            AddComboItem(this, IDC_CHANNELS, LoadStringResource(2021));
    }
    for (UINT id : {IDC_RATE_LABEL, IDC_RATE})
        ShowItem(this, id, !wma);
    for (UINT id : {IDC_BIT_RATE_LABEL, IDC_BIT_RATE})
        ShowItem(this, id, !wma && format != kConvertWav);
    for (UINT id : {IDC_MINIMUM_LABEL, IDC_MINIMUM, IDC_MAXIMUM_LABEL, IDC_MAXIMUM})
        ShowItem(this, id, format == kConvertOgg);
    // Ogg Vorbis leaves the quality controls as they are (hidden since the set-up).
    if (format != kConvertOgg)
        for (UINT id : {IDC_QUALITY_LABEL, IDC_QUALITY, IDC_QUALITY_SPIN})
            ShowItem(this, id, false);
    WriteControls();
}

// A switch between WMA and another format stores the combo's old selection
// in the field of the panel shown before the switch: the format read here
// is the kept one, not the clicked one.
void CConvertForm::ReadControls()
{
    const int selection = ComboSelection(this, IDC_CHANNELS);
    if (selection >= 0)
        (m_values.format == kConvertWma ? m_values.wmaProfile : m_values.channelMode) = selection + 1;
    m_values.sampleRate = ComboData(this, IDC_RATE, kRateWithoutSelection);
    m_values.bitRate = ComboData(this, IDC_BIT_RATE, kBitRateWithoutSelection);
    m_values.minimum = ComboData(this, IDC_MINIMUM, kBitRateWithoutSelection);
    m_values.maximum = ComboData(this, IDC_MAXIMUM, kBitRateWithoutSelection);
    long quality = 0;
    if (EditNumber(this, IDC_QUALITY, quality) && quality >= 0 && quality <= kQualityMax)
        m_values.quality = static_cast<int>(quality);
    m_values.deleteSources = IsChecked(this, IDC_DELETE_SOURCES);
    m_values.saveInSource = IsChecked(this, IDC_SAVE_IN_SOURCE);
    m_values.destination = GetDlgItemText(IDC_DESTINATION);
    while (m_values.destination.size() > 1 && m_values.destination.back() == '/')
        m_values.destination.pop_back();
}

void CConvertForm::WriteControls()
{
    for (std::size_t i = 0; i < std::size(kRadios); ++i)
        SetChecked(this, kRadios[i], static_cast<int>(i) == m_values.format);
    CWnd* channels = GetDlgItem(IDC_CHANNELS);
    int item = (m_values.format == kConvertWma ? m_values.wmaProfile : m_values.channelMode) - 1;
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

// --- the list ---------------------------------------------------------------

void CConvertForm::Describe(ConvertFileEntry& entry)
{
    HRESULT hr = E_FAIL;
    EncoderProgressInfo progress{};
    EncoderCompletionInfo completion{};
    auto analyser = std::make_unique<CDSLibAudioEncoder>(&hr, &progress, &completion);
    if (FAILED(hr) || FAILED(analyser->SetSourceFile(ToWideText(entry.path).c_str())))
        return;
    IUnknown* outer = analyser->GetOwner();
    ComPtr<IDSLibSourceMediaInfo> info;
    AudioStreamInfo stream{};
    stream.size = sizeof(stream);
    if (SUCCEEDED(outer->QueryInterface(IID_IDSLibSourceMediaInfo, info.PutVoid())) &&
        SUCCEEDED(info->GetAudioStreamInfo(0, &stream)))
        entry.DescribeStream(stream);
    ComPtr<IAMMediaContent> content;
    if (FAILED(outer->QueryInterface(IID_IAMMediaContent, content.PutVoid())))
        return;
    // The text is read after the call that fills it has returned.
    IAMMediaContent* media = content.Get();
    auto take = [media](HRESULT (IAMMediaContent::*get)(BSTR*), std::string& into) {
        BSTR text = nullptr;
        if (SUCCEEDED((media->*get)(&text)) && text)
            into = ToNarrowText(text);
        SysFreeString(text);
    };
    take(&IAMMediaContent::get_AuthorName, entry.author);
    take(&IAMMediaContent::get_Title, entry.title);
}

// The author and title the analysis did not find (an Ogg Vorbis file's
// comments), from the tags as the reader finds them.
void CConvertForm::ReadTagsInto(ConvertFileEntry& entry)
{
    if (!entry.author.empty() && !entry.title.empty())
        return;
    try {
        m_reader.OpenRead(entry.path, 0, 1);
        if (entry.author.empty())
            entry.author = m_reader.Tag(kAudioTagArtist);
        if (entry.title.empty())
            entry.title = m_reader.Tag(kAudioTagTitle);
        m_reader.Close();
    } catch (const ComError&) {
        // not a file the reader opens: the columns stay empty
    }
}

void CConvertForm::AddFile(const std::string& path)
{
    ConvertFileEntry entry;
    entry.path = path;
    entry.tagTail = Id3v1Tail::Read(path);
    Describe(entry);
    if (m_reader)
        ReadTagsInto(entry);
    m_entries.push_back(std::move(entry));
}

void CConvertForm::FillList()
{
    CWnd& list = *GetDlgItem(IDC_LIST);
    list.SendMessage(LVM_DELETEALLITEMS);
    m_rowImages.assign(m_entries.size(), kImageWaiting);
    for (std::size_t row = 0; row < m_entries.size(); ++row) {
        const ConvertFileEntry& e = m_entries[row];
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = static_cast<int>(row);
        item.pszText = "";
        item.iImage = kImageWaiting;
        list.SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        const std::string* texts[] = {&e.path,   &e.type,     &e.author,     &e.title,
                                      &e.length, &e.channels, &e.sampleRate, &e.bitRate};
        for (std::size_t column = 0; column < std::size(texts); ++column)
            SetListText(list, static_cast<int>(row), static_cast<int>(column) + 1, *texts[column]);
    }
}

int CConvertForm::RowImage(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rowImages.size()) ? m_rowImages[static_cast<std::size_t>(row)] : -1;
}

void CConvertForm::SetRowImage(int row, int image)
{
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = image;
    GetDlgItem(IDC_LIST)->SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    m_rowImages[static_cast<std::size_t>(row)] = image;
}

std::vector<int> CConvertForm::SelectedRows() const
{
    std::vector<int> rows;
    CWnd* list = GetDlgItem(IDC_LIST);
    for (int row = -1; (row = static_cast<int>(list->SendMessage(LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0;)
        rows.push_back(row);
    return rows;
}

void CConvertForm::SelectOnly(int row)
{
    CWnd& list = *GetDlgItem(IDC_LIST);
    SetRowState(list, -1, 0);
    SelectListItem(list, row, TRUE);
}

void CConvertForm::RemoveSelected()
{
    for (int row : SelectedRows())
        m_entries[static_cast<std::size_t>(row)].removalMark = true;
    std::erase_if(m_entries, [](const ConvertFileEntry& e) { return e.removalMark; });
    FillList();
    if (!m_entries.empty())
        SelectOnly(0);
}

void CConvertForm::Move(int direction)
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty() || m_entries.size() < 2)
        return;
    const int row = selected.front(), target = row + direction;
    if (target < 0 || target >= static_cast<int>(m_entries.size()))
        return;
    std::swap(m_entries[static_cast<std::size_t>(row)], m_entries[static_cast<std::size_t>(target)]);
    FillList();
    SelectOnly(target);
}

void CConvertForm::OnAddFilesCommand()
{
    CVrxBrowseForFilesDlg dialog(m_filterText, this, false, IDD);
    if (dialog.DoModal() != IDOK)
        return;
    CVRXWaitCursor wait;
    for (const std::string& path : dialog.m_results)
        AddFile(path);
    FillList();
}

void CConvertForm::OnFilesDropped()
{
    // The entries never change under a run.
    if (GetAurivoApp() && GetAurivoApp()->m_bConvertBusy)
        return;
    const std::vector<std::string> files = DroppedAudioFiles(m_filterText, m_dropTarget->m_Names);
    if (files.empty()) {
        Ask(IDS_NO_AUDIO_IN_FOLDER, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CVRXWaitCursor wait;
    for (const std::string& path : files)
        AddFile(path);
    FillList();
}

void CConvertForm::ShowContextMenu()
{
    CPopupMenu menu;
    for (UINT id : {ID_ADD_FILES, ID_REMOVE_FILES, ID_MOVE_UP, ID_MOVE_DOWN})
        menu.AppendMenu(MF_STRING, id, LoadStringResource(id).c_str());
    menu.TrackPopupMenuAtPointer(0, m_hWnd);
}

// The entries never change under a run; removing needs a selection,
// moving exactly one selected row.
void CConvertForm::OnUpdateCommand(CCmdUI& cmdUI)
{
    const UINT id = cmdUI.m_nID;
    if (id < ID_ADD_FILES || id > ID_MOVE_DOWN)
        return;
    if (GetAurivoApp() && GetAurivoApp()->m_bConvertBusy) {
        cmdUI.Enable(FALSE);
        return;
    }
    const std::size_t selected = id == ID_ADD_FILES ? 0 : SelectedRows().size();
    cmdUI.Enable(id == ID_ADD_FILES || (id == ID_REMOVE_FILES ? selected > 0 : selected == 1));
}

void CConvertForm::OnListNotify(const NMHDR& header)
{
    if (GetAurivoApp() && GetAurivoApp()->m_bConvertBusy)
        return;
    if (header.code == NM_RCLICK) {
        ShowContextMenu();
    } else if (header.code == LVN_BEGINDRAG) {
        m_dragOut.Begin(*this, *GetDlgItem(IDC_LIST), reinterpret_cast<const NMLISTVIEW&>(header).ptAction);
    } else if (header.code == LVN_KEYDOWN) {
        const ConvertListKey action = ConvertListKeyAction(reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey);
        if (action == ConvertListKey::RemoveSelected)
            RemoveSelected();
        else if (action == ConvertListKey::SelectAll)
            SelectAllListItems(*GetDlgItem(IDC_LIST));
    }
}

// --- a run --------------------------------------------------------------------

bool CConvertForm::ConfigureWriter()
{
    const LONG channels = ComboSelection(this, IDC_CHANNELS) + 1;
    LONG rate = ComboData(this, IDC_RATE, kRateWithoutSelection);
    LONG bitRate = ComboData(this, IDC_BIT_RATE, kBitRateWithoutSelection);
    const LONG minimum = ComboData(this, IDC_MINIMUM, kBitRateWithoutSelection);
    const LONG maximum = ComboData(this, IDC_MAXIMUM, kBitRateWithoutSelection);
    const Mp3CodecProbe* codecs = GetAurivoApp() ? &GetAurivoApp()->m_Mp3Codecs : nullptr;
    switch (m_values.format) {
    case kConvertMp2:
        m_writer.SetMp2Format(rate, bitRate, channels);
        return true;
    case kConvertMp3:
        if (codecs && codecs->m_bL3CodecpOpened) {
            m_writer.SetMp3Encoder(kMp3EncoderAcm);
            m_writer.Mp3Encoder();
            rate = ComboData(this, IDC_RATE, kRateWithoutSelection);
            if (!m_writer.IsMp3FormatPossible(rate, bitRate, channels)) {
                Ask(2461, MB_OK | MB_ICONERROR);
                return false;
            }
            bitRate = std::min<LONG>(bitRate, 320);
        } else if (!codecs || !codecs->m_bLameFound) {
            Ask(2460, MB_OK | MB_ICONERROR);
            return false;
        }
        m_writer.SetMp3Format(rate, bitRate, channels);
        return true;
    case kConvertOgg:
        if (!m_writer.IsOggFormatPossible(rate, channels, bitRate, minimum, maximum)) {
            Ask(2461, MB_OK | MB_ICONERROR);
            return false;
        }
        m_writer.SetOggFormat(rate, channels, bitRate, minimum, maximum, -1);
        return true;
    case kConvertWav:
        m_writer.SetWavFormat(rate, channels, 16);
        return true;
    default:
        m_writer.SetConvertFormat(true);
        m_writer.SelectWmaProfile(channels);
        return true;
    }
}

void CConvertForm::SetRunning(bool running)
{
    if (CAurivoApp* app = GetAurivoApp())
        app->m_bConvertBusy = running ? TRUE : FALSE;
    SetDlgItemText(IDC_CONVERT, LoadStringResource(running ? 2053 : 2052).c_str());
    for (UINT id : {IDC_MP2, IDC_MP3, IDC_OGG, IDC_WAV, IDC_WMA, IDC_DELETE_SOURCES, IDC_SAVE_IN_SOURCE, IDC_LIST,
                    IDC_CHANNELS, IDC_RATE, IDC_BIT_RATE, IDC_MINIMUM, IDC_MAXIMUM, IDC_QUALITY, IDC_QUALITY_SPIN})
        EnableItem(this, id, !running);
    EnableItem(this, IDC_DESTINATION, !running && !IsChecked(this, IDC_SAVE_IN_SOURCE));
}

void CConvertForm::Run()
{
    CAurivoApp* app = GetAurivoApp();
    if (app && app->m_bConvertBusy) {
        m_cancel = true;
        return;
    }
    if (m_entries.empty()) {
        Ask(IDS_NOTHING_TO_CONVERT, MB_OK | MB_ICONINFORMATION);
        return;
    }
    ReadControls();
    GetDlgItem(IDC_LIST)->SetFocus();
    try {
        if (!ConfigureWriter())
            return;
    } catch (const ComError&) {
        Ask(2461, MB_OK | MB_ICONERROR);
        return;
    }
    for (std::size_t row = 0; row < m_entries.size(); ++row)
        SetRowImage(static_cast<int>(row), kImageWaiting);
    m_cancel = false;
    m_noCodecShown = false;
    m_failures.clear();
    SetRunning(true);
    for (std::size_t i = 0; i < m_entries.size() && !m_cancel; ++i)
        ConvertEntry(i);
    // A run that went through every entry ends at 100 %, also when its
    // last file failed early; a stopped one stays where it stopped.
    if (!m_cancel && !m_entries.empty())
        ShowProgress(100);
    SetRunning(false);
    m_cancel = false;
    if (!m_failures.empty())
        Tell(AudioFailureReport(kConvertFailuresHeader, m_failures), MB_OK | MB_ICONWARNING);
}

void CConvertForm::ConvertEntry(std::size_t index)
{
    const ConvertFileEntry& entry = m_entries[index];
    const int row = static_cast<int>(index);
    const std::string destination =
        ConvertDestination(entry.path, m_values.destination, m_values.saveInSource, m_values.format);
    SelectOnly(row);
    unsigned failure = destination.empty() ? ConvertWriteFailure(kAudioFileCannotOpen)
                                           : ConvertOneFile(entry, destination);
    // The MP3 keeps the source's ID3v1 tag; a tag that could not be written
    // fails the file before its source may go.
    if (!failure && !m_cancel && m_values.format == kConvertMp3 && entry.tagTail.IsTag() &&
        !entry.tagTail.AppendTo(destination))
        failure = ConvertWriteFailure(kAudioFileWriteFailed);
    if (m_cancel) {
        SetRowImage(row, kImageFailed);
        theTrace.Trace(0xFFFFFFFF, "Canceled conversion of '%s'\n", entry.path.c_str());
        if (Ask(2000, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            theTrace.Trace(0xFFFFFFFF, "Removing partially converted destination file '%s'\n",
                           destination.c_str());
            CVRXFileTool::Remove(destination);
        }
        return;
    }
    if (failure) {
        SetRowImage(row, kImageFailed);
        theTrace.Trace(0xFFFFFFFF, "Failed to convert '%s'\n", entry.path.c_str());
        m_failures.push_back({entry.path, failure});
        // The name was free when the run chose it: what stands there now is
        // this run's half-written file.
        if (!destination.empty())
            CVRXFileTool::Remove(destination);
        return;
    }
    SetRowImage(row, kImageConverted);
    if (m_values.deleteSources)
        CVRXFileTool::Remove(entry.path);
}

void CConvertForm::ShowProgress(int percent)
{
    m_progress.SetPos(percent);
    m_progress.SetWindowText((std::to_string(percent) + " %").c_str());
}

unsigned CConvertForm::ConvertOneFile(const ConvertFileEntry& entry, const std::string& destination)
{
    m_cancel = false;
    ShowProgress(0);
    try {
        m_reader.OpenRead(entry.path, 0, 1);
    } catch (const ComError&) {
        return AudioReadFailure(m_reader.LastError());
    }
    try {
        CarryTags();
        m_writer.Create(destination, 0);
    } catch (const ComError&) {
        const LONG error = m_writer.LastError();
        m_reader.Close();
        if (error == kAudioFileNoCodec && !m_noCodecShown) {
            m_noCodecShown = true;
            Ask(2460, MB_OK | MB_ICONWARNING);
            theTrace.Trace(0xFFFFFFFF, "Error: ACMDRIVER wrong format '%s' \n", m_writer.FormatName().c_str());
        }
        return ConvertWriteFailure(error);
    }
    unsigned failure = CopyBlocks();
    ShowProgress(100);
    for (CAudioFilePtr* file : {&m_writer, &m_reader}) {
        try {
            file->Close();
        } catch (const ComError&) {
            if (!failure)
                failure = ConvertWriteFailure(file->LastError());
        }
    }
    return failure;
}

// The source's tags go into the destination (every field, so that none of
// the previous file's stays).
void CConvertForm::CarryTags()
{
    for (LONG field = 0; field < kAudioTagCount; ++field)
        m_writer.SetTag(field, m_reader.Tag(field));
}

// 0 when every block was copied, else the reason of the failing side.
unsigned CConvertForm::CopyBlocks()
{
    try {
        const LONG rate = m_reader.SampleRate(), channels = m_reader.Channels();
        m_reader.SetTransferFormat(rate, channels);
        m_writer.SetTransferFormat(rate, channels);
        const LONG divisor = m_reader.Divisor();
        if (divisor == 0)
            return AudioReadFailure(kAudioFileDamaged);
        const LONG total = m_reader.Total();
        const LONG request = channels * rate;
        LONG done = 0;
        for (;;) {
            SAFEARRAY* samples = m_reader.ReadSamples(request);
            const LONG count = samples ? static_cast<LONG>(samples->rgsabound[0].cElements) : 0;
            if (count == 0) {
                SafeArrayDestroy(samples);
                return 0;
            }
            try {
                m_writer.WriteSamples(&samples);
            } catch (const ComError&) {
                SafeArrayDestroy(samples);
                throw;
            }
            SafeArrayDestroy(samples);
            done = std::min(total, done + count / divisor);
            ShowProgress(total > 0 ? std::clamp(static_cast<int>(LONGLONG(done) * 100 / total), 0, 100) : 0);
            PumpWaitingMessages();
            if (m_cancel)
                return 0;
        }
    } catch (const ComError&) {
        const LONG written = m_writer.LastError();
        return written ? ConvertWriteFailure(written) : AudioReadFailure(kAudioFileDamaged);
    }
}

// --- commands -----------------------------------------------------------------

void CConvertForm::OnSaveInSourceClicked()
{
    ReadControls();
    EnableItem(this, IDC_DESTINATION, !m_values.saveInSource);
}

void CConvertForm::OnDestinationChanged()
{
    ReadControls();
    WriteProfileString(kSection, kDestinationValue, m_values.destination.c_str());
}

void CConvertForm::OnQualityChanged()
{
    long typed = 0;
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
    return false;
}

BOOL CConvertForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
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
        OnListNotify(*reinterpret_cast<const NMHDR*>(lParam));
        *result = 0;
        return TRUE;
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

namespace {

void RegisterConvertFormResources()
{
    RegisterAudioFileFailureStrings();
    RegisterStringTable({
        {2000, "Borrar el fichero parcialmente convertido?"},
        {2019, "Mono"},
        {2020, "Estéreo"},
        {2021, "Unir Estereo"},
        {2022, "Ninguno"},
        {2032, "Ruta"},
        {2033, "Tipo"},
        {2034, "Longitud"},
        {2035, "Autor"},
        {2036, "Titulo"},
        {2037, "Canales"},
        {2038, ".wav.mp3.mp2.mp1.mpeg.ogg.wma.avi.mpc.mp+"},
        {2048, "Ratio"},
        {2049, "Bit rate"},
        {2050, "Perfil"},
        {2052, "Comenzar"},
        {2053, "Parar"},
        {2186, "6 kHz"}, {2187, "8 kHz"}, {2188, "11.025 kHz"}, {2189, "12 kHz"}, {2190, "16 kHz"},
        {2191, "22.05 kHz"}, {2192, "24 kHz"}, {2193, "32 kHz"}, {2194, "44.1 kHz"}, {2195, "48 kHz"},
        {2198, "8 kbits/s"}, {2199, "16 kbits/s"}, {2200, "24 kbits/s"}, {2201, "32 kbits/s"},
        {2202, "40 kbits/s"}, {2203, "48 kbits/s"}, {2204, "56 kbits/s"}, {2205, "64 kbits/s"},
        {2206, "80 kbits/s"}, {2207, "96 kbits/s"}, {2208, "112 kbits/s"}, {2209, "128 kbits/s"},
        {2210, "160 kbits/s"}, {2211, "192 kbits/s"}, {2212, "224 kbits/s"}, {2213, "256 kbits/s"},
        {2214, "320 kbits/s"}, {2215, "350 kbits/s"},
        {2460, "¡No hay un codec de audio que soporte esta operación!"},
        {kConvertFailuresHeader, "No se pudieron convertir estos ficheros:"},
        {2467, "no se puede crear el fichero de destino"},
        {2468, "no se pudo escribir el fichero de destino (¿disco lleno?)"},
        {2469, "no hay un codec de audio para el formato elegido"},
        {CConvertForm::IDS_NO_AUDIO_IN_FOLDER, "La carpeta soltada no contiene ficheros de audio que se puedan convertir."},
        {CConvertForm::IDS_NOTHING_TO_CONVERT, "No hay ficheros en la lista. Añada los ficheros de audio que desea convertir."},
        {2461, "El formato seleccionado no esta soportado por este codec.\nPor favor, seleccionar un formato valido."},
    });
    using F = CConvertForm;
    constexpr DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP, radio = BS_AUTORADIOBUTTON,
                    list = CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL;
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Convertir ficheros de audio", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_SOURCES_LABEL, "Static", "Ficheros de fuentes", SS_LEFT, 8, 22, 275, 14},
            {F::IDC_TOOLBAR_PLACE, "Static", "", SS_LEFT, 200, 22, 82, 13},
            {F::IDC_LIST, "SysListView32", "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 8, 38, 275, 78},
            {F::IDC_DESTINATION_LABEL, "Static", "Directorio destino", SS_LEFT, 8, 120, 275, 14},
            {F::IDC_DESTINATION, "Edit", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, 15, 136, 250, 13,
             WS_EX_CLIENTEDGE},
            {F::IDC_SAVE_IN_SOURCE, "Button", "Guardar el resultado en el directorio fuente", check, 15, 152, 260, 10},
            {F::IDC_DELETE_SOURCES, "Button", "Borrar ficheros fuente después de la conversión", check, 15, 163, 260,
             10},
            {F::IDC_FORMAT_LABEL, "Static", "Formato de destino", SS_LEFT, 8, 176, 275, 14},
            {F::IDC_MP2, "Button", "MP2", radio | WS_GROUP | WS_TABSTOP, 15, 193, 60, 10},
            {F::IDC_MP3, "Button", "MP3", radio, 15, 205, 60, 10},
            {F::IDC_OGG, "Button", "OGG Vorbis", radio, 15, 217, 60, 10},
            {F::IDC_WAV, "Button", "WAV (PCM)", radio, 15, 229, 60, 10},
            {F::IDC_WMA, "Button", "WMA", radio, 15, 241, 60, 10},
            {F::IDC_CHANNELS_LABEL, "Static", "Canales:", SS_LEFT, 82, 195, 44, 10},
            {F::IDC_CHANNELS, "ComboBox", "", list | WS_GROUP, 128, 193, 154, 120},
            {F::IDC_RATE_LABEL, "Static", "Frecuencia:", SS_LEFT, 82, 211, 44, 10},
            {F::IDC_RATE, "ComboBox", "", list, 128, 209, 64, 120},
            {F::IDC_BIT_RATE_LABEL, "Static", "Bit rate:", SS_LEFT, 197, 211, 30, 10},
            {F::IDC_BIT_RATE, "ComboBox", "", list, 227, 209, 55, 120},
            {F::IDC_MINIMUM_LABEL, "Static", "Mínimo:", SS_LEFT, 82, 227, 44, 10},
            {F::IDC_MINIMUM, "ComboBox", "", list, 128, 225, 64, 120},
            {F::IDC_MAXIMUM_LABEL, "Static", "Máximo:", SS_LEFT, 197, 227, 30, 10},
            {F::IDC_MAXIMUM, "ComboBox", "", list, 227, 225, 55, 120},
            {F::IDC_QUALITY_LABEL, "Static", "Calidad:", SS_LEFT, 82, 227, 44, 10},
            {F::IDC_QUALITY, "Edit", "", ES_LEFT | WS_TABSTOP, 128, 225, 144, 13, WS_EX_CLIENTEDGE},
            {F::IDC_QUALITY_SPIN, UPDOWN_CLASS, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 272, 225, 10, 13},
            {F::IDC_PROGRESS, "VRXTextProgressCtrl", "", 0, 82, 243, 140, 12},
            {F::IDC_CONVERT, "Button", "&Convertir", BS_PUSHBUTTON | WS_TABSTOP, 228, 242, 54, 14},
        }});
}

} // namespace

void RegisterConvertForm()
{
    CVRXTextProgressCtrl::RegisterClass();
    RegisterConvertFormResources();
    RegisterTaskForm(TASK_CONVERT, [] { return std::make_unique<CConvertForm>(); });
}

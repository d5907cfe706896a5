/*
 * Keeps the vector of source entries and the rows of the list control in step, so that row n shows
 * entry n. Paths from the dialog or a drop go through AddFile, which gathers what it can about
 * each file and appends an entry; FillList then rebuilds the rows. Removing and moving turn
 * selected row numbers into vector indices, change the vector, rebuild and select a row again. The
 * application's busy flag shuts out drops, list notifications and commands during a run, and the
 * editing methods themselves do not test it.
 */
#include "app/audio/ConvertForm.h"

#include "app/Aurivo.h"
#include "app/audio/ConvertListKeys.h"
#include "medialib/DSLibAudioEncoder.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/Menu.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/controls/VrxBrowseForFilesDlg.h"
#include "vrx/controls/VrxListSelection.h"

#include <algorithm>

namespace {

// The message takes the row from wParam and the column from iSubItem, so the item's mask and iItem
// can stay zero.
void SetListText(CWnd& list, int row, int column, const std::string& text)
{
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text.c_str();
    list.SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Row -1 applies the state to all rows at once. The mask limits the change to selection and focus,
// so a state of 0 clears both and nothing else.
void SetRowState(CWnd& list, int row, UINT state)
{
    LVITEMA item{};
    item.state = state;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    list.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

} // namespace

// Failures are silent: an entry the analyser cannot open keeps its fields as they were, and
// AddFile lists it all the same.
void CConvertForm::Describe(ConvertFileEntry& entry)
{
    HRESULT hr = E_FAIL;
    // Both structures are declared before the analyser that gets their addresses, so they are
    // destroyed after it.
    EncoderProgressInfo progress{};
    EncoderCompletionInfo completion{};
    auto analyser = std::make_unique<CDSLibAudioEncoder>(&hr, &progress, &completion);
    if (FAILED(hr) || FAILED(analyser->SetSourceFile(ToWideText(entry.path).c_str())))
        return;
    IUnknown* outer = analyser->GetOwner();
    ComPtr<IDSLibSourceMediaInfo> info;
    AudioStreamInfo stream{};
    stream.size = sizeof(stream);
    // A failure here only leaves the stream columns unfilled; author and title are still tried
    // below.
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
        // SysFreeString accepts null, so it can run whether or not the getter succeeded.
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
        // Each field is tested by itself, so a title the analysis found survives when only the
        // author is missing.
        if (entry.author.empty())
            entry.author = m_reader.Tag(kAudioTagArtist);
        if (entry.title.empty())
            entry.title = m_reader.Tag(kAudioTagTitle);
        m_reader.Close();
    } catch (const ComError&) {
        // not a file the reader opens: the columns stay empty
    }
}

// The list control is not touched here; the caller adds its whole batch and then calls FillList
// once.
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
    // Images start again as waiting, so a rebuild drops the converted and failed marks of an
    // earlier run.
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
        // Column 0 holds only the image, so the texts start one further on: the path goes to
        // column 1 and the bit rate, the eighth text, to column 8.
        for (std::size_t column = 0; column < std::size(texts); ++column)
            SetListText(list, static_cast<int>(row), static_cast<int>(column) + 1, *texts[column]);
    }
}

int CConvertForm::RowImage(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rowImages.size()) ? m_rowImages[static_cast<std::size_t>(row)] : -1;
}

// The row must exist: unlike RowImage, which answers -1 outside the range, this indexes
// m_rowImages unchecked.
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
    // The search starts after the row it is given, so -1 finds the first one. With rows 1 and 3
    // selected it goes -1, 1, 3, -1 and yields {1, 3}, in ascending order.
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
    // Marking first keeps the row numbers valid. Erasing row 1 at once would shift the entry of a
    // selected row 3 to index 2, and the wrong one would go next.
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
    // Only the first selected row moves. With three entries, row 2 and direction 1 give target 3,
    // which is refused, so nothing wraps around.
    const int row = selected.front(), target = row + direction;
    if (target < 0 || target >= static_cast<int>(m_entries.size()))
        return;
    std::swap(m_entries[static_cast<std::size_t>(row)], m_entries[static_cast<std::size_t>(target)]);
    FillList();
    // The rebuild lost the selection; selecting the target lets a repeated command carry the same
    // entry further.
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
    // Adding needs no selection, so the list is not asked. With two rows selected, removing is
    // enabled and both moves are disabled.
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


/*
 * Lets the user gather files and folders from a tree and a shell list into a lower list, whose
 * paths OK hands back in m_results. Selecting in the tree fills the shell list; activated or
 * dropped items go through AddPath. It keeps m_rows and the lower list's rows at equal indexes,
 * and removal, the duplicate search and size updates depend on that. A folder's size may arrive
 * later through OnFolderSized, which fills in the row and renews the total.
 */
#include "vrx/controls/VrxBrowseForFilesDlg.h"

#include "platform/ui/SysColors.h"
#include "platform/ui/WindowIcon.h"
#include "platform/win/ByteSizeText.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VRXWndTools.h"
#include "vrx/controls/VRXControlResources.h"
#include "vrx/controls/VRXProfileKey.h"
#include "vrx/controls/VrxListSelection.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr UINT IDS_TOTAL = 30299;
constexpr UINT IDS_FOLDERS_CAPTION = 30306;
constexpr UINT IDS_FOLDERS_LABEL = 30307;
constexpr int kToolTipMs = 10000;
// The toolkit's list draws the icon of a row with a margin of its own.
constexpr int kIconColumnMargin = 10;
// The lower list's size column, after the icon, the name and the folder.
constexpr int kSelectedSizeColumn = 3;

// The user's home folder, "/" without one.
std::string homeFolder()
{
    // Covers both an unset HOME and one that names no existing directory.
    const char* home = std::getenv("HOME");
    std::error_code error;
    return home && std::filesystem::is_directory(home, error) ? home : "/";
}

} // namespace

// The same extension filter goes to the shell list, which lists by it, and to m_filter, which
// judges dropped files.
CVrxBrowseForFilesDlg::CVrxBrowseForFilesDlg(const std::string& extensionFilter, CWnd* parent, bool allowDuplicates,
                                             UINT ownerDialogId)
    : CVRXResizeableDialog(IDD, parent), m_filter(extensionFilter), m_bAllowDuplicates(allowDuplicates),
      m_uiOwnerDialogId(ownerDialogId), m_shellList(extensionFilter)
{
    RegisterControlResources();
}

CVrxBrowseForFilesDlg::~CVrxBrowseForFilesDlg() = default;

// The key includes the owner dialog's id, so different owners remember different folders.
std::string CVrxBrowseForFilesDlg::RememberedFolder() const
{
    return CVRXProfileKey::ForDialog(IDD, 0, m_uiOwnerDialogId).GetString();
}

void CVrxBrowseForFilesDlg::RememberFolder(const std::string& folder) const
{
    CVRXProfileKey::ForDialog(IDD, 0, m_uiOwnerDialogId).SetString(folder);
}

BOOL CVrxBrowseForFilesDlg::OnInitDialog()
{
    CVRXResizeableDialog::OnInitDialog();
    CVRXWaitCursor wait;
    if (m_uiIconId)
        SetWindowIcon(m_hWnd, m_uiIconId);
    if (m_bFoldersMode) {
        SetWindowText(LoadStringResource(IDS_FOLDERS_CAPTION));
        SetDlgItemText(IDC_SELECTED_LABEL, LoadStringResource(IDS_FOLDERS_LABEL).c_str());
    }
    // A folder set by the caller wins over the remembered one. Whichever it is, it is checked
    // further down and gives way to the home folder if it no longer exists.
    if (m_strInitialFolder.empty())
        m_strInitialFolder = RememberedFolder();
    InitLists();
    // Created after the lists, since its callback writes into the lower one.
    m_folderSizes.emplace([this](const std::string& folder, ULONGLONG size) { OnFolderSized(folder, size); });
    UpdateTotal();
    m_okButton.SubclassDlgItem(IDOK, this);
    m_cancelButton.SubclassDlgItem(IDCANCEL, this);
    UINT skin = CVRXVisualManager::GetInstance().GetButtonSkinId();
    // A skin id of the dialog's own goes with 1 as the second argument, the visual manager's skin
    // with 7.
    m_okButton.SetSkin(m_uiOkSkin ? m_uiOkSkin : skin, m_uiOkSkin ? 1 : 7);
    m_cancelButton.SetSkin(m_uiCancelSkin ? m_uiCancelSkin : skin, m_uiCancelSkin ? 1 : 7);
    CreateChildToolTips(this, &m_tooltips, SHRT_MAX, kToolTipMs);
    BindLayout();

    if (CWnd* host = GetDlgItem(IDC_SHELL_TREE))
        m_tree.Create(host->m_hWnd);
    // The handlers must be in place before SelectFolder below, so that the first selection already
    // fills the shell list.
    m_tree.onSelect = [this](const std::string& folder) { m_shellList.DisplayFolder(folder); };
    m_tree.onBeginDrag = [this](const std::string& folder) { DragTreeFolder(folder); };
    std::error_code error;
    if (m_strInitialFolder.empty() || !std::filesystem::is_directory(m_strInitialFolder, error))
        m_strInitialFolder = homeFolder();
    // If the tree cannot select the folder, the shell list is filled directly rather than left
    // empty.
    if (!m_tree.SelectFolder(m_strInitialFolder))
        m_shellList.DisplayFolder(m_strInitialFolder);
    return TRUE;
}

void CVrxBrowseForFilesDlg::InitLists()
{
    m_shellList.SubclassDlgItem(IDC_SHELL_LIST, this);
    m_selectedList.SubclassDlgItem(IDC_SELECTED_LIST, this);
    m_rows.clear();
    m_dropTarget = std::make_unique<CVRXFileDropTarget>(&m_selectedList, this, WM_FILES_DROPPED);
    // The filter is a plain function pointer, so the dialog travels as user data and comes back as
    // the first argument of AcceptsDroppedFile.
    m_dropTarget->m_pUserData = this;
    m_dropTarget->m_pfnFilter = &AcceptsDroppedFile;

    m_shellList.m_dwItemTypes = m_dwShellItemTypes;
    m_shellList.SetColumns();
    m_selectedList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP);
    // No icon count equals -1, so the first AddPath hands the image list over.
    m_nSelectedListImages = -1;
    using List = CVrxBCGShellList;
    // The first column holds just the icon, which is why AddPath passes an empty first text.
    m_selectedList.InsertColumn(0, "", LVCFMT_LEFT, GetSystemMetrics(SM_CXSMICON) + kIconColumnMargin);
    int column = 1;
    // Names and folders show shortened in the middle, whole as their tips.
    auto format = [](List::ColumnKind kind) {
        return kind == List::kSize ? LVCFMT_RIGHT : kind == List::kModified ? LVCFMT_LEFT : LVCFMT_PATH_ELLIPSIS;
    };
    // This order (name, folder, size, modified) must agree with the texts in AddPath and with
    // kSelectedSizeColumn.
    for (List::ColumnKind kind : {List::kName, List::kPath, List::kSize, List::kModified})
        m_selectedList.InsertColumn(column++, List::ColumnHeader(kind), format(kind),
                                    List::ColumnWidth(m_selectedList, kind));
    List::ShareRest(m_selectedList, m_selectedColumnShares);
}

void CVrxBrowseForFilesDlg::BindLayout()
{
    BindCtl(IDC_SHELL_TREE, 0, 0, 0.5, 0.5);
    BindCtl(IDC_SHELL_LIST, m_shellColumnShares, 0.5, 0, 0.5, 0.5);
    BindCtl(IDC_SELECTED_LABEL, 0, 0.5, 1, 0);
    BindCtl(IDC_SELECTED_LIST, m_selectedColumnShares, 0, 0.5, 1, 0.5);
    BindCtl(IDC_TOTAL, 0, 1, 0, 0);
    BindCtl(IDOK, 1, 1, 0, 0);
    BindCtl(IDCANCEL, 1, 1, 0, 0);
}

bool CVrxBrowseForFilesDlg::AcceptsDroppedFile(void* dialog, const std::string& path)
{
    return dialog && static_cast<CVrxBrowseForFilesDlg*>(dialog)->m_filter.AcceptsDrop(path);
}

// Appends nothing to the total itself; callers add all their paths and then call UpdateTotal once.
void CVrxBrowseForFilesDlg::AddPath(const std::string& path)
{
    if (!m_bAllowDuplicates) {
        // Compares the path strings exactly, so two spellings of one file count as different. A
        // repeated path selects the row that is already there.
        auto same = std::find_if(m_rows.begin(), m_rows.end(), [&](const CVrxBrowsedFile& row) { return row.path == path; });
        if (same != m_rows.end()) {
            SelectListItem(m_selectedList, static_cast<int>(same - m_rows.begin()), TRUE);
            return;
        }
    }
    CVrxBrowsedFile file = CVrxBrowsedFile::FromPath(path);
    int icon = m_shellList.m_icons.IconOf(path, file.isFolder);
    // IconOf may have added an icon; the list gets the images again only when the count has
    // changed.
    if (m_shellList.m_icons.GetCount() != m_nSelectedListImages) {
        m_nSelectedListImages = m_shellList.m_icons.GetCount();
        m_selectedList.SetSmallImages(m_shellList.m_icons.Images());
    }
    int row = m_selectedList.AddRow({"", file.NameText(), file.FolderText(), file.SizeText(), file.TimeText()}, icon);
    // A row the list refused must not enter m_rows, or the indexes would no longer match.
    if (row < 0)
        return;
    // Asks for a size that is not known yet; the answer comes through OnFolderSized. This reads
    // file, so it has to precede the move below.
    if (!file.sizeKnown && m_folderSizes)
        m_folderSizes->Add(path);
    m_rows.insert(m_rows.begin() + row, std::move(file));
    SelectListItem(m_selectedList, row, TRUE);
}

void CVrxBrowseForFilesDlg::OnFolderSized(const std::string& folder, ULONGLONG size)
{
    // Goes through all rows, because with duplicates allowed a folder may be listed more than
    // once. A folder removed in the meantime matches no row and changes nothing.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        CVrxBrowsedFile& file = m_rows[row];
        if (file.path != folder || file.sizeKnown)
            continue;
        file.size = size;
        file.sizeKnown = true;
        m_selectedList.SetItemText(static_cast<int>(row), kSelectedSizeColumn, file.SizeText());
    }
    UpdateTotal();
}

void CVrxBrowseForFilesDlg::AddShellSelection()
{
    // Cleared first, so that the selection afterwards shows the rows this action added or found.
    m_selectedList.DeselectAll();
    for (const std::string& path : m_shellList.GetSelectedPaths())
        AddPath(path);
    UpdateTotal();
}

void CVrxBrowseForFilesDlg::OnFilesDropped(const CVRXFileDropTarget& target)
{
    m_selectedList.DeselectAll();
    for (const std::string& path : target.m_Names)
        AddPath(path);
    UpdateTotal();
}

void CVrxBrowseForFilesDlg::RemoveSelectedRows()
{
    std::vector<int> selected = m_selectedList.GetSelectedRows();
    // Works from the last row to the first, as each removal moves the later rows up: with rows 2
    // and 5 selected, removing 2 first would turn 5 into 4. The entry in m_rows goes only if the
    // list really deleted its row.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row)
        if (m_selectedList.DeleteRow(*row))
            m_rows.erase(m_rows.begin() + *row);
    UpdateTotal();
}

void CVrxBrowseForFilesDlg::UpdateTotal()
{
    ULONGLONG total = 0;
    for (const CVrxBrowsedFile& row : m_rows)
        total += row.size;
    std::string text = LoadStringResource(IDS_TOTAL);
    std::size_t at = text.find("%s");
    std::string size = StrFormatByteSize64(static_cast<LONGLONG>(total));
    // The size replaces the two characters of %s, or follows the text if a translation has no
    // placeholder.
    text = at == std::string::npos ? text + size : text.replace(at, 2, size);
    SetDlgItemTextIfChanged(this, IDC_TOTAL, text.c_str());
}

void CVrxBrowseForFilesDlg::OnOK()
{
    m_results.clear();
    // With nothing gathered, OK takes the shell list's selection. If that is empty too, the dialog
    // still ends with IDOK and m_results is empty, so callers must expect that.
    if (m_rows.empty())
        AddShellSelection();
    for (const CVrxBrowsedFile& row : m_rows)
        m_results.push_back(row.path);
    // The folder is remembered on OK alone; cancelling keeps the earlier one.
    if (!m_shellList.GetCurrentFolder().empty())
        RememberFolder(m_shellList.GetCurrentFolder());
    EndDialog(IDOK);
}

void CVrxBrowseForFilesDlg::DragShellItems(const NMLISTVIEW& notification)
{
    m_dragSource.DragListSelection(notification, m_shellList.GetCurrentFolder(), CVrxBCGShellList::kName,
                                   DROPEFFECT_COPY);
}

void CVrxBrowseForFilesDlg::DragTreeFolder(const std::string& folder)
{
    // Outside folders mode, dragging a tree folder does nothing.
    if (m_bFoldersMode)
        m_dragSource.DragFiles({folder}, GetDlgItem(IDC_SHELL_TREE), nullptr, DROPEFFECT_COPY);
}

BOOL CVrxBrowseForFilesDlg::OnNotify(const NMHDR& header)
{
    // Tests the code before the cast, because only LVN_KEYDOWN carries an NMLVKEYDOWN.
    auto ctrlA = [&header] {
        return header.code == LVN_KEYDOWN && IsSelectAllKey(reinterpret_cast<const NMLVKEYDOWN&>(header));
    };
    if (header.idFrom == IDC_SHELL_LIST) {
        const auto& info = reinterpret_cast<const NMLISTVIEW&>(header);
        // Navigate both tests and acts: it opens a folder row if it may, and only when it returns
        // FALSE are the selected items added.
        if (header.code == LVN_ITEMACTIVATE && !m_shellList.Navigate(info.iItem))
            AddShellSelection();
        else if (header.code == LVN_BEGINDRAG)
            DragShellItems(info);
        else if (ctrlA())
            SelectAllListItems(m_shellList);
        // Notifications of this list end here, including codes not handled above.
        return TRUE;
    }
    if (header.idFrom == IDC_SELECTED_LIST) {
        if (header.code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_DELETE)
            RemoveSelectedRows();
        else if (ctrlA())
            SelectAllListItems(m_selectedList);
        else if (header.code == LVN_BEGINDRAG)
            m_rowDrag.Begin(*this, m_selectedList, reinterpret_cast<const NMLISTVIEW&>(header).ptAction);
        return TRUE;
    }
    return FALSE;
}

BOOL CVrxBrowseForFilesDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The row drag sees each message first. Rows dropped outside are removed from the list, just
    // as with the Delete key.
    if (bool droppedOutside = false; m_rowDrag.OnMessage(message, wParam, lParam, droppedOutside)) {
        if (droppedOutside)
            RemoveSelectedRows();
        *result = 1;
        return TRUE;
    }
    switch (message) {
    case WM_DESTROY:
        // The callback captures this dialog and writes to its controls, so it is released while
        // the window is being destroyed. AddPath tests for its absence.
        m_folderSizes.reset();
        break;
    case WM_NOTIFY:
        // A null lParam goes to the base class, as do notifications from controls other than the
        // two lists.
        if (lParam && OnNotify(*reinterpret_cast<const NMHDR*>(lParam))) {
            *result = 0;
            return TRUE;
        }
        break;
    // wParam carries a pointer to the drop target, whose m_Names holds the dropped paths.
    case WM_FILES_DROPPED:
        if (wParam)
            OnFilesDropped(*reinterpret_cast<const CVRXFileDropTarget*>(wParam));
        *result = 0;
        return TRUE;
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}

/*
 * Shows one folder as a report list and keeps m_items beside it, so that a row number leads back
 * to the real file name. DisplayFolder rebuilds both together, while GetSelectedPaths and Navigate
 * use the row as an index into m_items; rows must therefore not be added, removed or reordered on
 * their own. The static column helpers work on a list passed in and also serve the browse dialog's
 * lower list.
 */
#include "vrx/controls/VrxBCGShellList.h"

#include "platform/ui/ContentType.h"
#include "platform/ui/SysColors.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXFileTool.h"
#include "vrx/controls/VrxBrowsedFile.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr UINT IDS_NAME = 30294;
constexpr UINT IDS_SIZE = 30295;
constexpr UINT IDS_TYPE = 30296;
constexpr UINT IDS_MODIFIED = 30297;
constexpr UINT IDS_PATH = 30298;
// The toolkit's header draws its texts with a wider margin than the
// system's list.
constexpr int kColumnMargin = 16;

std::string childPath(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / name).string();
}

} // namespace

CVrxBCGShellList::CVrxBCGShellList(const std::string& extensionFilter) : m_filter(extensionFilter) {}

std::string CVrxBCGShellList::ColumnHeader(ColumnKind kind)
{
    // Indexed by ColumnKind, so the order must match the enumeration.
    static constexpr UINT headers[] = {IDS_NAME, IDS_SIZE, IDS_TYPE, IDS_MODIFIED, IDS_PATH};
    return LoadStringResource(headers[kind]);
}

int CVrxBCGShellList::ColumnWidth(const CVrxListView& list, ColumnKind kind)
{
    // Name, type and path have no sample, so their header alone sets the width.
    std::string sample;
    if (kind == kSize)
        sample = CVRXFileTool::FormatSize(1048576, FALSE);
    if (kind == kModified) {
        CVrxBrowsedFile now;
        now.modified = CVRXTime("Now");
        sample = now.TimeText();
    }
    return std::max(list.GetStringWidth(ColumnHeader(kind)), list.GetStringWidth(sample)) + kColumnMargin;
}

void CVrxBCGShellList::ShareRest(CVrxListView& list, const std::vector<double>& shares)
{
    RECT client;
    list.GetClientRect(&client);
    // Counts a vertical scroll bar as used, so that one appearing later does not cover the last
    // column.
    int used = GetSystemMetrics(SM_CXVSCROLL);
    for (int c = 0; c < list.GetColumnCount(); ++c)
        used += static_cast<int>(list.SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c)));
    // With a client width of 400, a scroll bar of 17 and columns of 283 together, 100 pixels are
    // left; shares of 0.25 and 0.75 add 25 and 75. Fractions are cut off, so shares adding up to 1
    // never exceed the rest.
    int rest = RectWidth(client) - used;
    if (rest <= 0)
        return;
    for (std::size_t c = 0; c < shares.size() && static_cast<int>(c) < list.GetColumnCount(); ++c) {
        int width = static_cast<int>(list.SendMessage(LVM_GETCOLUMNWIDTH, c));
        list.SetColumnWidth(static_cast<int>(c), width + static_cast<int>(rest * shares[c]));
    }
}

void CVrxBCGShellList::SetColumns()
{
    // The kind doubles as the column index, and RowTexts must return its texts in this same order.
    for (ColumnKind kind : {kName, kSize, kType, kModified})
        InsertColumn(kind, ColumnHeader(kind), kind == kSize ? LVCFMT_RIGHT : LVCFMT_LEFT, ColumnWidth(*this, kind));
    ShareRest(*this, {1, 0, 0, 0});
}

std::vector<std::string> CVrxBCGShellList::RowTexts(const CVrxShellItem& item) const
{
    std::string path = childPath(m_folder, item.name);
    std::string type = ui::ContentTypeDescription(ui::ContentTypeOf(path, item.isFolder));
    if (item.isFolder)
        return {item.name, "", type, ""};
    CVrxBrowsedFile file = CVrxBrowsedFile::FromPath(path);
    return {item.name, file.SizeText(), type, file.TimeText()};
}

BOOL CVrxBCGShellList::DisplayFolder(const std::string& folder)
{
    DeleteAllRows();
    m_items.clear();
    std::error_code error;
    // The error_code overload reports an unreadable path as no directory instead of throwing.
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        m_folder.clear();
        return FALSE;
    }
    // Set before the rows are built, because RowTexts joins each name to m_folder.
    m_folder = folder;
    m_items = ListShellFolder(folder, m_dwItemTypes, m_filter);
    std::vector<int> icons;
    // All icons are looked up before the image list is handed over, so it already holds each icon
    // the rows refer to.
    for (const CVrxShellItem& item : m_items)
        icons.push_back(m_icons.IconOf(childPath(folder, item.name), item.isFolder));
    SetSmallImages(m_icons.Images());
    for (std::size_t i = 0; i < m_items.size(); ++i)
        AddRow(RowTexts(m_items[i]), icons[i]);
    return TRUE;
}

std::vector<std::string> CVrxBCGShellList::GetSelectedPaths() const
{
    std::vector<std::string> paths;
    // The names as listed, not the row texts: a name that is no UTF-8 shows
    // with its bad bytes replaced.
    for (int row : GetSelectedRows())
        if (row >= 0 && row < static_cast<int>(m_items.size()))
            paths.push_back(childPath(m_folder, m_items[static_cast<std::size_t>(row)].name));
    return paths;
}

BOOL CVrxBCGShellList::Navigate(int row)
{
    // FALSE also for a file or a row out of range, which lets the dialog treat the activation as a
    // choice of items.
    if (!m_bDefaultNavigation || row < 0 || row >= static_cast<int>(m_items.size()) || !m_items[row].isFolder)
        return FALSE;
    // The path is a string of its own, built before DisplayFolder clears m_items.
    return DisplayFolder(childPath(m_folder, m_items[row].name));
}

/*
 * Turns typed calls on columns, rows, texts and selection into list view messages. These methods
 * keep no copy of the contents: the control holds them and answers each query. Column 0 is the
 * row's own item, later columns are its subitems.
 */
#include "vrx/controls/VrxListView.h"

int CVrxListView::InsertColumn(int column, const std::string& heading, int format, int width)
{
    LVCOLUMNA col{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, format, width, heading.c_str(), 0, column};
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col)));
}

void CVrxListView::SetColumnWidth(int column, int width)
{
    // The width travels in the low word, so only its low 16 bits are passed.
    SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(static_cast<WORD>(width), 0));
}

int CVrxListView::AddRow(const std::vector<std::string>& texts, int image)
{
    // The item count as index puts the row at the end. A negative image leaves LVIF_IMAGE out, so
    // the image field is ignored.
    LVITEMA item{LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0u), GetItemCount(), 0, 0, 0,
                 texts.empty() ? "" : texts[0].c_str(), 0, image};
    // The remaining columns go to the index the control returns; a failed insertion gives -1, and
    // then no further text is set.
    int row = static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    for (std::size_t column = 1; row >= 0 && column < texts.size(); ++column)
        SetItemText(row, static_cast<int>(column), texts[column]);
    return row;
}

void CVrxListView::SetItemText(int row, int column, const std::string& text)
{
    // The structure's text pointer is not const because it serves for reading too; setting a text
    // does not write through it.
    LVITEMA cell{LVIF_TEXT, row, column, 0, 0, const_cast<char*>(text.c_str()), 0};
    SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
}

std::string CVrxListView::GetItemText(int row, int column) const
{
    // Longer texts are cut to fit. The message returns the number of characters copied, which
    // sizes the string.
    char buffer[4096];
    LVITEMA item{LVIF_TEXT, row, column, 0, 0, buffer, sizeof buffer};
    auto n = SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::vector<int> CVrxListView::GetSelectedRows() const
{
    std::vector<int> rows;
    // Starting from -1 includes row 0 in the search. Each hit is the next starting point and is
    // itself passed over, so rows come in ascending order until -1 ends the loop.
    for (int r = -1; (r = static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED))) >= 0;)
        rows.push_back(r);
    return rows;
}

void CVrxListView::DeselectAll()
{
    LVITEMA item{};
    // The mask names the selected bit while the state stays zero, which clears it; row -1 applies
    // this to every row and leaves the focus alone.
    item.stateMask = LVIS_SELECTED;
    SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

void CVrxListView::SetSmallImages(HIMAGELIST images)
{
    SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
}

int CVrxListView::GetStringWidth(const std::string& text) const
{
    return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

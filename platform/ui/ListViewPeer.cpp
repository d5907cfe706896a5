/*
 * Makes a wxListCtrl answer list view messages and report its events to the parent window as
 * WM_NOTIFY. Messages run through groups of handlers until one answers; toolkit events are turned
 * into notification structures and sent up. Path columns have two texts: the full one is kept in
 * m_paths, the shortened one is given to the control. Each change of a row must therefore reach
 * both, and each change of a column's width must fit the shown texts again.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/ListViewPathCells.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxText.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace ui {

namespace {

// The images are copied, so later changes to the source list do not reach the result. The caller
// owns the returned list.
wxImageList* toWxImageList(HIMAGELIST list)
{
    SIZE size = ImageList_GetIconSize(list);
    auto* images = new wxImageList(size.cx, size.cy, true, ImageList_GetImageCount(list));
    for (int i = 0; i < ImageList_GetImageCount(list); ++i) {
        images->Add(wxBitmap(WxImageOf(ImageList_GetImage(list, i))));
    }
    return images;
}

wxListColumnFormat columnFormat(const LVCOLUMNA& col)
{
    if (!(col.mask & LVCF_FMT))
        return wxLIST_FORMAT_LEFT;
    // Only the low two bits are the alignment; higher ones such as LVCFMT_PATH_ELLIPSIS are
    // dropped. 0x10000001 & 3 is 1, a right-aligned path column.
    int align = col.fmt & 3;
    return align == LVCFMT_CENTER ? wxLIST_FORMAT_CENTRE : align == LVCFMT_RIGHT ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT;
}

// The list tells of keys as characters: a letter with Ctrl comes as its
// control character (1 for Ctrl+A); the virtual key is the letter's.
WPARAM listKey(int code, bool ctrl)
{
    // Ctrl has to be checked because plain keys share the range: Tab arrives as 9 and Return as
    // 13, and without Ctrl they must go through VirtualKey. With Ctrl, 3 becomes 'A' + 2, the
    // letter C.
    if (code >= 1 && code <= 26 && ctrl)
        return static_cast<WPARAM>('A' + code - 1);
    return VirtualKey(code);
}

// Connects one list control with its window handle. The event handlers capture the peer's address
// or the handle, and the peer's own state is limited to the path texts, the Ctrl state of the last
// key and the tip settings.
class ListViewPeer : public ControlPeer<wxListCtrl> {
public:
    ListViewPeer(HWND hwnd, wxListCtrl* list) : ControlPeer(hwnd, list)
    {
        list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [hwnd](wxListEvent& e) {
            NMLISTVIEW info{header(hwnd, LVN_ITEMACTIVATE), static_cast<int>(e.GetIndex()), 0, 0, 0, 0, {}, 0};
            tellParent(hwnd, info.hdr);
        });
        // The list hands its keys up first: the modifiers are those of the
        // key's own event (the keyboard may have changed meanwhile).
        list->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            m_ctrlHeld = e.ControlDown();
            e.Skip();
        });
        list->Bind(wxEVT_LIST_KEY_DOWN, [this, hwnd](wxListEvent& e) {
            NMLVKEYDOWN info{header(hwnd, LVN_KEYDOWN), static_cast<WORD>(listKey(e.GetKeyCode(), m_ctrlHeld)),
                             m_ctrlHeld ? LVKF_CONTROL : 0u};
            tellParent(hwnd, info.hdr);
            e.Skip();
        });
        list->Bind(wxEVT_LIST_BEGIN_DRAG, [hwnd](wxListEvent& e) {
            NMLISTVIEW info{header(hwnd, LVN_BEGINDRAG), static_cast<int>(e.GetIndex()), 0, 0, 0, 0,
                            POINT{e.GetPoint().x, e.GetPoint().y}, 0};
            tellParent(hwnd, info.hdr);
        });
        list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [hwnd](wxListEvent&) {
            NMHDR info = header(hwnd, NM_RCLICK);
            tellParent(hwnd, info);
        });
        list->Bind(wxEVT_LIST_COL_END_DRAG, [this](wxListEvent& e) {
            e.Skip();
            // The cells are fitted after this event has been dealt with, using the width the list
            // reports by then.
            m_control->CallAfter([this, column = e.GetColumn()] { showPathColumn(column); });
        });
        // Mouse events do not travel up to parent windows, so the pointer's moves are taken from
        // the child that shows the rows, not from the list. Without such a child there are no
        // tips.
        if (wxWindow* rows = rowsWindow(list))
            rows->Bind(wxEVT_MOTION, [this, rows](wxMouseEvent& e) {
                e.Skip();
                if (m_infoTips)
                    showCellTip(rows, e.GetPosition());
            });
    }
    // The messages come in groups, each answered by one function; a group
    // that does not know a message leaves it to the next.
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        using Group = std::optional<LRESULT> (ListViewPeer::*)(UINT, WPARAM, LPARAM);
        for (Group group : {&ListViewPeer::ColumnMessage, &ListViewPeer::RowMessage, &ListViewPeer::StateMessage,
                            &ListViewPeer::ViewMessage, &ListViewPeer::LookMessage})
            if (std::optional<LRESULT> answer = (this->*group)(message, wParam, lParam)) {
                // An optional holding 0 still counts as an answer, so a FALSE result ends the
                // search and is not taken for an unknown message.
                handled = true;
                return *answer;
            }
        handled = false;
        return 0;
    }

private:
    // Columns: their widths, count and insertion.
    std::optional<LRESULT> ColumnMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case LVM_GETCOLUMNWIDTH:
            return m_control->GetColumnWidth(static_cast<int>(wParam));
        case LVM_SETCOLUMNWIDTH: {
            bool set = m_control->SetColumnWidth(static_cast<int>(wParam), static_cast<int>(LOWORD(static_cast<DWORD>(lParam))));
            // The shown path texts were shortened for the old width and must be fitted to the new
            // one; the answer is still that of the width change.
            showPathColumn(static_cast<int>(wParam));
            return set;
        }
        case HDM_GETITEMCOUNT:
            return m_control->GetColumnCount();
        case LVM_INSERTCOLUMNA: {
            auto* col = reinterpret_cast<const LVCOLUMNA*>(lParam);
            long column = m_control->InsertColumn(static_cast<long>(wParam),
                                                  WxText(col->pszText ? col->pszText : ""),
                                                  columnFormat(*col), col->cx);
            // The path flag counts only if the mask says that fmt is filled in, and the column is
            // registered under the index the control returned, not the one asked for.
            if (column >= 0 && (col->mask & LVCF_FMT) && (col->fmt & LVCFMT_PATH_ELLIPSIS))
                m_paths.AddColumn(static_cast<int>(column));
            return column;
        }
        }
        return std::nullopt;
    }
    // Rows: inserting, deleting, and their cells' texts and images.
    std::optional<LRESULT> RowMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case LVM_GETITEMCOUNT:
            return m_control->GetItemCount();
        case LVM_INSERTITEMA:
            return insertItem(*reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_SETITEMTEXTA: {
            auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            setCellText(static_cast<long>(wParam), item->iSubItem, item->pszText ? item->pszText : "");
            return TRUE;
        }
        case LVM_SETITEMA: {
            auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            return (item->mask & LVIF_IMAGE) && m_control->SetItemImage(item->iItem, item->iImage);
        }
        case LVM_DELETEALLITEMS:
            // This drops the texts but not the path columns, so rows added later are shortened as
            // before.
            m_paths.Clear();
            return m_control->DeleteAllItems();
        case LVM_DELETEITEM:
            return deleteItem(static_cast<long>(wParam));
        case LVM_GETITEMTEXTA:
            return getItemText(static_cast<long>(wParam), *reinterpret_cast<LVITEMA*>(lParam));
        case LVM_GETITEMA:
            return getItemImage(*reinterpret_cast<LVITEMA*>(lParam));
        }
        return std::nullopt;
    }
    // The rows' selection and focus.
    std::optional<LRESULT> StateMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case LVM_SETITEMSTATE:
            return setItemState(static_cast<long>(wParam), *reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_GETITEMSTATE:
            // lParam is the mask of states asked for: only those bits can come back.
            return fromWxState(m_control->GetItemState(static_cast<long>(wParam), toWxState(static_cast<UINT>(lParam))));
        case LVM_GETNEXTITEM:
            // Without LVNI_SELECTED each row matches, whatever its state. The search begins after
            // wParam, so a caller walks the selection by passing back the last row found, from -1
            // until it gets -1 again.
            return m_control->GetNextItem(static_cast<long>(wParam), wxLIST_NEXT_ALL,
                                          (lParam & LVNI_SELECTED) ? wxLIST_STATE_SELECTED : wxLIST_STATE_DONTCARE);
        case LVM_GETSELECTEDCOUNT:
            return m_control->GetSelectedItemCount();
        }
        return std::nullopt;
    }
    // Which rows are in view, and where a row lies.
    std::optional<LRESULT> ViewMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case LVM_ENSUREVISIBLE:
            return ensureVisible(static_cast<long>(wParam));
        case LVM_GETTOPINDEX:
            return m_control->GetTopItem();
        case LVM_GETCOUNTPERPAGE:
            return m_control->GetCountPerPage();
        case LVM_GETITEMRECT: {
            wxRect r;
            if (!m_control->GetItemRect(static_cast<long>(wParam), r, wxLIST_RECT_BOUNDS))
                return FALSE;
            *reinterpret_cast<RECT*>(lParam) = RECT{r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
            return TRUE;
        }
        }
        return std::nullopt;
    }
    // The list's look: grid lines, tips, images, background and text widths.
    std::optional<LRESULT> LookMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case LVM_SETEXTENDEDLISTVIEWSTYLE:
            // A style outside the mask keeps its setting: with wParam LVS_EX_INFOTIP only the tips
            // change and the grid lines stay as they are. A mask of 0 sets both from lParam.
            if (!wParam || (wParam & LVS_EX_GRIDLINES))
                m_control->SetSingleStyle(wxLC_HRULES | wxLC_VRULES, (lParam & LVS_EX_GRIDLINES) != 0);
            if (!wParam || (wParam & LVS_EX_INFOTIP))
                m_infoTips = (lParam & LVS_EX_INFOTIP) != 0;
            return 0;
        case LVM_SETIMAGELIST:
            if (wParam == LVSIL_SMALL)
                m_control->AssignImageList(toWxImageList(reinterpret_cast<HIMAGELIST>(lParam)), wxIMAGE_LIST_SMALL);
            return 0;
        case LVM_SETBKCOLOR:
            m_control->SetBackgroundColour(WxColour(static_cast<COLORREF>(lParam)));
            return TRUE;
        case LVM_GETSTRINGWIDTHA:
            return m_control->GetTextExtent(WxText(reinterpret_cast<const char*>(lParam))).x;
        }
        return std::nullopt;
    }
    long insertItem(const LVITEMA& item)
    {
        std::string text = item.pszText ? item.pszText : "";
        // The row goes in empty and gets its text through setCellText, so that a path in column 0
        // is stored whole and shown shortened like any other.
        long row = (item.mask & LVIF_IMAGE) ? m_control->InsertItem(item.iItem, wxString(), item.iImage)
                                            : m_control->InsertItem(item.iItem, wxString());
        if (row >= 0) {
            // The stored texts must make room before the cell is set: SetText ignores a row it
            // does not have, and without the shift the rows below would show their neighbours'
            // paths. The index is the one the control returned.
            m_paths.InsertRow(static_cast<int>(row));
            setCellText(row, 0, text);
        }
        return row;
    }
    BOOL deleteItem(long row)
    {
        if (row >= m_control->GetItemCount() || !m_control->DeleteItem(row))
            return FALSE;
        // The stored texts shrink only once the control has removed its row, so a refused deletion
        // leaves both in step.
        m_paths.DeleteRow(static_cast<int>(row));
        return TRUE;
    }
    BOOL getItemImage(LVITEMA& item) const
    {
        wxListItem info;
        info.SetId(item.iItem);
        info.SetMask(wxLIST_MASK_IMAGE);
        if (!m_control->GetItem(info))
            return FALSE;
        // Only the image is filled in; the other fields of the caller's item stay as they were.
        item.iImage = info.GetImage();
        return TRUE;
    }
    // Ctrl as it was at the last key press; it is set before the list reports that same key, which
    // carries no modifiers of its own here.
    bool m_ctrlHeld = false;
    bool m_infoTips = false;
    ListViewPathCells m_paths;
    // The cell under the pointer, its tip shown.
    std::pair<long, long> m_tipCell{-1, -1};

    // The list's own window of the rows, under its header: the tallest child.
    static wxWindow* rowsWindow(wxListCtrl* list)
    {
        // On equal heights the first child stays chosen; the result is null for a list without
        // children.
        wxWindow* rows = nullptr;
        for (wxWindow* child : list->GetChildren())
            if (!rows || child->GetSize().y > rows->GetSize().y)
                rows = child;
        return rows;
    }
    // A path column's cells show as they fit the column; the others as given.
    void setCellText(long row, int column, const std::string& text)
    {
        if (!m_paths.IsPathColumn(column)) {
            m_control->SetItem(row, column, WxText(text));
            return;
        }
        // The full text has to be stored first, because shownPath reads it back from m_paths to
        // shorten it.
        m_paths.SetText(static_cast<int>(row), column, text);
        m_control->SetItem(row, column, WxText(shownPath(row, column)));
    }
    std::string shownPath(long row, int column) const
    {
        // The toolkit draws a cell's text inside a margin of its own.
        constexpr int kTextMargin = 12;
        auto measure = [this](const std::string& t) { return m_control->GetTextExtent(WxText(t)).x; };
        // A column 200 pixels wide leaves 188 for the text. The measure uses the control's own
        // font, so a changed font or width calls for fitting the cells again.
        return m_paths.Shown(static_cast<int>(row), column, m_control->GetColumnWidth(column) - kTextMargin, measure);
    }
    void showPathColumn(int column)
    {
        if (!m_paths.IsPathColumn(column))
            return;
        // Each row is shortened anew from its full text, not from what it shows now, so widening a
        // column brings back the parts cut before.
        for (long row = 0; row < m_control->GetItemCount(); ++row)
            m_control->SetItem(row, column, WxText(shownPath(row, column)));
    }
    // The whole text of a cell shown shortened, else empty.
    std::string cutText(long row, int column) const
    {
        if (m_paths.IsPathColumn(column)) {
            std::string whole = m_paths.Text(static_cast<int>(row), column);
            // A path counts as cut when fitting it now gives something other than the full text.
            return shownPath(row, column) == whole ? std::string() : whole;
        }
        wxString text = m_control->GetItemText(row, column);
        // The same margin of 12 applies here: a text 95 pixels wide in a column of 100 needs 107
        // and counts as cut, one of 88 just fits.
        return m_control->GetTextExtent(text).x + 12 > m_control->GetColumnWidth(column) ? text.utf8_string()
                                                                                         : std::string();
    }
    // The tip of the cell under the pointer: its whole text, or what the
    // parent makes of it (LVN_GETINFOTIPA).
    void showCellTip(wxWindow* rows, wxPoint at)
    {
        int flags = 0;
        long row = m_control->HitTest(at, flags);
        long column = -1;
        wxRect r;
        // The hit test gives only the row, so the column is found by comparing x with each cell's
        // edges; GetRight() is the last pixel inside, hence the <=. The loop ends at the first
        // match and does not run when no row was hit.
        for (int c = 0; row >= 0 && c < m_control->GetColumnCount() && column < 0; ++c)
            if (m_control->GetSubItemRect(row, c, r) && at.x >= r.GetLeft() && at.x <= r.GetRight())
                column = c;
        std::pair<long, long> cell{row, column};
        // Moves within one cell end here, so the parent is asked once on entering it and not for
        // each pixel. Leaving the rows gives {-1, -1}, which differs from the last cell and takes
        // the tip away.
        if (cell == m_tipCell)
            return;
        m_tipCell = cell;
        std::string tip;
        if (row >= 0 && column >= 0) {
            char text[1024] = {};
            // At most 1023 bytes are copied into the zeroed buffer, so the text stays terminated.
            cutText(row, static_cast<int>(column)).copy(text, sizeof text - 1);
            NMLVGETINFOTIPA info{header(m_hwnd, LVN_GETINFOTIPA), 0, text, static_cast<int>(sizeof text),
                                 static_cast<int>(row), static_cast<int>(column), 0};
            // The parent may rewrite the buffer during this call, so the tip is read from it
            // afterwards, with the last byte set to zero again in case the buffer was filled to
            // its end.
            tellParent(m_hwnd, info.hdr);
            text[sizeof text - 1] = '\0';
            tip = text;
        }
        if (tip.empty()) {
            rows->UnsetToolTip();
            return;
        }
        wxToolTip::SetAutoPop(10000);
        rows->SetToolTip(WxText(tip));
    }
    static NMHDR header(HWND hwnd, UINT code) { return NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code}; }
    static void tellParent(HWND hwnd, NMHDR& info)
    {
        // Receivers cast the address of the header back to the full structure, so hdr must stay
        // the first member of each notification. A list without a parent sends nothing.
        if (HWND parent = GetParent(hwnd))
            SendMessage(parent, WM_NOTIFY, info.idFrom, reinterpret_cast<LPARAM>(&info));
    }
    static long toWxState(UINT state)
    {
        return ((state & LVIS_SELECTED) ? wxLIST_STATE_SELECTED : 0) | ((state & LVIS_FOCUSED) ? wxLIST_STATE_FOCUSED : 0);
    }
    static UINT fromWxState(long state)
    {
        return ((state & wxLIST_STATE_SELECTED) ? LVIS_SELECTED : 0) | ((state & wxLIST_STATE_FOCUSED) ? LVIS_FOCUSED : 0);
    }
    BOOL setItemState(long row, const LVITEMA& item)
    {
        if (row >= m_control->GetItemCount() || row < -1)
            return FALSE;
        // Row -1 covers the whole list. In an empty list that makes first 0 and last -1: the loop
        // does not run and the answer is still TRUE.
        long first = row < 0 ? 0 : row, last = row < 0 ? m_control->GetItemCount() - 1 : row;
        for (long r = first; r <= last; ++r)
            m_control->SetItemState(r, toWxState(item.state), toWxState(item.stateMask));
        return TRUE;
    }
    // The list places its rows by the size the toolkit last gave it, which
    // may still change while events are pending: the row is brought into
    // view again once they have run.
    BOOL ensureVisible(long row)
    {
        // The row is checked again when the call runs, as rows may have been removed by then. The
        // answer below is that of the immediate attempt.
        m_control->CallAfter([list = m_control, row] {
            if (row < list->GetItemCount())
                list->EnsureVisible(row);
        });
        return m_control->EnsureVisible(row);
    }
    // The text of a cell (a path cell's whole), cut to the buffer with its
    // terminating zero.
    LRESULT getItemText(long row, LVITEMA& item) const
    {
        if (!item.pszText || item.cchTextMax <= 0)
            return 0;
        std::string text = m_paths.IsPathColumn(item.iSubItem) ? m_paths.Text(static_cast<int>(row), item.iSubItem)
                                                               : m_control->GetItemText(row, item.iSubItem).utf8_string();
        // One byte is held back for the zero: 8 bytes of text with cchTextMax 5 give 4 bytes, the
        // zero, and a return value of 4.
        std::size_t n = std::min<std::size_t>(text.size(), std::size_t(item.cchTextMax) - 1);
        char* out = const_cast<char*>(item.pszText);
        text.copy(out, n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
};

} // namespace

std::unique_ptr<WxPeer> MakeListViewPeer(HWND hwnd, wxListCtrl* list)
{
    return std::make_unique<ListViewPeer>(hwnd, list);
}

} // namespace ui

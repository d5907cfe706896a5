/*
 * Changes the selection and focus of list rows by message and recognises the select-all key.
 */
#include "vrx/controls/VrxListSelection.h"

#include "platform/ui/ListViewMessages.h"

namespace {

BOOL setState(CWnd& list, int row, UINT state)
{
    LVITEMA item{};
    item.state = state;
    // State and mask are equal, so the given bits are switched on and none is cleared.
    item.stateMask = state;
    return static_cast<BOOL>(list.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
}

} // namespace

BOOL SelectListItem(CWnd& list, int row, BOOL ensureVisible)
{
    // This also keeps -1 from setState, where it would mean every row.
    if (row < 0 || row >= static_cast<int>(list.SendMessage(LVM_GETITEMCOUNT)))
        return FALSE;
    if (!setState(list, row, LVIS_SELECTED | LVIS_FOCUSED))
        return FALSE;
    if (ensureVisible)
        list.SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    return TRUE;
}

BOOL SelectAllListItems(CWnd& list)
{
    if (list.SendMessage(LVM_GETITEMCOUNT) <= 0)
        return FALSE;
    // Row -1 addresses every row at once; the focus can be on one row only, so it is set apart.
    return setState(list, -1, LVIS_SELECTED) && setState(list, 0, LVIS_FOCUSED);
}

bool IsSelectAllKey(const NMLVKEYDOWN& key)
{
    return key.wVKey == 'A' && (key.flags & LVKF_CONTROL);
}

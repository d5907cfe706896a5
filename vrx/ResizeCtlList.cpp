/*
 * Records which controls follow the window, with the starting rectangle and column widths that
 * later layouts compute from.
 */
#include "vrx/ResizeCtlList.h"

#include "vrx/VRXWndTools.h"

namespace VRXResizeableWnd {

namespace {

// The view type is a value within the mask, not a set of separate bits, so it is compared as a
// whole.
bool isListView(HWND hwnd)
{
    DWORD type = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & LVS_TYPEMASK;
    return IsWindowClass(hwnd, "SysListView32") && (type == LVS_REPORT || type == LVS_LIST);
}

} // namespace

int ListViewColumnCount(HWND hwnd)
{
    return isListView(hwnd) ? static_cast<int>(SendMessage(hwnd, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

bool CResizeCtlList::BindCtl(int id, const CResizeConstraint& constraint, CWnd* owner)
{
    for (auto& b : m_items)
        if (b->m_id == id) {
            // Binding an id again replaces its constraint but keeps the rectangle and column
            // widths measured the first time.
            b->m_constraint = constraint;
            return true;
        }
    // Without a live owner window nothing is recorded, yet the call succeeds; a missing control in
    // a live window is a failure.
    if (!owner || !owner->IsWindow())
        return true;
    HWND ctl = GetDlgItem(owner->m_hWnd, id);
    if (!ctl)
        return false;
    auto binding = std::make_unique<CBindCtlToConstraint>();
    binding->m_id = id;
    binding->m_constraint = constraint;
    GetWindowRect(ctl, &binding->m_templateRect);
    owner->ScreenToClient(&binding->m_templateRect);
    if (!constraint.m_columnFactors.empty())
        for (int i = 0, n = ListViewColumnCount(ctl); i < n; ++i)
            binding->m_columnWidths.push_back(static_cast<int>(SendMessage(ctl, LVM_GETCOLUMNWIDTH, i, 0)));
    m_items.push_back(std::move(binding));
    return true;
}

} // namespace VRXResizeableWnd

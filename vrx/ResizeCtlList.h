// The controls a window binds, walked in binding order at every layout.
#pragma once

#include "platform/ui/Wnd.h"
#include "vrx/BindCtlToConstraint.h"

#include <memory>
#include <vector>

namespace VRXResizeableWnd {

class CResizeCtlList {
public:
    bool BindCtl(int id, const CResizeConstraint& constraint, CWnd* owner);
    std::vector<std::unique_ptr<CBindCtlToConstraint>>& Items() { return m_items; }

private:
    std::vector<std::unique_ptr<CBindCtlToConstraint>> m_items;
};

// The columns of a report or list view; 0 for any other control.
int ListViewColumnCount(HWND hwnd);

} // namespace VRXResizeableWnd

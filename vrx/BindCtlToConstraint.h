// One control bound to a constraint, with its template rectangle and the
// column widths of a list view.
#pragma once

#include "vrx/ResizeConstraint.h"

#include <vector>

namespace VRXResizeableWnd {

struct CBindCtlToConstraint {
    int m_id = 0;
    RECT m_templateRect{};
    CResizeConstraint m_constraint;
    std::vector<int> m_columnWidths;
};

} // namespace VRXResizeableWnd

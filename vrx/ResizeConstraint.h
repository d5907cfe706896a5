// How one bound control follows its window's size: move, grow, centring
// and proportional factors, and the factors of list-view columns.
#pragma once

#include "platform/ui/Messages.h"

#include <cstddef>
#include <vector>

namespace VRXResizeableWnd {

class CResizeConstraint {
public:
    enum : WORD {
        GrowX = 0x0001, GrowY = 0x0002, MoveX = 0x0004, MoveY = 0x0008,
        CenterX = 0x0010, CenterY = 0x0020,
        PropWidth = 0x0100, PropHeight = 0x0200, PropX = 0x0400, PropY = 0x0800,
        Marker = 0x8000
    };
    WORD m_flags = 0;
    double m_moveX = 0, m_moveY = 0, m_growX = 0, m_growY = 0;
    std::vector<double> m_columnFactors;

    // Reads "X[0.5]+CY"-style text; false on a "C" not followed by X or Y
    // (the flags read so far stay).
    static bool ParseGeometry(CResizeConstraint& constraint, const char* text);
    // The control's rectangle for a new client size W x H, from its template
    // rectangle and the template client size W0 x H0.
    RECT Place(const RECT& templ, int W, int H, int W0, int H0) const;
    // New width of one column, or -1 when the column keeps its width.
    int ColumnWidth(std::size_t column, int storedWidth, int dW) const;
};

} // namespace VRXResizeableWnd

/*
 * Fits a check box into a property item's name cell, paints it and toggles it. SquareOf and
 * NameBeside split the cell between box and name, and ToggleOnPress hands the current box back
 * through its square argument even when the press changes nothing.
 */
#include "app/rip/PropCheckBox.h"

#include "platform/ui/BCGPropList.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"

#include <algorithm>

namespace propcheckbox {

namespace {

void Shrink(RECT& r, int by)
{
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
}

// A check mark of two strokes, three units thick, centred in the box.
void DrawCheckMark(HDC hdc, const RECT& box, COLORREF colour)
{
    int size = std::min(box.right - box.left, box.bottom - box.top);
    // The mark lies on a grid of 7 by 7 units: the lowest stroke starts at row 4 and is 3 thick. A
    // 15-pixel box gives a unit of 2 and a 14-pixel mark.
    int unit = std::max(1, size / 7);
    int left = box.left + (box.right - box.left - 7 * unit) / 2;
    int top = box.top + (box.bottom - box.top - 7 * unit) / 2;
    // Column by column: the short stroke goes down, the long one up.
    static const int kRows[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int column = 0; column < 7; ++column) {
        int y = top + kRows[column] * unit;
        FillSolidRect(hdc, RECT{left + column * unit, y, left + (column + 1) * unit, y + 3 * unit}, colour);
    }
}

} // namespace

RECT SquareOf(const RECT& nameCell)
{
    RECT square = nameCell;
    Shrink(square, 1);
    // A cell 20 pixels high gives an 18-pixel square; a cell too low to shrink gives zero width,
    // not a negative one.
    square.right = square.left + std::max<LONG>(0, square.bottom - square.top);
    return square;
}

RECT NameBeside(const RECT& nameCell, const RECT& square)
{
    RECT name = nameCell;
    // In a narrow cell the name becomes empty instead of turning inside out.
    name.left = std::min(nameCell.right, square.right + 1);
    return name;
}

void Draw(HDC hdc, RECT square, bool checked)
{
    Shrink(square, 1);
    if (square.right <= square.left || square.bottom <= square.top)
        return;
    FillSolidRect(hdc, square, GetSysColor(COLOR_WINDOW));
    Draw3dRect(hdc, square, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    Shrink(square, 1);
    Draw3dRect(hdc, square, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    if (checked) {
        Shrink(square, 1);
        DrawCheckMark(hdc, square, GetSysColor(COLOR_WINDOWTEXT));
    }
}

void ToggleOnPress(CBCGProp& item, POINT point, RECT& square, BYTE& checked)
{
    square = SquareOf(item.GetNameRect());
    // The right and bottom edges lie outside, as is usual for Windows rectangles.
    bool inside = point.x >= square.left && point.x < square.right && point.y >= square.top && point.y < square.bottom;
    if (!item.IsEnabled() || !inside)
        return;
    checked = checked ? 0 : 1;
    item.GetPropList()->InvalidateRect(&square, TRUE);
}

} // namespace propcheckbox

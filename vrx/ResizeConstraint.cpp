/*
 * Turns a short geometry text into flags and factors, and applies them to a control's template
 * rectangle for a new client size. A successful parse settles conflicts between flags, so the
 * placing code can run its adjustments one after another. Placement starts from the template
 * rectangle rather than the current one, so rounding does not build up over repeated resizes.
 */
#include "vrx/ResizeConstraint.h"

#include <cstdlib>
#include <string>

namespace VRXResizeableWnd {

namespace {

// Without a bracket the factor is 1.0. strtod stops at the closing bracket, so "X[0.5]" with at =
// 1 gives 0.5.
double parseFactor(const std::string& token, std::size_t at)
{
    if (at < token.size() && token[at] == '[')
        return std::strtod(token.c_str() + at + 1, nullptr);
    return 1.0;
}

} // namespace

bool CResizeConstraint::ParseGeometry(CResizeConstraint& c, const char* text)
{
    std::string all(text ? text : "");
    all = all.substr(0, 255);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find('+', start);
        std::string token = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Moving start past the end finishes the loop; a trailing plus yields one empty token,
        // which is skipped.
        start = end == std::string::npos ? all.size() + 1 : end + 1;
        if (token.empty())
            continue;
        if (token[0] == 'M') {
            c.m_flags |= Marker;
            token.erase(0, 1);
        }
        if (!token.empty()) {
            switch (token[0]) {
            case 'X':
                c.m_flags |= MoveX, c.m_moveX = parseFactor(token, 1);
                break;
            case 'Y':
                c.m_flags |= MoveY, c.m_moveY = parseFactor(token, 1);
                break;
            case 'x':
                c.m_flags |= CenterX;
                break;
            case 'y':
                c.m_flags |= CenterY;
                break;
            case 'C':
                if (token.size() > 1 && token[1] == 'X')
                    c.m_flags |= GrowX, c.m_growX = parseFactor(token, 2);
                else if (token.size() > 1 && token[1] == 'Y')
                    c.m_flags |= GrowY, c.m_growY = parseFactor(token, 2);
                else
                    return c.m_flags &= ~Marker, false;
                break;
            }
        }
        // The shift maps GrowX, GrowY, MoveX and MoveY onto PropWidth, PropHeight, PropX and
        // PropY: "MCX" goes from 0x8001 to 0x0101. Clearing Marker lets the next token start
        // unmarked.
        if (c.m_flags & Marker)
            c.m_flags = static_cast<WORD>((c.m_flags & ~Marker) | ((c.m_flags & 0x000F) << 8));
    }
    // Proportional flags beat centring on the same axis, and the centring that is left beats grow
    // and move, so the order of these tests matters.
    if (c.m_flags & (PropWidth | PropX))
        c.m_flags &= ~CenterX;
    if (c.m_flags & (PropHeight | PropY))
        c.m_flags &= ~CenterY;
    if (c.m_flags & CenterX)
        c.m_flags &= ~(GrowX | MoveX);
    if (c.m_flags & CenterY)
        c.m_flags &= ~(GrowY | MoveY);
    return true;
}

RECT CResizeConstraint::Place(const RECT& t, int W, int H, int W0, int H0) const
{
    int dW = W - W0;
    int dH = H - H0;
    int x = t.left, y = t.top, w = t.right - t.left, h = t.bottom - t.top;
    // Multiplying before dividing keeps the ratio in integers: left 100 with W0 200 and W 300
    // gives 150, while W / W0 first would give 100.
    if (W0 && (m_flags & PropX))
        x = t.left * W / W0;
    if (W0 && (m_flags & PropWidth))
        w = (t.right - t.left) * W / W0;
    if (H0 && (m_flags & PropY))
        y = t.top * H / H0;
    if (H0 && (m_flags & PropHeight))
        h = (t.bottom - t.top) * H / H0;
    if (m_flags & CenterX)
        x += dW / 2;
    if (m_flags & CenterY)
        y += dH / 2;
    if (m_flags & GrowX)
        w += static_cast<int>(dW * m_growX);
    if (m_flags & GrowY)
        h += static_cast<int>(dH * m_growY);
    if (m_flags & MoveX)
        x += static_cast<int>(dW * m_moveX);
    if (m_flags & MoveY)
        y += static_cast<int>(dH * m_moveY);
    // A window smaller than its template neither pulls a control left of or above its template
    // place nor makes it smaller.
    x = std::max<int>(x, t.left);
    y = std::max<int>(y, t.top);
    w = std::max<int>(w, t.right - t.left);
    h = std::max<int>(h, t.bottom - t.top);
    return RECT{x, y, x + w, y + h};
}

// With factor 0.5, m_growX 1, a stored width of 80 and dW 100 the result is 130.
int CResizeConstraint::ColumnWidth(std::size_t column, int storedWidth, int dW) const
{
    if (column >= m_columnFactors.size())
        return -1;
    double f = m_columnFactors[column];
    if (f <= 0 || f > 1)
        return -1;
    return static_cast<int>(f * (dW * m_growX) + storedWidth);
}

} // namespace VRXResizeableWnd

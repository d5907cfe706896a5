#include "vrx/VRXResizeableWnd.h"

#include <gtest/gtest.h>

using VRXResizeableWnd::MinTrackSize;

namespace {

CResizeConstraint factors(double mx, double my, double gx, double gy)
{
    CResizeConstraint c;
    c.m_flags = 0x000F;
    c.m_moveX = mx, c.m_moveY = my, c.m_growX = gx, c.m_growY = gy;
    return c;
}

CResizeConstraint geometry(const char* text)
{
    CResizeConstraint c;
    CResizeConstraint::ParseGeometry(c, text);
    return c;
}

void expectRect(const RECT& r, LONG l, LONG t, LONG w, LONG h)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(RectWidth(r), w);
    EXPECT_EQ(RectHeight(r), h);
}

} // namespace

TEST(ResizeEngine, FactorsMoveAndGrowFromTheTemplate)
{
    const RECT ok{300, 250, 380, 275};
    const RECT list{10, 10, 390, 240};
    // Widened by 100, heightened by 50: OK moves, the list grows.
    expectRect(factors(1, 1, 0, 0).Place(ok, 500, 350, 400, 300), 400, 300, 80, 25);
    expectRect(factors(0, 0, 1, 1).Place(list, 500, 350, 400, 300), 10, 10, 480, 280);
    // 0.5 of +3 moves by 1 (truncated); of -3 by -1, which the clamp undoes.
    expectRect(factors(0.5, 0, 0, 0).Place(ok, 403, 300, 400, 300), 301, 250, 80, 25);
    expectRect(factors(0.5, 0, 0, 0).Place(ok, 397, 300, 400, 300), 300, 250, 80, 25);
    // Smaller than the template: every control keeps its template place and size.
    expectRect(factors(1, 1, 1, 1).Place(ok, 200, 100, 400, 300), 300, 250, 80, 25);
}

TEST(ResizeEngine, GeometryTextFlagsAndPlacement)
{
    struct Case {
        const char* text;
        WORD flags;
        bool ok;
    };
    const Case cases[] = {
        {"X[0.5]+CY", 0x0004 | 0x0002, true},
        {"MX[0]", 0x0004 | 0x0400, true},
        {"MCX", 0x0001 | 0x0100, true},
        {"x+CX", 0x0010, true},         // centring wins over growing
        {"Mx", 0x0010, true},           // the marker converts only the basic flags
        {"X+MY", 0x0004 | 0x0008 | 0x0400 | 0x0800, true}, // earlier flags convert too
        {"++Y", 0x0008, true},
        {"X+CZ", 0x0004, false},
    };
    for (const Case& c : cases) {
        CResizeConstraint k;
        EXPECT_EQ(CResizeConstraint::ParseGeometry(k, c.text), c.ok) << c.text;
        EXPECT_EQ(k.m_flags, c.flags) << c.text;
    }
    EXPECT_DOUBLE_EQ(geometry("X[0.5]+CY").m_moveX, 0.5);
    EXPECT_DOUBLE_EQ(geometry("X[0.5]+CY").m_growY, 1.0);
    // MCX on a 100-pixel control in a 400-pixel template widened to 800.
    expectRect(geometry("MCX").Place(RECT{0, 0, 100, 20}, 800, 300, 400, 300), 0, 0, 600, 20);
    // Centring moves by half the change.
    expectRect(geometry("x").Place(RECT{150, 0, 250, 20}, 501, 300, 400, 300), 200, 0, 100, 20);
}

TEST(ResizeEngine, ColumnFactors)
{
    CResizeConstraint c = factors(0, 0, 1, 1);
    c.m_columnFactors = {0.5, 0.5, 0, 1.5};
    EXPECT_EQ(c.ColumnWidth(0, 80, 100), 130);
    EXPECT_EQ(c.ColumnWidth(1, 60, 100), 110);
    EXPECT_EQ(c.ColumnWidth(2, 60, 100), -1); // factor 0 keeps the width
    EXPECT_EQ(c.ColumnWidth(3, 60, 100), -1); // above 1 too
    EXPECT_EQ(c.ColumnWidth(4, 60, 100), -1);
}

TEST(ResizeEngine, MinimumTrackingSizeScalesWithWholeDpiMultiples)
{
    struct Case {
        int dpi;
        LONG w, h;
    };
    for (Case c : {Case{96, 420, 330}, Case{120, 420, 330}, Case{191, 420, 330}, Case{192, 840, 660}}) {
        POINT p = MinTrackSize(400, 300, 20, 30, c.dpi, c.dpi);
        EXPECT_EQ(p.x, c.w) << c.dpi;
        EXPECT_EQ(p.y, c.h) << c.dpi;
    }
}

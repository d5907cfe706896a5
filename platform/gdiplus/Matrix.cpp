/*
 * Builds an affine transformation from steps and applies it to integer points. A new step goes in
 * front of the earlier ones: after Translate(10, 0) and Scale(2, 2), the point (1, 1) is scaled to
 * (2, 2) and then moved to (12, 2).
 */
#include "platform/gdiplus/Matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace Gdiplus {

Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_e{m11, m12, m21, m22, dx, dy} {}

Status Matrix::GetLastStatus() const
{
    return std::all_of(std::begin(m_e), std::end(m_e), [](double v) { return std::isfinite(v); }) ? Ok
                                                                                                  : InvalidParameter;
}

bool Matrix::IsInvertible() const
{
    // A determinant of 0 flattens the plane to a line or a point, which cannot be undone.
    return GetLastStatus() == Ok && m_e[0] * m_e[3] - m_e[1] * m_e[2] != 0;
}

void Matrix::prepend(const double (&o)[6])
{
    const double* m = m_e;
    // The products go to a separate array because m is m_e itself, and writing in place would
    // spoil elements still to be read.
    double r[6] = {
        o[0] * m[0] + o[1] * m[2],        o[0] * m[1] + o[1] * m[3],
        o[2] * m[0] + o[3] * m[2],        o[2] * m[1] + o[3] * m[3],
        o[4] * m[0] + o[5] * m[2] + m[4], o[4] * m[1] + o[5] * m[3] + m[5],
    };
    std::copy(r, r + 6, m_e);
}

Status Matrix::Translate(REAL dx, REAL dy)
{
    prepend({1, 0, 0, 1, dx, dy});
    return GetLastStatus();
}

Status Matrix::Scale(REAL sx, REAL sy)
{
    prepend({sx, 0, 0, sy, 0, 0});
    return GetLastStatus();
}

Status Matrix::Rotate(REAL angle)
{
    double rad = angle * std::numbers::pi / 180.0;
    // In floating point the cosine of 90 degrees comes out near 6e-17 and not 0.
    double c = std::cos(rad), s = std::sin(rad);
    // Exact values at quarter turns, so rotated pixels stay on the grid.
    if (std::fmod(angle, 90.0f) == 0)
        c = std::round(c), s = std::round(s);
    prepend({c, s, -s, c, 0, 0});
    return GetLastStatus();
}

Status Matrix::TransformPoints(Point* points, INT count) const
{
    if (GetLastStatus() != Ok || !points || count <= 0)
        return InvalidParameter;
    constexpr double lo = std::numeric_limits<INT>::min(), hi = std::numeric_limits<INT>::max();
    std::vector<Point> out(static_cast<std::size_t>(count));
    for (INT i = 0; i < count; ++i) {
        double x = points[i].X, y = points[i].Y;
        // Halves round upwards on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
        double rx = std::floor(m_e[0] * x + m_e[2] * y + m_e[4] + 0.5);
        double ry = std::floor(m_e[1] * x + m_e[3] * y + m_e[5] + 0.5);
        // Written as a negated range test so that a NaN, which fails all comparisons, is refused
        // too.
        if (!(rx >= lo && rx <= hi && ry >= lo && ry <= hi))
            return ValueOverflow;
        out[static_cast<std::size_t>(i)] = Point{static_cast<INT>(rx), static_cast<INT>(ry)};
    }
    // Copied back only after the last point has passed, which keeps the input whole on
    // ValueOverflow.
    std::copy(out.begin(), out.end(), points);
    return Ok;
}

} // namespace Gdiplus

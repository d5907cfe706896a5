// An affine transformation in the manner of GDI+: x' = m11 x + m21 y + dx,
// y' = m12 x + m22 y + dy. Operations are prepended (applied before what
// the matrix already does), as GDI+ does by default.
#pragma once

#include "platform/gdiplus/GdiPlusTypes.h"

namespace Gdiplus {

class Matrix {
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);

    // InvalidParameter when an element is not a finite number.
    Status GetLastStatus() const;
    bool IsInvertible() const;

    Status Translate(REAL dx, REAL dy);
    Status Scale(REAL sx, REAL sy);
    // Clockwise in degrees (y grows downwards).
    Status Rotate(REAL angle);

    // Points rounded to the nearest integer; InvalidParameter for no points
    // or a broken matrix, ValueOverflow when a result leaves the INT range.
    // The points stay unchanged on failure.
    Status TransformPoints(Point* points, INT count = 1) const;

private:
    // this = other * this (other applied first).
    void prepend(const double (&other)[6]);

    double m_e[6] = {1, 0, 0, 1, 0, 0};
};

} // namespace Gdiplus

// GDI+ vocabulary: status codes, ARGB colours, rectangles and points.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace Gdiplus {

// The values are those of GDI+, hence the gaps in the numbering.
enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3, NotImplemented = 6, ValueOverflow = 11 };

using ARGB = std::uint32_t;
using REAL = float;

// Packs alpha into the top byte and blue into the lowest; the Color getters shift by the same
// amounts, so the two must change together.
inline constexpr ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b)
{
    return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
}

// The opaque ARGB of a COLORREF (0x00BBGGRR).
inline constexpr ARGB ArgbFromColorref(COLORREF c)
{
    // A COLORREF keeps red in its lowest byte and an ARGB keeps blue there, so the ends swap:
    // 0x00332211 becomes 0xFF112233.
    return MakeARGB(0xFF, GetRValue(c), GetGValue(c), GetBValue(c));
}

// The alpha is dropped and not blended: 0x80112233 gives 0x00332211, just as 0xFF112233 does.
inline constexpr COLORREF ColorrefFromArgb(ARGB c)
{
    return RGB(BYTE(c >> 16), BYTE(c >> 8), BYTE(c));
}

class Color {
public:
    constexpr Color() = default;
    // Not explicit, so a plain ARGB number converts to a Color by itself.
    constexpr Color(ARGB argb) : m_argb(argb) {}
    constexpr Color(BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(0xFF, r, g, b)) {}
    constexpr Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(a, r, g, b)) {}
    constexpr ARGB GetValue() const { return m_argb; }
    constexpr BYTE GetA() const { return BYTE(m_argb >> 24); }
    constexpr BYTE GetR() const { return BYTE(m_argb >> 16); }
    constexpr BYTE GetG() const { return BYTE(m_argb >> 8); }
    constexpr BYTE GetB() const { return BYTE(m_argb); }

private:
    // A default Color is opaque black, not transparent.
    ARGB m_argb = 0xFF000000;
};

struct Point {
    INT X = 0;
    INT Y = 0;
};

struct PointF {
    REAL X = 0;
    REAL Y = 0;
};

struct Rect {
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
    INT GetLeft() const { return X; }
    INT GetTop() const { return Y; }
    // One past the last column: X 10 and Width 5 cover columns 10 to 14, and this gives 15.
    INT GetRight() const { return X + Width; }
    INT GetBottom() const { return Y + Height; }
    bool operator==(const Rect&) const = default;
};

struct RectF {
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
};

enum LinearGradientMode {
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical = 1,
    LinearGradientModeForwardDiagonal = 2,
    LinearGradientModeBackwardDiagonal = 3
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum WrapMode { WrapModeTile = 0, WrapModeClamp = 4 };

// Bits that combine with |: bold italic is 3.
enum FontStyle { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleUnderline = 4 };

} // namespace Gdiplus

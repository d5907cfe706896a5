/*
 * Measures text by rendering it: the string is drawn black on a white bitmap and scanned for other
 * pixels, and the resulting bounds are turned into a box and a matching origin, one axis at a
 * time. DrawTextBox grows that box by margins and moves the origin with it. The font functions
 * work through a chain of fallbacks and return a raw pointer. DrawMnemonicString removes the marks
 * before drawing and places its underline from measured prefix widths and a rendered baseline.
 */
#include "vrx/GdiPlusText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Gdiplus;

// The bounds are inclusive: ink in columns 3 to 7 gives 3 and 7. The grey edge pixels of smoothed
// text count as ink too. Without ink the outputs keep the caller's values.
bool FindInkBounds(const Bitmap& bitmap, int& minX, int& minY, int& maxX, int& maxY)
{
    bool found = false;
    int w = static_cast<int>(bitmap.GetWidth());
    int h = static_cast<int>(bitmap.GetHeight());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bitmap.GetPixel(x, y) == 0xFFFFFFFF)
                continue;
            if (!found) {
                minX = maxX = x;
                minY = maxY = y;
                found = true;
            }
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    return found;
}

// Centred at origin 100 with ink from 3 to 13, the extent is 10, the box starts at 95 and the
// origin becomes 92, so that ink 3 units in lands on 95. The origin must be read for boxStart
// before it is overwritten.
void PlaceInkAxis(StringAlignment alignment, REAL& origin, REAL& boxStart, int inkMin, int inkMax)
{
    REAL extent = static_cast<REAL>(inkMax - inkMin);
    boxStart = alignment == StringAlignmentCenter ? origin - extent / 2
               : alignment == StringAlignmentFar  ? origin - extent
                                                  : origin;
    origin = boxStart - static_cast<REAL>(inkMin);
}

Status MeasureStringInk(PointF& origin, RectF& ink, Graphics& graphics, const std::string& text, const Font* font,
                        const StringFormat* format)
{
    StringFormat fallback;
    const StringFormat* f = format ? format : &fallback;
    RectF box;
    Status status = graphics.MeasureString(text, font, origin, f, &box);
    if (status != Ok)
        return status;
    // The added 1 makes up for the truncation: a box 20.4 wide gets 21 columns.
    Bitmap canvas(static_cast<INT>(box.Width + 1), static_cast<INT>(box.Height + 1), 0xFFFFFFFF);
    {
        Graphics g(&canvas);
        SolidBrush black{Color(0xFF000000)};
        g.DrawString(text, font, RectF{origin.X - box.X, origin.Y - box.Y, 0, 0}, nullptr, &black);
    }
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Text such as a lone space leaves no ink; the layout box stands in for it and the origin does
    // not move.
    if (!FindInkBounds(canvas, minX, minY, maxX, maxY)) {
        ink = box;
        return Ok;
    }
    RectF out{0, 0, static_cast<REAL>(maxX - minX), static_cast<REAL>(maxY - minY)};
    PlaceInkAxis(f->GetAlignment(), origin.X, out.X, minX, maxX);
    PlaceInkAxis(f->GetLineAlignment(), origin.Y, out.Y, minY, maxY);
    ink = out;
    return Ok;
}

// Both halves use the same integer division, so the near margin stays exact for odd sums as well.
// Centred with margins 10 and 4, the box starts 7 earlier and grows by 14 while the origin moves 3
// forward, which leaves 10 before the ink and 4 after it.
void PlaceTextBoxAxis(StringAlignment alignment, REAL& origin, REAL& boxStart, REAL& boxExtent, int nearMargin,
                      int farMargin)
{
    int margins = nearMargin + farMargin;
    boxExtent += static_cast<REAL>(margins);
    switch (alignment) {
    case StringAlignmentNear:
        origin += static_cast<REAL>(nearMargin);
        break;
    case StringAlignmentCenter:
        boxStart -= static_cast<REAL>(margins / 2);
        origin -= static_cast<REAL>(margins / 2 - nearMargin);
        break;
    case StringAlignmentFar:
        boxStart -= static_cast<REAL>(margins);
        origin -= static_cast<REAL>(farMargin);
        break;
    }
}

// The origin is a copy, so the caller's point stays put. With flags 0 nothing is drawn and the
// call only works out box, which is left unwritten when measuring fails.
Status DrawTextBox(RectF& box, Graphics& graphics, const std::string& text, const Font* font, PointF origin,
                   const StringFormat* format, const Color& textColor, const Color& fillColor, const Color& frameColor,
                   int leftMargin, int rightMargin, int topMargin, int bottomMargin, int flags)
{
    StringFormat fallback;
    const StringFormat* f = format ? format : &fallback;
    RectF ink;
    Status status = MeasureStringInk(origin, ink, graphics, text, font, f);
    if (status != Ok)
        return status;
    PlaceTextBoxAxis(f->GetAlignment(), origin.X, ink.X, ink.Width, leftMargin, rightMargin);
    PlaceTextBoxAxis(f->GetLineAlignment(), origin.Y, ink.Y, ink.Height, topMargin, bottomMargin);
    box = ink;
    if (flags & TEXTBOX_FILL) {
        SolidBrush fill(fillColor);
        graphics.FillRectangle(&fill, box);
    }
    if (flags & TEXTBOX_OUTLINE) {
        Pen frame(frameColor, 1.0f);
        graphics.DrawRectangle(&frame, box);
    }
    if (flags & TEXTBOX_TEXT) {
        SolidBrush brush(textColor);
        // The origin is where near-aligned text puts its ink into the box.
        graphics.DrawString(text, font, RectF{origin.X, origin.Y, 0, 0}, nullptr, &brush);
    }
    return Ok;
}

namespace {

Font* acceptedFont(const LOGFONT& lf)
{
    // The screen's context: sizes are the screen's pixels.
    auto font = std::make_unique<Font>(static_cast<HDC>(nullptr), &lf);
    // Ownership leaves the unique_ptr only for a usable font; a refused one is deleted here.
    return font->GetLastStatus() == Ok ? font.release() : nullptr;
}

bool stockLogFont(LOGFONT& lf)
{
    // GetObject returns 0 on failure, so the system font is asked for only when the GUI font gives
    // nothing.
    return GetObject(GetStockFont(DEFAULT_GUI_FONT), sizeof lf, &lf) ||
           GetObject(GetStockFont(SYSTEM_FONT), sizeof lf, &lf);
}

Font* fontFromLogFont(const LOGFONT* given)
{
    LOGFONT lf = given ? *given : LOGFONT{};
    Font* font = given ? acceptedFont(lf) : nullptr;
    // A successful stock lookup overwrites lf, so the generic font below then takes the stock
    // font's height rather than the given one.
    if (!font && stockLogFont(lf))
        font = acceptedFont(lf);
    if (font)
        return font;
    // Every family has the regular style here (fontconfig fills in the rest).
    auto generic = std::make_unique<Font>("Sans", static_cast<REAL>(std::abs(lf.lfHeight)), FontStyleRegular);
    return generic->GetLastStatus() == Ok ? generic.release() : nullptr;
}

} // namespace

Font* GdiPlusFontFromHFont(HFONT font)
{
    LOGFONT lf;
    // When GetObject fails lf holds nothing usable, so null is passed and the stock fonts are
    // tried.
    return fontFromLogFont(GetObject(font, sizeof lf, &lf) ? &lf : nullptr);
}

Font* GdiPlusFontFromCFont(const CFont* font)
{
    LOGFONT lf;
    return fontFromLogFont(font && font->GetLogFont(&lf) ? &lf : nullptr);
}

std::string StripMnemonics(const std::string& text, std::size_t* marked)
{
    std::string out;
    std::size_t first = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A final "&" has nothing to mark and is copied as it is. Otherwise the character after
        // the "&" is copied unexamined, so "A&&B &Cut" becomes "A&B Cut" with marked 4; the
        // doubled "&" sets no mark.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && first == std::string::npos)
                first = out.size();
        }
        out += text[i];
    }
    if (marked)
        *marked = first;
    return out;
}

namespace {

// Bytes of the UTF-8 character that starts at the index.
std::size_t characterLength(const std::string& text, std::size_t at)
{
    // Continuation bytes have 10 as their top bits, so for the bytes C3 A9 the loop stops at
    // length 2.
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

REAL widthOf(Graphics& graphics, const std::string& text, const Font* font)
{
    RectF box;
    // A mark on the first character makes the prefix empty, which counts as width 0 without
    // measuring. A failed measurement gives 0 too.
    return text.empty() || graphics.MeasureString(text, font, PointF{0, 0}, nullptr, &box) != Ok ? 0 : box.Width;
}

// The rows from the top of a line of text to its baseline: where the ink
// of an "x" drawn at the top ends.
int baselineOf(Graphics& graphics, const Font* font)
{
    RectF box;
    if (graphics.MeasureString("x", font, PointF{0, 0}, nullptr, &box) != Ok)
        return 0;
    Bitmap canvas(static_cast<INT>(box.Width + 1), static_cast<INT>(box.Height + 1), 0xFFFFFFFF);
    {
        Graphics g(&canvas);
        SolidBrush black{Color(0xFF000000)};
        g.DrawString("x", font, RectF{0, 0, 0, 0}, nullptr, &black);
    }
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    // An "x" has no descender, so its lowest ink row lies on the baseline. maxY counts from 0: ink
    // down to row 11 means 12 rows.
    return FindInkBounds(canvas, minX, minY, maxX, maxY) ? maxY + 1 : static_cast<int>(box.Height);
}

// Where DrawString starts a line of this extent in the layout.
REAL alignedStart(StringAlignment alignment, REAL start, REAL room, REAL extent)
{
    if (room <= 0)
        return start;
    // With start 10, room 100 and extent 40, centre gives 40 and far gives 70.
    return alignment == StringAlignmentCenter ? start + (room - extent) / 2
           : alignment == StringAlignmentFar  ? start + room - extent
                                              : start;
}

} // namespace

Status DrawMnemonicString(Graphics& graphics, const std::string& caption, const Font* font, const RectF& layout,
                          const StringFormat& format, const SolidBrush& brush)
{
    std::size_t marked = std::string::npos;
    const std::string shown = StripMnemonics(caption, &marked);
    Status status = graphics.DrawString(shown, font, layout, &format, &brush);
    if (status != Ok || marked == std::string::npos)
        return status;
    RectF box;
    status = graphics.MeasureString(shown, font, PointF{0, 0}, &format, &box);
    if (status != Ok)
        return status;
    const REAL x = alignedStart(format.GetAlignment(), layout.X, layout.Width, box.Width);
    const REAL y = alignedStart(format.GetLineAlignment(), layout.Y, layout.Height, box.Height);
    // Both ends are widths of text from the line's start, up to and then past the marked
    // character. marked is a byte index, so the whole UTF-8 character must be taken; cutting it
    // would measure a broken string.
    const int left = static_cast<int>(std::lround(x + widthOf(graphics, shown.substr(0, marked), font)));
    const int right = static_cast<int>(
        std::lround(x + widthOf(graphics, shown.substr(0, marked + characterLength(shown, marked)), font)));
    // With y at 20 and 12 rows to the baseline the ink ends in row 31, row 32 stays empty and the
    // line goes into row 33. A character without width still gets one pixel.
    const int row = static_cast<int>(std::lround(y)) + baselineOf(graphics, font) + 1;
    return graphics.FillRectangle(&brush, left, row, std::max(right - left, 1), 1);
}

// Text measured by its ink rather than its layout box, text boxes, and
// GDI+ fonts made from GDI fonts. Origins are where text drawn near-aligned
// at a point starts.
#pragma once

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Font.h"

#include <string>

// Smallest and largest x and y of pixels that are not opaque white; false
// when the bitmap holds no ink.
bool FindInkBounds(const Gdiplus::Bitmap& bitmap, int& minX, int& minY, int& maxX, int& maxY);
// One axis of the ink placement: where the box starts and where the origin
// goes (so that the ink starts at the box), for alignment near, centre or far.
void PlaceInkAxis(Gdiplus::StringAlignment alignment, Gdiplus::REAL& origin, Gdiplus::REAL& boxStart, int inkMin,
                  int inkMax);

// The rectangle the text's ink covers when drawn at the origin with the
// format's alignment; the origin moves so that drawing at it puts the ink
// exactly there.
Gdiplus::Status MeasureStringInk(Gdiplus::PointF& origin, Gdiplus::RectF& ink, Gdiplus::Graphics& graphics,
                                 const std::string& text, const Gdiplus::Font* font,
                                 const Gdiplus::StringFormat* format = nullptr);

enum TextBoxFlags { TEXTBOX_OUTLINE = 1, TEXTBOX_FILL = 2, TEXTBOX_TEXT = 4 };

// One axis of a text box: the ink box grows by both margins and moves by
// the alignment; the origin follows so that the ink keeps the near margin.
void PlaceTextBoxAxis(Gdiplus::StringAlignment alignment, Gdiplus::REAL& origin, Gdiplus::REAL& boxStart,
                      Gdiplus::REAL& boxExtent, int nearMargin, int farMargin);

// The ink box of the text grown by the margins and aligned at the origin,
// then by the flags filled (TEXTBOX_FILL), outlined with a 1-pixel pen
// (TEXTBOX_OUTLINE) and the text drawn in it (TEXTBOX_TEXT), in that order.
Gdiplus::Status DrawTextBox(Gdiplus::RectF& box, Gdiplus::Graphics& graphics, const std::string& text,
                            const Gdiplus::Font* font, Gdiplus::PointF origin, const Gdiplus::StringFormat* format,
                            const Gdiplus::Color& textColor, const Gdiplus::Color& fillColor,
                            const Gdiplus::Color& frameColor, int leftMargin, int rightMargin, int topMargin,
                            int bottomMargin, int flags);

// A new GDI+ font from the font's LOGFONT; without a font, or when GDI+
// refuses it, from the default GUI font (else the system font); then the
// generic sans-serif family at the LOGFONT's height; null when nothing
// works. The caller deletes it.
Gdiplus::Font* GdiPlusFontFromHFont(HFONT font);
Gdiplus::Font* GdiPlusFontFromCFont(const CFont* font);

// A caption as the platform's controls show it: "&x" is x, "&&" one "&";
// marked is the byte index of the first marked character in the result
// (std::string::npos for none).
std::string StripMnemonics(const std::string& text, std::size_t* marked = nullptr);

// Draws the caption as DrawString places it in the layout, its "&"
// marks taken away and the first marked character underlined with a
// one-pixel line a pixel below the baseline.
Gdiplus::Status DrawMnemonicString(Gdiplus::Graphics& graphics, const std::string& caption, const Gdiplus::Font* font,
                                   const Gdiplus::RectF& layout, const Gdiplus::StringFormat& format,
                                   const Gdiplus::SolidBrush& brush);

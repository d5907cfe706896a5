// Text through a device context as GDI draws it: the selected font,
// DrawText with its alignment, word breaking and mnemonic prefixes, and
// measuring (Pango underneath).
#pragma once

#include "platform/ui/Messages.h"

#include <string>

constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_RTLREADING = 0x20000;

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_BASELINE = 24;

// Selects the font into the DC; the font selected before (null: the DC's
// own). A null font changes nothing.
HFONT SelectObject(HDC hdc, HFONT font);

// Draws the text into the rectangle, or with DT_CALCRECT only measures
// it: the rectangle's right and bottom then fit the laid-out text (an
// empty text measures 0 x 0). Lines break at line feeds and, with
// DT_WORDBREAK, between words (with DT_EDITCONTROL also inside a word
// that is wider than the rectangle). With DT_END_ELLIPSIS a line wider
// than the rectangle is cut and ends in an ellipsis. Unless DT_NOPREFIX,
// "&&" shows one "&" and "&x" underlines x. Returns the text's height, 0
// on failure.
int DrawText(HDC hdc, const std::string& text, RECT* rect, UINT format);
BOOL GetTextExtentPoint32(HDC hdc, const std::string& text, SIZE* size);
// One line at the point; TA_BASELINE puts the baseline there.
BOOL TextOut(HDC hdc, int x, int y, const std::string& text, UINT align = TA_LEFT);

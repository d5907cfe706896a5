// Conversion between the program's text (UTF-8 in std::string) and the wide
// text of COM and DirectShow calls (UTF-16 in WCHAR).
#pragma once

#include "platform/win/WinTypes.h"

#include <cstddef>
#include <string>

using WideString = std::basic_string<WCHAR>;

// Each byte that begins no valid UTF-8 sequence (a file name may hold any)
// becomes the lone surrogate U+DC80 to U+DCFF and comes back as that byte,
// so every narrow text survives the round trip (ValidUtf8 of Utf8Text.h
// gives the text to show). Any other lone surrogate becomes U+FFFD; a null
// pointer gives an empty text.
WideString ToWideText(const std::string& text);
std::string ToNarrowText(const WCHAR* text);
std::string ToNarrowText(const WideString& text);

// Length of a zero-terminated wide text (0 for null).
std::size_t WideLength(const WCHAR* text);

// The program's text (UTF-8 in std::string) as the toolkit's string. A text
// that is not all UTF-8 (a file name from another system) shows with each
// bad byte as U+FFFD, where the toolkit's own conversion would give an
// empty text.
#pragma once

#include <string>

class wxString;

wxString WxText(const std::string& text);
// A null text is empty.
wxString WxText(const char* text);

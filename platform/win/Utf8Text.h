// The program's UTF-8 text against text from outside: Latin-1 from older
// protocols and tags made UTF-8, and texts cut to a byte limit without
// splitting a character.
#pragma once

#include <cstddef>
#include <string>

// The text to show or to hand on as UTF-8: each byte that begins no valid
// sequence (as in a file name from another system) replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);

// UTF-8 text as it is; any other text read as Latin-1 and given as UTF-8.
std::string Utf8OrLatin1(const std::string& text);

// The longest start of the text of at most `bytes` bytes that ends at a
// character boundary.
std::string CutUtf8(const std::string& text, std::size_t bytes);

// The start of the text of at most `characters` characters.
std::string CutUtf8Characters(const std::string& text, std::size_t characters);

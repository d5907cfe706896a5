// Text helpers of the CDDB client: lines, blanks and the value escapes of
// an xmcd entry.
#pragma once

#include <string>
#include <vector>

namespace cddbtext {

// Blanks (spaces and tabs) trimmed at both ends.
std::string Trim(const std::string& text);
// The lines of a text; a line ends at "\r\n" or "\n", and a last line
// without an end counts when it is not empty.
std::vector<std::string> SplitLines(const std::string& text);
// The words of a text, split at blanks.
std::vector<std::string> SplitWords(const std::string& text);
// "\n", "\t" and "\\" decoded in one pass from the left: "\\n" is a
// backslash and an n. Other backslashes stay.
std::string DecodeEscapes(const std::string& value);

} // namespace cddbtext

// Text files written by other programs: their lines read whole, and the
// integer values of INI-style files, as the station list reads them.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

// Every line of the file, without its line end (CR LF or LF); a UTF-8
// byte-order mark at the start is dropped. Lines of any length are read
// whole. False, with no lines, when the file cannot be opened or read.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// The decimal value of key in [section] of an INI-style file; section and
// key are matched without regard to case, blanks around the key and value
// are ignored. The default when the file, the section or the key is
// missing, or the value does not start with a number that fits 32 bits.
LONGLONG GetIniFileInt(const std::string& path, const std::string& section, const std::string& key,
                       LONGLONG defaultValue);

// The decimal number at the start of text (an optional sign, then digits)
// when it fits a signed 32-bit value; false otherwise.
bool ParseInt32(const std::string& text, LONG& value);

bool EqualsNoCase(const std::string& a, const std::string& b);
// Whether text ends with end, without regard to case.
bool EndsWithNoCase(const std::string& text, const std::string& end);

// Date-times kept in the profile as text in the user's locale format.
#pragma once

#include "platform/win/LocalTime.h"
#include "platform/win/WinTypes.h"

#include <string>

// Writes the date and time as the locale's short date and time text.
BOOL WriteProfileDateTime(const char* section, const char* entry, const SYSTEMTIME& value);
// Reads and parses such a text; the default when empty or unparsable.
SYSTEMTIME GetProfileDateTime(const char* section, const char* entry, const SYSTEMTIME& defaultValue);

// The text of a date-time and its parse, by the locale's pictures.
std::string FormatLocaleDateTime(const SYSTEMTIME& value);
bool ParseLocaleDateTime(const std::string& text, SYSTEMTIME& value);
// Parses text laid out by a picture (d dd M MM y yy yyyy h hh H HH m mm s ss t tt, quoted literals).
bool ParseByPicture(const std::string& text, size_t& pos, const std::string& picture, SYSTEMTIME& value);

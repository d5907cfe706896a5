// Splits a stream title into artist, title and album by the title pattern
// ("%1" artist, "%2" title, "%3" album, literal text between them, "%1 - %2"
// by default). A title the pattern does not match is the title alone.
#pragma once

#include "platform/filters/RadioRecorder.h"

#include <string>

TitleParts SplitStreamTitle(const std::string& streamTitle, const std::string& pattern);

// The string table: text resources by id, compiled into the program.
// Each library that owns texts registers its table once at start-up.
#pragma once

#include "platform/win/WinTypes.h"

#include <initializer_list>
#include <string>
#include <string_view>

struct StringResource {
    UINT id;
    const char* text; // UTF-8
};

// Adds entries; an id registered twice keeps its newest text.
void RegisterStringTable(std::initializer_list<StringResource> entries);

// True and the text when the id is in the table.
bool FindStringResource(UINT id, std::string& text);

// The text of the id, empty when absent.
std::string LoadStringResource(UINT id);

// Replaces %1 ... %9 by the arguments (FormatMessage-style insertion);
// a marker without an argument stays as it stands, "%%" gives "%".
std::string FormatInsert(std::string_view pattern, std::initializer_list<std::string_view> args);

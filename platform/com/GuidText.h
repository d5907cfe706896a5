// GUIDs as text in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

std::string GuidToText(REFGUID guid);
// False (and *out untouched) when the text is not a GUID of that form.
bool GuidFromText(const std::string& text, GUID* out);

/*
 * Converts std::string or C text to wxString, running ValidUtf8 before the UTF-8 conversion.
 */
#include "platform/ui/WxText.h"

#include "platform/win/Utf8Text.h"

#include <wx/string.h>

wxString WxText(const std::string& text)
{
    return wxString::FromUTF8(ValidUtf8(text));
}

wxString WxText(const char* text)
{
    return WxText(std::string(text ? text : ""));
}

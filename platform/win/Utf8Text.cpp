#include "platform/win/Utf8Text.h"

#include "platform/win/WideText.h"

std::string Utf8OrLatin1(const std::string& text)
{
    // Only valid UTF-8 comes back unchanged from the wide text.
    if (ToNarrowText(ToWideText(text)) == text)
        return text;
    WideString wide;
    wide.reserve(text.size());
    for (unsigned char c : text)
        wide += static_cast<WCHAR>(c);
    return ToNarrowText(wide);
}

std::string CutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string CutUtf8Characters(const std::string& text, std::size_t characters)
{
    std::size_t end = 0;
    for (std::size_t count = 0; end < text.size(); ++end)
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && count++ == characters)
            break;
    return text.substr(0, end);
}

#include "platform/win/Utf8Text.h"

#include "platform/win/WideText.h"

std::string ValidUtf8(const std::string& text)
{
    // The wide text keeps each bad byte as a lone low surrogate of its own.
    WideString wide = ToWideText(text);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] >= 0xD800 && wide[i] < 0xDC00)
            ++i; // a pair: the low half that follows belongs to it
        else if (wide[i] >= 0xDC80 && wide[i] <= 0xDCFF)
            wide[i] = 0xFFFD;
    }
    return ToNarrowText(wide);
}

std::string Utf8OrLatin1(const std::string& text)
{
    if (ValidUtf8(text) == text)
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

/*
 * Splits and decodes the text of CDDB entries with pure functions that share only the set of
 * blanks and return new strings.
 */
#include "app/rip/CDDBText.h"

namespace cddbtext {

namespace {
constexpr const char* kBlanks = " \t";
}

std::string Trim(const std::string& text)
{
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return std::string();
    // A non-blank character is known to exist here, so the search from the end cannot fail.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A newline at the very end adds no empty line, but one in between does: "a\n\nb" gives "a",
    // "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t stop = end == std::string::npos ? text.size() : end;
        std::size_t length = stop - start;
        // Only a '\r' directly before the newline is removed; one at the end of an unfinished last
        // line stays.
        if (end != std::string::npos && length > 0 && text[stop - 1] == '\r')
            --length;
        lines.push_back(text.substr(start, length));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = text.find_first_not_of(kBlanks);
    while (start != std::string::npos) {
        std::size_t end = text.find_first_of(kBlanks, start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Skipping the whole run of blanks keeps empty words out of the list.
        start = end == std::string::npos ? end : text.find_first_not_of(kBlanks, end);
    }
    return words;
}

std::string DecodeEscapes(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the end has no partner; the '\0' matches no escape, so it is kept as it
        // is.
        char next = i + 1 < value.size() ? value[i + 1] : '\0';
        if (value[i] == '\\' && (next == 'n' || next == 't' || next == '\\')) {
            out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
            // Both characters are used up, so the second backslash of a pair cannot begin another
            // escape.
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace cddbtext

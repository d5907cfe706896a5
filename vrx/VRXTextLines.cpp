/*
 * Reads a text file whole into lines and looks up integers in INI-style text. A lookup reads its
 * lines through ReadTextLines, trims blanks, compares section and key without regard to case and
 * passes the value text to ParseInt32. Nothing is kept between calls, so each lookup reads the
 * file again.
 */
#include "vrx/VRXTextLines.h"

#include "platform/win/FileIo.h"

#include <cctype>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    const int fd = OpenRegularFile(path, O_RDONLY);
    std::string text;
    const bool read = fd >= 0 && ReadAll(fd, text);
    if (fd >= 0)
        ::close(fd);
    if (!read)
        return false;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        first = false;
        // getline splits at LF only, so the CR of a CR LF pair is still here; just one is removed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // tolower is defined for unsigned char values only; a plain char above 127 could arrive
    // negative.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    // The size test comes first, as the subtraction would wrap for a text shorter than the end.
    return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

// Text after the digits is ignored, so "12 ms" gives 12. On failure value is left as it was.
bool ParseInt32(const std::string& text, LONG& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    long long number = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        number = number * 10 + (text[i] - '0');
        // Allows one more than the largest LONG, so that -2147483648 passes; the range test after
        // the sign refuses +2147483648. Stopping here also keeps a long run of digits from
        // overflowing number.
        if (number > static_cast<long long>(std::numeric_limits<LONG>::max()) + 1)
            return false;
    }
    number = negative ? -number : number;
    if (number > std::numeric_limits<LONG>::max() || number < std::numeric_limits<LONG>::min())
        return false;
    value = static_cast<LONG>(number);
    return true;
}

static std::string Trimmed(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

LONGLONG GetIniFileInt(const std::string& path, const std::string& section, const std::string& key,
                       LONGLONG defaultValue)
{
    std::vector<std::string> lines;
    if (!ReadTextLines(path, lines))
        return defaultValue;
    bool inSection = false;
    for (const std::string& raw : lines) {
        std::string line = Trimmed(raw);
        if (!line.empty() && line[0] == '[') {
            size_t close = line.find(']');
            // A header without its closing bracket matches no section, and so ends the current
            // one.
            inSection = close != std::string::npos && EqualsNoCase(Trimmed(line.substr(1, close - 1)), section);
            continue;
        }
        size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos || !EqualsNoCase(Trimmed(line.substr(0, equals)), key))
            continue;
        LONG value = 0;
        // The first matching key decides: if its number is bad the default is returned, with no
        // search for a later one.
        return ParseInt32(Trimmed(line.substr(equals + 1)), value) ? value : defaultValue;
    }
    return defaultValue;
}

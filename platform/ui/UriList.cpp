/*
 * Converts between local paths and the text/uri-list form, one file URI per line. Encoding escapes
 * bytes outside a fixed set of characters; decoding splits the lines, checks scheme and host, and
 * only then undoes the escapes. Failure is reported as an empty path, not by an exception.
 */
#include "platform/ui/UriList.h"

#include <cctype>
#include <cstring>

namespace ui {
namespace {

bool isSafePathChar(unsigned char c)
{
    // strchr also finds the terminating zero, so a zero byte is excluded first.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!$&'()*+,-./:=@_~", c) != nullptr);
}

// Undoes the percent-encoding; false for a broken escape or one that would
// hide a zero byte or a separator.
bool unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must exist and be hexadecimal, so stoi cannot throw: "%41" passes, "%4"
        // fails.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
        char c = static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        if (c == '\0' || c == '/')
            return false;
        out += c;
        i += 2;
    }
    return true;
}

} // namespace

std::string FileUriFromPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (isSafePathChar(c)) {
            uri += static_cast<char>(c);
        } else {
            // Works byte by byte: a space becomes %20, and a UTF-8 character of two bytes becomes
            // two escapes.
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::string PathFromFileUri(const std::string& uri)
{
    static const std::string scheme = "file://";
    if (uri.size() <= scheme.size() || uri.compare(0, scheme.size(), scheme) != 0)
        return {};
    size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos)
        return {};
    std::string host = uri.substr(scheme.size(), slash - scheme.size());
    if (!host.empty() && host != "localhost")
        return {};
    std::string rest = uri.substr(slash);
    // Checked before unescaping, so a file name holding %23 or %3F is still accepted.
    if (rest.find('#') != std::string::npos || rest.find('?') != std::string::npos)
        return {};
    std::string path;
    return unescape(rest, path) ? path : std::string();
}

std::string EncodeUriList(const std::vector<std::string>& paths)
{
    std::string text;
    for (const std::string& path : paths)
        text += FileUriFromPath(path) + "\r\n";
    return text;
}

std::vector<std::string> DecodeUriList(const std::string& text)
{
    std::vector<std::string> paths;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        // Strips the CR of a CRLF ending and any zero bytes that end the text.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            paths.push_back(PathFromFileUri(line));
        begin = end + 1;
    }
    return paths;
}

} // namespace ui

/*
 * Shortens a path by trying ever shorter forms against a width measure: the whole path, the first
 * part with whole trailing parts, the ellipsis with the last part, then the last part alone cut at
 * its end. The form for a DC supplies a measure that uses the DC's font and writes the result back
 * over the caller's text.
 */
#include "platform/ui/PathCompact.h"

#include "platform/ui/GdiText.h"

#include <cstring>

namespace {

constexpr const char* kEllipsis = "...";

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The last part cut from the end until it fits with the ellipsis.
std::string CutEnd(std::string text, int width, const std::function<int(const std::string&)>& measure)
{
    // Stops at empty text, so a width too small even for the ellipsis still returns "...".
    while (!text.empty() && measure(text + kEllipsis) > width) {
        // Whole UTF-8 characters only.
        while (text.size() > 1 && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        // Takes the lead byte after its continuation bytes: for C3 A9, A9 goes above and C3 here.
        text.pop_back();
    }
    return text + kEllipsis;
}

} // namespace

std::string CompactPath(const std::string& path, int width, const std::function<int(const std::string&)>& measure)
{
    if (measure(path) <= width)
        return path;
    std::size_t firstSep = path.find_first_of("\\/");
    std::size_t lastSep = path.find_last_of("\\/");
    if (firstSep == std::string::npos)
        return CutEnd(path, width, measure);
    std::string head = path.substr(0, firstSep + 1);
    char sep = path[lastSep];
    // Keep whole trailing parts, as many as fit after head and "...".
    std::string best;
    // For "C:\a\b\f.txt" the cuts are 6, then 4, trying "C:\...\f.txt" and "C:\...\b\f.txt"; cut 2
    // is the first separator and ends the loop.
    for (std::size_t cut = lastSep; cut != std::string::npos && cut > firstSep;) {
        std::string candidate = head + kEllipsis + path.substr(cut);
        if (measure(candidate) > width)
            break;
        best = candidate;
        std::size_t before = cut;
        while (before > 0 && !IsSeparator(path[before - 1]))
            --before;
        cut = before > 0 ? before - 1 : std::string::npos;
    }
    if (!best.empty())
        return best;
    std::string tail = std::string(kEllipsis) + sep + path.substr(lastSep + 1);
    if (measure(tail) <= width)
        return tail;
    return CutEnd(path.substr(lastSep + 1), width, measure);
}

BOOL PathCompactPath(HDC hdc, char* path, UINT width)
{
    if (!hdc || !path)
        return FALSE;
    std::string out = CompactPath(path, static_cast<int>(width), [hdc](const std::string& text) {
        SIZE size{0, 0};
        GetTextExtentPoint32(hdc, text, &size);
        return static_cast<int>(size.cx);
    });
    // The buffer is only known to hold the old length, so "ab" shortened to "..." is stored as
    // "..".
    if (out.size() > std::strlen(path))
        out.resize(std::strlen(path));
    std::memcpy(path, out.c_str(), out.size() + 1);
    return TRUE;
}

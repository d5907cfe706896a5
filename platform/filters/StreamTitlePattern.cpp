/*
 * Parses the pattern into fields and literals, then walks the title once from left to right, each
 * field ending where the literal after it first appears.
 */
#include "platform/filters/StreamTitlePattern.h"

#include <vector>

namespace {

struct Piece {
    int field; // 1..3, or 0 for literal text
    std::string text;
};

std::vector<Piece> Parse(const std::string& pattern)
{
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '3') {
            pieces.push_back({pattern[i + 1] - '0', {}});
            // Skips the digit. Any other "%" falls through and joins the literal text.
            ++i;
        } else if (!pieces.empty() && pieces.back().field == 0) {
            pieces.back().text += pattern[i];
        } else {
            pieces.push_back({0, std::string(1, pattern[i])});
        }
    }
    return pieces;
}

std::string& FieldOf(TitleParts& parts, int field)
{
    return field == 1 ? parts.artist : field == 2 ? parts.title : parts.album;
}

} // namespace

TitleParts SplitStreamTitle(const std::string& streamTitle, const std::string& pattern)
{
    TitleParts parts;
    std::vector<Piece> pieces = Parse(pattern.empty() ? "%1 - %2" : pattern);
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.field == 0) {
            // At is never past the end of the title, so compare cannot throw; a title that is too
            // short simply differs.
            if (streamTitle.compare(at, piece.text.size(), piece.text) != 0)
                return TitleParts{{}, streamTitle, {}};
            at += piece.text.size();
            continue;
        }
        bool last = i + 1 == pieces.size();
        // The first match ends the field and the last field takes the rest: "A - B - C" with "%1 -
        // %2" gives artist "A" and title "B - C".
        std::size_t end = last ? streamTitle.size() : streamTitle.find(pieces[i + 1].text, at);
        // Fields filled so far are dropped, so no half-split title gets out.
        if (end == std::string::npos)
            return TitleParts{{}, streamTitle, {}};
        FieldOf(parts, piece.field) = streamTitle.substr(at, end - at);
        at = end;
    }
    return parts;
}

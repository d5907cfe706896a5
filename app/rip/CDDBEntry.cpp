/*
 * Turns the text of an xmcd entry into the fields of a CCDDBEntry in one pass over its lines.
 * Lines starting with '#' go to ParseComment, other lines with an '=' go to ParseKeyword, and the
 * rest are ignored. Both write straight into the entry, while ParseState records which required
 * parts were seen and gathers the two values that can be split only once complete. After the last
 * line Parse checks those marks, and only a valid entry reaches Finish, which derives artist,
 * title and play order.
 */
#include "app/rip/CDDBEntry.h"

#include "app/rip/CDDBText.h"

#include <cstdlib>

struct CCDDBEntry::ParseState {
    bool xmcd = false;
    bool inOffsets = false;
    bool discLength = false;
    bool submitted = false;
    bool submittedValid = true;
    bool discId = false;
    bool discTitleSeen = false;
    std::string discTitle;
    std::string playOrder;
};

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    // A search backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

// The track index after a keyword's letters: digits only, 0 to the highest
// index; -1 otherwise.
int TrackIndex(const std::string& digits)
{
    // The two-digit limit also keeps atoi far from overflow: "TTITLE100" gives -1 and AppendAt
    // drops its value.
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    int index = std::atoi(digits.c_str());
    return index <= CCDDBEntry::kMaxTrackIndex ? index : -1;
}

// Appends the value to entry i of the list, growing the list to hold it.
void AppendAt(std::vector<std::string>& list, int index, const std::string& value)
{
    if (index < 0)
        return;
    // Lines may come in any order: index 4 on an empty list makes five entries, the first four
    // empty.
    if (list.size() < std::size_t(index) + 1)
        list.resize(std::size_t(index) + 1);
    // Appending lets a long value continue over several lines with the same keyword.
    list[std::size_t(index)] += value;
}

} // namespace

bool CCDDBEntry::Parse(const std::string& text)
{
    *this = CCDDBEntry();
    ParseState state;
    for (const std::string& line : cddbtext::SplitLines(text)) {
        if (!line.empty() && line[0] == '#') {
            // A line of one or two characters counts as an empty comment, which matches no heading
            // and adds no offset.
            ParseComment(line.size() >= 3 ? cddbtext::Trim(line.substr(1)) : std::string(), state);
            continue;
        }
        // The first '=' splits the line, so the value may hold further ones.
        std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            ParseKeyword(line.substr(0, equals), cddbtext::DecodeEscapes(line.substr(equals + 1)), state);
    }
    // Titles and extended data must reach the same highest index: TTITLE11 without an EXTT11 line
    // leaves 12 against fewer entries and the text is refused.
    bool valid = state.xmcd && !trackFrameOffsets.empty() && state.discLength && state.submitted &&
                 state.submittedValid && state.discId && state.discTitleSeen &&
                 trackTitles.size() == extendedTrackData.size();
    if (valid)
        Finish(state.discTitle, state.playOrder);
    return valid;
}

void CCDDBEntry::ParseComment(const std::string& comment, ParseState& state)
{
    if (StartsWith(comment, "xmcd"))
        state.xmcd = true;
    if (comment.find("Track frame offsets:") != std::string::npos) {
        // From here each non-empty comment that no other branch takes is read as a track offset,
        // until the disc length line ends the list.
        state.inOffsets = true;
    } else if (StartsWith(comment, "Disc length:")) {
        state.inOffsets = false;
        state.discLength = true;
        // 12 is the length of "Disc length:". atoi skips the blank and stops at the first
        // non-digit, so "Disc length: 3610 seconds" gives 3610.
        discLength = std::atoi(comment.c_str() + 12);
    } else if (StartsWith(comment, "Revision:")) {
        revision = std::atoi(comment.c_str() + 9);
    } else if (StartsWith(comment, "Submitted via:")) {
        std::vector<std::string> words = cddbtext::SplitWords(comment.substr(14));
        state.submitted = true;
        // Name and version are required, the third word is optional; a line with fewer than two
        // words makes the whole entry invalid.
        state.submittedValid = words.size() >= 2;
        clientName = words.size() > 0 ? words[0] : "";
        clientVersion = words.size() > 1 ? words[1] : "";
        clientComment = words.size() > 2 ? words[2] : "";
    } else if (state.inOffsets && !comment.empty()) {
        trackFrameOffsets.push_back(std::atoi(comment.c_str()));
    }
}

void CCDDBEntry::ParseKeyword(const std::string& keyword, const std::string& value, ParseState& state)
{
    if (keyword == "DISCID") {
        // Only the first eight characters are read as hexadecimal, so further ids after them are
        // ignored. A shorter value leaves the id unseen and the entry invalid.
        if (value.size() >= 8) {
            discId = uint32_t(std::strtoul(value.substr(0, 8).c_str(), nullptr, 16));
            state.discId = true;
        }
    } else if (keyword == "DTITLE") {
        // The pieces are joined before Finish looks for " / ", so the separator may fall across
        // two lines.
        state.discTitle += value;
        state.discTitleSeen = true;
    } else if (keyword == "DYEAR") {
        year = std::atoi(value.c_str());
    } else if (keyword == "DGENRE") {
        genre += value;
    } else if (StartsWith(keyword, "TTITLE")) {
        AppendAt(trackTitles, TrackIndex(keyword.substr(6)), value);
    } else if (keyword == "EXTD") {
        extendedData += value;
    } else if (StartsWith(keyword, "EXTT")) {
        AppendAt(extendedTrackData, TrackIndex(keyword.substr(4)), value);
    } else if (keyword == "PLAYORDER") {
        state.playOrder += value;
    }
}

void CCDDBEntry::Finish(const std::string& discTitle, const std::string& order)
{
    // The first separator counts: "A / B / C" gives artist "A" and title "B / C". Without one,
    // both take the whole text.
    std::size_t split = discTitle.find(" / ");
    artist = split == std::string::npos ? discTitle : discTitle.substr(0, split);
    title = split == std::string::npos ? discTitle : discTitle.substr(split + 3);
    std::size_t start = 0;
    while (start <= order.size()) {
        std::size_t comma = order.find(',', start);
        std::string piece = order.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An empty last piece is dropped, so an empty order adds nothing and "1,2," gives 1 and 2;
        // an empty piece before a comma counts as 0.
        if (comma != std::string::npos || !piece.empty())
            playOrder.push_back(std::atoi(piece.c_str()));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

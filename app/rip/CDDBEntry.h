// One CDDB database entry, parsed from its xmcd text: the disc's artist,
// title, year and genre, the track titles and the rest of the entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCDDBEntry {
public:
    // The highest track index a TTITLE or EXTT line may carry.
    static constexpr int kMaxTrackIndex = 99;

    // Replaces the entry with the one the lines hold (lines end at "\r\n"
    // or "\n"); false, with the entry as far as it was read, when the text
    // is no valid xmcd entry.
    bool Parse(const std::string& text);

    std::vector<int32_t> trackFrameOffsets;
    int32_t discLength = 0;
    int32_t revision = 0;
    std::string clientName;
    std::string clientVersion;
    std::string clientComment;
    uint32_t discId = 0;
    std::string artist;
    std::string title;
    std::vector<std::string> trackTitles;
    std::string extendedData;
    std::vector<std::string> extendedTrackData;
    std::vector<int32_t> playOrder;
    int32_t year = 0;
    std::string genre;

private:
    struct ParseState;
    void ParseComment(const std::string& comment, ParseState& state);
    void ParseKeyword(const std::string& keyword, const std::string& value, ParseState& state);
    void Finish(const std::string& discTitle, const std::string& order);
};

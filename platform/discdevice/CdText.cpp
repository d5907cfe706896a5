/*
 * Gathers titles and performers from a disc's CD-Text or from audio files' tags into entries, and
 * turns entries into cue sheet lines. Entries keep the text as it came; CueLines converts it on
 * output through CueString and Latin1. That must happen once: a second Latin1 would read 0xE9 as a
 * lead byte and give "?".
 */
#include "platform/discdevice/CdText.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>

namespace CdText {

namespace {

// Text a cue sheet can quote on one line: a quote becomes an apostrophe and
// a control character (a line break of a tag among them) a blank.
std::string CueString(const std::string& utf8) {
    std::string text = Latin1(utf8);
    for (char& c : text) {
        if (c == '"') c = '\'';
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return text;
}

std::string Field(const cdtext_t* text, cdtext_field_t field, int track) {
    // A null text or a missing field ends as an empty string, since std::string must not be built
    // from null.
    const char* value = text ? cdtext_get_const(text, field, track_t(track)) : nullptr;
    return value ? value : "";
}

// Tracks without a value don't count: "A", "", "A" gives "A", while "A", "B" gives "".
std::string Common(const std::vector<AudioTags>& tracks, std::string AudioTags::*field) {
    std::string common;
    for (const AudioTags& t : tracks) {
        const std::string& value = t.*field;
        if (value.empty()) continue;
        if (!common.empty() && common != value) return "";
        common = value;
    }
    return common;
}

}  // namespace

std::string Latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        unsigned code = lead;
        // C3 A9 gives (3 << 6) | 0x29 = 0xE9; C4 80 gives 0x100, which becomes "?" below. A longer
        // sequence, a stray continuation byte or a cut-off pair gives one "?".
        if (length == 2 && i + 1 < utf8.size())
            code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        else if (lead >= 0x80)
            code = '?';
        i += length;
        if (code < 0x20 || code == 0x7F) code = ' ';
        else if (code > 0xFF) code = '?';
        out += static_cast<char>(code);
    }
    return out;
}

std::string CueLines(const CdTextEntry& entry, const std::string& indent) {
    std::string lines;
    if (!entry.title.empty()) lines += indent + "TITLE \"" + CueString(entry.title) + "\"\n";
    if (!entry.performer.empty()) lines += indent + "PERFORMER \"" + CueString(entry.performer) + "\"\n";
    return lines;
}

CdTextEntry OfTrack(CdIo_t* cd, int track) {
    const cdtext_t* text = cdio_get_cdtext(cd);
    return CdTextEntry{Field(text, CDTEXT_FIELD_TITLE, track), Field(text, CDTEXT_FIELD_PERFORMER, track)};
}

CdTextEntry OfTags(const AudioTags& tags) { return CdTextEntry{tags.title, tags.artist}; }

CdTextEntry OfDisc(const std::vector<AudioTags>& tracks) {
    std::string performer = Common(tracks, &AudioTags::albumArtist);
    // Reached also when the album artists differ, not just when none is set.
    if (performer.empty()) performer = Common(tracks, &AudioTags::artist);
    return CdTextEntry{Common(tracks, &AudioTags::album), performer};
}

}  // namespace CdText

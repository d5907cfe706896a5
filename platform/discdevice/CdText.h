// CD-Text of an audio disc: a title and a performer for the disc and for
// each track. Cue sheets carry it as TITLE and PERFORMER lines in
// ISO-8859-1, the character set of CD-Text; in memory it is UTF-8.
#pragma once

#include <string>
#include <vector>

typedef struct _CdIo CdIo_t;

struct CdTextEntry {
    std::string title;
    std::string performer;
    bool Empty() const { return title.empty() && performer.empty(); }
};

// What an audio file's tags say about its track.
struct AudioTags {
    std::string title, artist, album, albumArtist;
};

namespace CdText {

// The text in ISO-8859-1: characters outside it become "?", a control
// character a blank.
std::string Latin1(const std::string& utf8);

// The TITLE and PERFORMER lines of an entry in ISO-8859-1, each after the
// indent; none for empty texts. A double quote becomes an apostrophe.
std::string CueLines(const CdTextEntry& entry, const std::string& indent);

// The disc's CD-Text as libcdio reads it (track 0: the disc).
CdTextEntry OfTrack(CdIo_t* cd, int track);

// A track's text from its file's tags.
CdTextEntry OfTags(const AudioTags& tags);
// The disc's text from its tracks' tags: the album all of them name, and
// the album artist (else the artist) all of them name; empty where they
// differ or say nothing.
CdTextEntry OfDisc(const std::vector<AudioTags>& tracks);

}  // namespace CdText

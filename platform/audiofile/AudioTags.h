// The tags of an audio file as the component reads and writes them: title,
// artist, album, year, comment, track and genre, UTF-8 text, empty when
// absent. Read from what libavformat found in the file (ID3v1 and ID3v2,
// Vorbis and FLAC comments, ASF attributes, RIFF INFO) or from a WAV file's
// RIFF INFO by WavFileDecoder; written as an ID3v2
// tag into MP2 and MP3 files, as Vorbis comments into Ogg Vorbis files and
// as muxer metadata into WAV (RIFF INFO) and WMA (ASF attributes).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace audiofile {

enum class TagField { Title, Artist, Album, Year, Comment, Track, Genre };
constexpr int kTagFieldCount = 7;

struct AudioTags {
    std::array<std::string, kTagFieldCount> values;

    const std::string& Get(TagField field) const { return values[std::size_t(field)]; }
    void Set(TagField field, std::string text) { values[std::size_t(field)] = std::move(text); }
    bool Empty() const;
};

// The muxer metadata of a WAV or WMA file.
using NamedValues = std::vector<std::pair<std::string, std::string>>;
NamedValues RiffInfoMetadata(const AudioTags& tags);
NamedValues AsfMetadata(const AudioTags& tags);
// The Vorbis comments of an Ogg Vorbis file.
NamedValues VorbisComments(const AudioTags& tags);
// An ID3v2.3 tag (empty when there are no tags): text frames in ISO-8859-1
// when they are ASCII, else UTF-16 with a byte-order mark; the comment as
// a COMM frame.
std::vector<unsigned char> Id3v2Tag(const AudioTags& tags);

} // namespace audiofile

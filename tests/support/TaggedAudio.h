// Tagged audio made by real peers, and the tags peers list of a file: the
// ID3 frames of id3v2 -l, the Vorbis comments of vorbiscomment -l and the
// tags ffprobe reports (run under a UTF-8 locale).
#pragma once

#include "support/CommandOutput.h"

#include <array>
#include <cstdlib>
#include <string>

namespace tagged {

// The values of title, artist, album, year, comment, track and genre, as
// the component numbers its fields.
inline const std::array<std::string, 7>& Values()
{
    static const std::array<std::string, 7> values = {"Canción de prueba", "Añil y Ocre", "Álbum Único", "2004",
                                                      "Un comentario", "7", "Rock"};
    return values;
}

inline bool Run(const std::string& command)
{
    return std::system(("LC_ALL=C.UTF-8 " + command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string FfmpegMetadata()
{
    const char* names[] = {"title", "artist", "album", "date", "comment", "track", "genre"};
    std::string options;
    for (std::size_t i = 0; i < Values().size(); ++i)
        options += std::string(" -metadata ") + names[i] + "='" + Values()[i] + "'";
    return options;
}

// A file of pink noise with every tag, made by the peer of its format:
// lame and ffmpeg (ID3v2.3 and ID3v1) for ".mp3", oggenc and vorbiscomment
// -w for ".ogg", ffmpeg for ".flac", ".wma" and ".wav".
inline bool Make(const std::string& path, double seconds = 3)
{
    const std::string wav = path + ".source.wav";
    if (!Run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) + " pinknoise vol 0.5"))
        return false;
    const std::string ext = path.substr(path.rfind('.'));
    bool made = false;
    if (ext == ".ogg") {
        std::string comments;
        const char* names[] = {"TITLE", "ARTIST", "ALBUM", "DATE", "COMMENT", "TRACKNUMBER", "GENRE"};
        for (std::size_t i = 0; i < Values().size(); ++i)
            comments += std::string(" -t '") + names[i] + "=" + Values()[i] + "'";
        made = Run("oggenc -Q '" + wav + "' -o '" + path + "'") && Run("vorbiscomment -w" + comments + " '" + path + "'");
    } else {
        const std::string codec = ext == ".mp3" ? " -c:a libmp3lame -id3v2_version 3 -write_id3v1 1"
                                  : ext == ".wma" ? " -c:a wmav2" : "";
        made = Run("ffmpeg -y -v error -i '" + wav + "'" + codec + FfmpegMetadata() + " '" + path + "'");
    }
    std::remove(wav.c_str());
    return made;
}

// id3v2 -l for ".mp3" and ".mp2", vorbiscomment -l for ".ogg", else
// ffprobe's format and stream tags as NAME=VALUE lines.
inline std::string PeerListing(const std::string& path)
{
    const std::string ext = path.substr(path.rfind('.'));
    if (ext == ".mp3" || ext == ".mp2")
        return CommandOutput("LC_ALL=C.UTF-8 id3v2 -l '" + path + "' 2>&1");
    if (ext == ".ogg")
        return CommandOutput("LC_ALL=C.UTF-8 vorbiscomment -l '" + path + "' 2>&1");
    return CommandOutput("LC_ALL=C.UTF-8 ffprobe -v error -show_entries format_tags:stream_tags -of "
                         "default=nw=1 '" + path + "' 2>&1");
}

// What a peer's listing shows for each field of the format.
inline std::array<std::string, 7> ListedAs(const std::string& path)
{
    const std::string ext = path.substr(path.rfind('.'));
    const auto& v = Values();
    if (ext == ".mp3" || ext == ".mp2")
        return {"TIT2 (Title/songname/content description): " + v[0], "TPE1 (Lead performer(s)/Soloist(s)): " + v[1],
                "TALB (Album/Movie/Show title): " + v[2], "TYER (Year): " + v[3], "COMM (Comments): ()[eng]: " + v[4],
                "TRCK (Track number/Position in set): " + v[5], "TCON (Content type): " + v[6]};
    if (ext == ".ogg")
        return {"TITLE=" + v[0],   "ARTIST=" + v[1],      "ALBUM=" + v[2], "DATE=" + v[3],
                "COMMENT=" + v[4], "TRACKNUMBER=" + v[5], "GENRE=" + v[6]};
    if (ext == ".wma")
        return {"TAG:title=" + v[0],   "TAG:artist=" + v[1], "TAG:album=" + v[2], "TAG:WM/Year=" + v[3],
                "TAG:comment=" + v[4], "TAG:track=" + v[5],  "TAG:genre=" + v[6]};
    return {"TAG:title=" + v[0],   "TAG:artist=" + v[1], "TAG:album=" + v[2], "TAG:date=" + v[3],
            "TAG:comment=" + v[4], "TAG:track=" + v[5],  "TAG:genre=" + v[6]};
}

} // namespace tagged

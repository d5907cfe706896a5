// Reads an Ogg Vorbis stream that may arrive split at any byte: each chain
// link's three header packets (kept as raw pages for recordings), its
// comments (ARTIST, TITLE, ALBUM) and its audio decoded to 16-bit PCM, one
// call per audio page. A stream that is not Vorbis is refused.
#pragma once

#include "platform/filters/RadioRecorder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class COggVorbisStream {
public:
    struct Sinks {
        // A new chain link's headers: format, raw header pages and comments.
        std::function<void(int rate, int channels, int bitrateKbps, std::vector<std::uint8_t> headers,
                           const TitleParts& comments)>
            link;
        // One audio page: its raw bytes and the PCM decoded from it.
        std::function<void(const std::uint8_t* page, std::size_t pageLength, const std::vector<std::int16_t>& pcm,
                           double seconds)>
            page;
    };

    explicit COggVorbisStream(Sinks sinks);
    ~COggVorbisStream();
    // False once the stream shows it is not Ogg Vorbis.
    bool Feed(const std::uint8_t* data, std::size_t length);

private:
    struct State;
    std::unique_ptr<State> m_state;
    Sinks m_sinks;
};

// The ICY side of a radio stream: the icy-* reply headers, the metadata
// blocks that interrupt the audio every icy-metaint bytes, and the
// StreamTitle of a block. Input may arrive split at any byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace icy {

// Largest metadata block (length byte 255 × 16) and the interval bound.
constexpr std::size_t kMaxMetaBlock = 255 * 16;
constexpr std::size_t kMaxMetaInterval = 1 << 20;
// Bound of all header lines together.
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

struct Headers {
    int status = 0;          // 200, 404...; 0 before the status line
    std::string reason;      // text after the status code
    std::string name, genre, url, description, contentType;
    int bitrate = 0;         // kbit/s, 0 when not given
    std::size_t metaInterval = 0;
    std::size_t bytes = 0;   // header bytes taken so far
    bool tooLarge = false;   // a line or the whole exceeded the bound
    std::string location;    // a redirect's target
};

// Takes one header line (as libcurl hands them, with or without CR LF).
// A new status line starts a new reply (after a redirect).
void AddHeaderLine(Headers& headers, const char* line, std::size_t length);

// Splits a stream into audio bytes and metadata blocks.
class CDemux {
public:
    using AudioSink = std::function<void(const std::uint8_t*, std::size_t)>;
    using MetaSink = std::function<void(const std::string&)>;

    // Interval 0: the stream carries no metadata.
    CDemux(std::size_t interval, AudioSink audio, MetaSink meta);
    void Feed(const std::uint8_t* data, std::size_t length);

private:
    std::size_t m_interval;
    AudioSink m_audio;
    MetaSink m_meta;
    std::size_t m_audioLeft;
    std::size_t m_metaLeft = 0;
    bool m_wantLength = false;
    std::string m_block;
};

// The value of StreamTitle in a block, "" when it has none. The value ends
// at the first "';" that closes the field: one followed by the block's end
// or by another "Name='" field, so a title may hold "';" itself.
std::string StreamTitle(const std::string& block);

// UTF-8 text as it is; other text read as Latin-1 and given as UTF-8.
std::string ToUtf8(const std::string& text);

} // namespace icy

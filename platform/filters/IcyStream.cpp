/*
 * Parses a radio reply in two stages: header lines add up in a Headers, then body bytes run
 * through CDemux, which counts audio down to the next metadata block. Both keep their position
 * between calls, so lines must come in order and body bytes without gaps. The sinks run inside
 * Feed, on the caller's thread. StreamTitle returns a block's bytes in their own encoding; ToUtf8
 * is a separate step.
 */
#include "platform/filters/IcyStream.h"

#include "platform/win/Utf8Text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace icy {

namespace {

std::string Trim(std::string text)
{
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsStatusLine(const std::string& line)
{
    return line.rfind("HTTP/", 0) == 0 || line.rfind("ICY ", 0) == 0;
}

void SetStatus(Headers& headers, const std::string& line)
{
    // The byte count survives the reset, so the header bound covers a whole chain of redirects,
    // while the fields of the earlier reply are dropped.
    std::size_t bytes = headers.bytes;
    headers = Headers{};
    headers.bytes = bytes;
    std::size_t space = line.find(' ');
    // "ICY 200 OK" gives 200 and "OK"; "HTTP/2 200" has no second space and leaves the reason
    // empty.
    headers.status = std::atoi(line.c_str() + space + 1);
    std::size_t reason = line.find(' ', space + 1);
    if (reason != std::string::npos)
        headers.reason = line.substr(reason + 1);
}

} // namespace

void AddHeaderLine(Headers& headers, const char* text, std::size_t length)
{
    headers.bytes += length;
    // Once the sum passes the bound, each later line stops here too, so even a new status line
    // can't clear tooLarge.
    if (headers.bytes > kMaxHeaderBytes) {
        headers.tooLarge = true;
        return;
    }
    std::string line = Trim(std::string(text, length));
    if (IsStatusLine(line)) {
        SetStatus(headers, line);
        return;
    }
    // Only the first colon splits, so the colons in a redirect's URL stay in the value. A line
    // without one, such as the blank line ending the headers, is ignored.
    std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;
    std::string key = Lower(Trim(line.substr(0, colon)));
    std::string value = Trim(line.substr(colon + 1));
    if (key == "icy-name")
        headers.name = value;
    else if (key == "icy-genre")
        headers.genre = value;
    else if (key == "icy-url")
        headers.url = value;
    else if (key == "icy-description")
        headers.description = value;
    else if (key == "content-type")
        headers.contentType = Lower(value);
    else if (key == "icy-br")
        headers.bitrate = std::max(0, std::atoi(value.c_str()));
    else if (key == "icy-metaint") {
        long interval = std::atol(value.c_str());
        if (interval < 0 || std::size_t(interval) > kMaxMetaInterval)
            headers.tooLarge = true;
        else
            headers.metaInterval = std::size_t(interval);
    } else if (key == "location")
        headers.location = value;
}

CDemux::CDemux(std::size_t interval, AudioSink audio, MetaSink meta)
    : m_interval(interval), m_audio(std::move(audio)), m_meta(std::move(meta)), m_audioLeft(interval)
{
}

// Three states follow each other: audio while m_audioLeft is nonzero, one length byte while
// m_wantLength is set, then m_metaLeft bytes of block. Each pass takes what the current state can
// use, so audio may reach the sink in several pieces, but a block arrives whole.
void CDemux::Feed(const std::uint8_t* data, std::size_t length)
{
    while (length) {
        if (!m_interval) {
            m_audio(data, length);
            return;
        }
        if (m_audioLeft) {
            std::size_t n = std::min(length, m_audioLeft);
            m_audio(data, n);
            data += n, length -= n, m_audioLeft -= n;
            m_wantLength = m_audioLeft == 0;
            continue;
        }
        if (m_wantLength) {
            // The length counts units of 16 bytes: 2 means a 32-byte block. 0 means no block, so
            // m_meta isn't called and audio resumes at once.
            m_metaLeft = std::size_t(*data) * 16;
            ++data, --length;
            m_wantLength = false;
            m_block.clear();
            if (!m_metaLeft) {
                m_audioLeft = m_interval;
                continue;
            }
        }
        std::size_t n = std::min(length, m_metaLeft);
        m_block.append(reinterpret_cast<const char*>(data), n);
        data += n, length -= n, m_metaLeft -= n;
        if (!m_metaLeft) {
            m_block.resize(std::strlen(m_block.c_str())); // padding NULs
            m_meta(m_block);
            m_audioLeft = m_interval;
        }
    }
}

namespace {

// Whether a "';" at this place closes the field.
bool ClosesField(const std::string& block, std::size_t at)
{
    // In "StreamTitle='It';s on';StreamUrl='';" the first "';" is followed by "s on';StreamUrl",
    // which is no field name, so the title goes on; the second is followed by "StreamUrl" and
    // closes it.
    std::size_t next = at + 2;
    if (next >= block.size())
        return true;
    std::size_t eq = block.find("='", next);
    if (eq == std::string::npos || eq == next)
        return false;
    return std::all_of(block.begin() + long(next), block.begin() + long(eq),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

} // namespace

std::string StreamTitle(const std::string& block)
{
    const std::string key = "StreamTitle='";
    std::size_t start = block.find(key);
    if (start == std::string::npos)
        return {};
    start += key.size();
    for (std::size_t at = block.find("';", start); at != std::string::npos; at = block.find("';", at + 1))
        if (ClosesField(block, at))
            return block.substr(start, at - start);
    // Without a closing "';" the last quote ends the value. In "StreamTitle='Song" that is the
    // opening quote, which lies before start, so the rest of the block is taken.
    std::size_t end = block.rfind('\'');
    return end != std::string::npos && end >= start ? block.substr(start, end - start) : block.substr(start);
}

std::string ToUtf8(const std::string& text)
{
    return Utf8OrLatin1(text);
}

} // namespace icy

/*
 * Fills a folder-and-name pattern with title text and finds a free path for the result. The
 * pattern is split at its slashes before the values go in, so a slash inside an artist or title
 * cannot create a folder. The pieces are cleaned after filling, joined below the recording folder,
 * numbered while the name is taken, and checked against the folder last.
 */
#include "platform/filters/RecordingName.h"

#include "platform/win/AtomicFile.h"

#include <vector>

namespace {

constexpr std::size_t kMaxPart = 180; // bytes, below the usual 255 of a file name

std::size_t CutAtCharBoundary(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // Steps back over UTF-8 continuation bytes (10xxxxxx). If a two-byte character sits at bytes
    // 179 and 180, the limit 180 moves to 179 and the character is dropped whole.
    while (limit && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return limit;
}

std::string TrimDotsAndBlanks(std::string text)
{
    auto edge = [](char c) { return c == ' ' || c == '.' || c == '\t'; };
    while (!text.empty() && edge(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && edge(text[start]))
        ++start;
    return text.substr(start);
}

std::vector<std::string> SplitPattern(const std::string& pattern)
{
    std::vector<std::string> pieces(1);
    for (char c : pattern) {
        if (c == '\\' || c == '/')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

std::string Fill(const std::string& piece, const RecordingNameParts& parts)
{
    std::string out;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // Inserted values are not scanned again, so a title that contains "%1" keeps it as text. A
        // "%" without a digit from 1 to 3 is copied as it is.
        if (piece[i] == '%' && i + 1 < piece.size() && piece[i + 1] >= '1' && piece[i + 1] <= '3') {
            const std::string& value = piece[i + 1] == '1' ? parts.artist : piece[i + 1] == '2' ? parts.title : parts.album;
            out += value;
            ++i;
        } else {
            out += piece[i];
        }
    }
    return CleanNamePart(out);
}

bool Inside(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    // Compares the paths as text only, so the file need not exist yet.
    auto base = folder.lexically_normal();
    auto rel = path.lexically_normal().lexically_relative(base);
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

} // namespace

std::string CleanNamePart(const std::string& part)
{
    std::string out;
    for (unsigned char c : part) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            continue;
        out += char(c);
    }
    for (std::size_t at; (at = out.find("..")) != std::string::npos;)
        out.erase(at, 2);
    out = TrimDotsAndBlanks(out);
    out.resize(CutAtCharBoundary(out, kMaxPart));
    // The cut can leave a blank or dot at the new end, hence the second trim.
    return TrimDotsAndBlanks(out);
}

std::filesystem::path MakeRecordingPath(const std::filesystem::path& folder, const std::string& namePattern,
                                        const RecordingNameParts& parts, const std::string& extension)
{
    std::vector<std::string> pattern = SplitPattern(namePattern);
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) // folders: an empty one is left out
        if (std::string filled = Fill(pattern[i], parts); !filled.empty())
            pieces.push_back(filled);
    std::string name = Fill(pattern.back(), parts);
    if (name.empty())
        name = CleanNamePart(parts.fallback);
    if (name.empty())
        return {};
    pieces.push_back(name);
    std::filesystem::path stem = folder;
    for (const std::string& piece : pieces)
        stem /= piece;
    std::filesystem::path path = stem;
    // Appended rather than set as the extension, because a dot in the title would otherwise be
    // taken for one and the text after it lost.
    path += extension;
    std::error_code ec;
    // A name another recording is writing (beside it) is taken too.
    for (int n = 2; std::filesystem::exists(path, ec) || CAtomicFile::HasTemporary(path.string()); ++n) {
        // Restarts from the bare stem each time: "Song.mp3", "Song (2).mp3", then "Song (3).mp3".
        path = stem;
        path += " (" + std::to_string(n) + ")" + extension;
    }
    return Inside(folder, path) ? path : std::filesystem::path{};
}

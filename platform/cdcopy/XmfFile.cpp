/*
 * Turns a disc's table of contents into lines of text and back. Format and Parse are the two
 * directions on a string; Read and Write add the file around them. Parse accepts only tracks that
 * are numbered in sequence, do not overlap and stay inside the image, so callers can use the
 * positions without checking them again.
 */
#include "platform/cdcopy/XmfFile.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/FileIo.h"

#include <cstring>
#include <sstream>
#include <strings.h>
#include <fcntl.h>
#include <unistd.h>

namespace XmfFile {

namespace {

constexpr const char* kMagic = "XMF 1";
constexpr size_t kMaxTracks = 99;
constexpr size_t kMaxFileBytes = 64 * 1024;

// A text stays on its line.
std::string OneLine(std::string text) {
    // A line break inside a title would make Parse take the remainder for a new record; "A\nB" is
    // stored as "A B".
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void FormatText(std::ostream& out, size_t track, const CdTextEntry& text) {
    if (!text.title.empty()) out << "title " << track << " " << OneLine(text.title) << "\n";
    if (!text.performer.empty()) out << "performer " << track << " " << OneLine(text.performer) << "\n";
}

// The rest of a "title" or "performer" line into the entry of its track.
bool ParseText(std::istream& in, const std::string& word, XmfToc& toc) {
    size_t track = 0;
    std::string text;
    // The track must already be listed, with 0 meaning the disc. For "title 1 Blue" getline leaves
    // " Blue", so the text needs its leading space and at least one character more.
    if (!(in >> track) || track > toc.tracks.size() || !std::getline(in, text) || text.size() < 2 || text[0] != ' ')
        return false;
    // Tracks may have been added since the last text line, so the entries grow before one is
    // indexed.
    toc.trackTexts.resize(toc.tracks.size());
    CdTextEntry& entry = track == 0 ? toc.discText : toc.trackTexts[track - 1];
    (word == "title" ? entry.title : entry.performer) = text.substr(1);
    return true;
}

}  // namespace

std::string CompanionOf(const std::string& image) {
    size_t n = image.size();
    // "a.XMD" gives "a.xmf", while "a.img" gives "a.img.xmf".
    if (n >= 4 && strcasecmp(image.c_str() + n - 4, ".xmd") == 0) return image.substr(0, n - 4) + ".xmf";
    return image + ".xmf";
}

std::string Format(const XmfToc& toc) {
    std::ostringstream out;
    out << kMagic << "\nsectors " << toc.sectors << "\n";
    for (const CopyImageTrack& t : toc.tracks)
        out << "track " << t.number << " " << t.index0 << " " << t.index1 << " " << t.sectors << "\n";
    // Texts come after all track lines, since ParseText rejects a track not yet read.
    FormatText(out, 0, toc.discText);
    for (size_t i = 0; i < toc.trackTexts.size(); ++i) FormatText(out, i + 1, toc.trackTexts[i]);
    return out.str();
}

bool Parse(const std::string& text, XmfToc& toc, std::string& error) {
    std::istringstream in(text);
    std::string line, word;
    if (!std::getline(in, line) || line != kMagic) { error = "not a table of contents (no \"XMF 1\" line)"; return false; }
    // From here on a failure leaves the table partly filled, so its content counts only when the
    // result is true.
    toc = XmfToc{};
    if (!(in >> word >> toc.sectors) || word != "sectors") { error = "no sector count"; return false; }
    uint32_t next = 0;
    while (in >> word) {
        if (word == "title" || word == "performer") {
            if (!ParseText(in, word, toc)) { error = "a damaged " + word + " line"; return false; }
            continue;
        }
        CopyImageTrack t{};
        if (word != "track" || !(in >> t.number >> t.index0 >> t.index1 >> t.sectors)) { error = "a damaged track line"; return false; }
        // A track's sectors count from index1, and gaps between tracks are allowed. With index0 0,
        // index1 150 and 1000 sectors, the next track may start at 1150 or later. The sum is taken
        // in 64 bits so that it cannot wrap past the limit.
        bool fits = t.number == toc.tracks.size() + 1 && t.index0 >= next && t.index0 <= t.index1 &&
                    uint64_t(t.index1) + t.sectors <= toc.sectors && toc.tracks.size() < kMaxTracks;
        if (!fits) { error = "track " + std::to_string(t.number) + " lies outside the image or out of order"; return false; }
        next = t.index1 + t.sectors;
        toc.tracks.push_back(t);
    }
    if (toc.tracks.empty()) { error = "no tracks"; return false; }
    toc.trackTexts.resize(toc.tracks.size());
    return true;
}

bool Read(const std::string& path, XmfToc& toc, std::string& error) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) { error = path + ": " + std::strerror(errno); return false; }
    // 99 track lines fit in a few kilobytes: a larger file is no table of contents.
    std::string text(kMaxFileBytes + 1, '\0');
    size_t got = 0;
    // A read may deliver less than asked, so it repeats until the buffer is full or nothing more
    // comes. The buffer's one byte beyond the limit is what reveals a file that is too large.
    for (ssize_t n; got < text.size() && (n = ::read(fd, text.data() + got, text.size() - got)) > 0;)
        got += size_t(n);
    ::close(fd);
    text.resize(got);
    if (text.size() > kMaxFileBytes) { error = path + ": too large for a table of contents"; return false; }
    if (!Parse(text, toc, error)) { error = path + ": " + error; return false; }
    return true;
}

bool Write(const std::string& path, const XmfToc& toc, std::string& error) {
    CAtomicFile file;
    std::string text = Format(toc);
    if (FAILED(file.Open(path)) || !file.Write(text.data(), text.size()) || FAILED(file.Commit())) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace XmfFile

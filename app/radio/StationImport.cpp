// Imports playlists into the station list: ".pls", ".m3u" and ".asx" files,
// and http or ftp URLs of them, which are downloaded first. Entries that
// name no address are left out and counted.
#include "app/radio/StationList.h"

#include "app/radio/StationText.h"

#include "platform/win/Profile.h"
#include "vrx/VRXDownload.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXScratchFile.h"
#include "vrx/VRXTextLines.h"
#include "vrx/VRXTime.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

enum class SourceKind { Pls, M3u, Asx, Other };

std::string Upper(std::string text)
{
    // The unsigned char parameter is needed because toupper is undefined for negative values. The
    // length stays the same, so a position found in the upper-case copy also fits the original
    // line.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The ending alone decides: "list.PLS" is a playlist, while "list.pls?id=1" is Other and imports
// nothing.
SourceKind KindOf(const std::string& source)
{
    if (EndsWithNoCase(source, ".pls"))
        return SourceKind::Pls;
    if (EndsWithNoCase(source, ".m3u"))
        return SourceKind::M3u;
    if (EndsWithNoCase(source, ".asx"))
        return SourceKind::Asx;
    return SourceKind::Other;
}

const char* ExtensionOf(SourceKind kind)
{
    switch (kind) {
    case SourceKind::Pls:
        return "pls";
    case SourceKind::M3u:
        return "m3u";
    default:
        return "asx";
    }
}

// Only an address is fetched: a file whose name begins with "http" is a file.
bool IsRemote(const std::string& source)
{
    const std::string upper = Upper(source.substr(0, 8));
    return upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0 || upper.rfind("FTP://", 0) == 0;
}

bool Fetch(const std::string& url, const std::string& target, const std::function<bool()>& keepGoing)
{
    VRXDownloadOptions options;
    options.maxBytes = kPlaylistMaxBytes;
    options.keepGoing = keepGoing;
    // An empty target fails here, before any download starts.
    return !target.empty() && SUCCEEDED(VRXDownload(url, target, options));
}

// Downloads a remote playlist into the target while keepGoing says so;
// false when nothing could be fetched.
bool DownloadPlaylist(const std::string& source, SourceKind kind, const std::string& target,
                      const std::function<bool()>& keepGoing)
{
    if (kind == SourceKind::Pls) {
        CVRXScratchFile packed("gz");
        const bool downloaded = Fetch(source + ".gz", packed.Path(), keepGoing);
        // Once a packed copy has arrived, unpacking it decides the outcome; a failure there does
        // not fall back to the plain file.
        if (packed.Replaced() && downloaded)
            return GunzipFile(packed.Path(), target, kPlaylistMaxBytes) == GUNZIP_OK;
        // The first download may have ended because the caller said stop, and the plain one must
        // not start after that. An empty function means no limit.
        if (keepGoing && !keepGoing())
            return false;
    }
    return Fetch(source, target, keepGoing);
}

struct ImportCounts {
    int added = 0;
    // Entries whose text is no address.
    int leftOut = 0;
};

// Adds the station, or merges it into the known station of its URL, which
// becomes the out station; an entry that names no address is left out.
void Take(CStationList& list, const StationValues& values, bool update, StationRecord** out, ImportCounts& counts)
{
    if (!IsStationAddress(values.url)) {
        ++counts.leftOut;
        return;
    }
    // Looked up before the add: afterwards a new station would be found as well and be counted as
    // known.
    StationRecord* known = list.FindStationByUrl(values.url);
    list.AddStation(values, true, update);
    // A new station leaves an earlier known one in place, so the last known station wins.
    if (known)
        *out = known;
    counts.added += known ? 0 : 1;
}

void ImportPls(CStationList& list, const std::string& path, DWORD favorites, bool update, StationRecord** out,
               ImportCounts& counts)
{
    CPlsFile file(path);
    for (int i = 0; i < file.GetEntryCount(); ++i) {
        StationValues values = StationValuesFromEntry(file, i);
        // The caller's groups replace whatever the entry gave. Only this format receives them, and
        // only here can the update flag overwrite a known station's attributes.
        values.favorites = favorites;
        Take(list, values, update, out, counts);
    }
}

// Every line but blanks and "#" comments is an entry: the address in it
// starts at "http://" and ends at a blank, "," or ";".
void ImportM3u(CStationList& list, const std::vector<std::string>& lines, StationRecord** out, ImportCounts& counts)
{
    for (const std::string& line : lines) {
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos || line[first] == '#')
            continue;
        size_t start = Upper(line).find("HTTP://");
        StationValues values;
        // With the address at 4 and a comma at 24, 20 characters are taken. Without a delimiter
        // the length is still larger than the rest of the line, so substr stops at its end. A line
        // with no address goes on with an empty URL, so that Take can count it.
        if (start != std::string::npos)
            values.url = CleanStationUrl(line.substr(start, line.find_first_of("; ,", start) - start));
        Take(list, values, false, out, counts);
    }
}

// The whole file yields one station at most: each further reference or title replaces the one
// before. A tag is recognised only when it is complete within its line, and a line with a
// reference is not searched for a title.
void ImportAsx(CStationList& list, const std::vector<std::string>& lines, StationRecord** out, ImportCounts& counts)
{
    StationValues values;
    values.type = "wm";
    values.splitSize = 2000;
    values.splitMode = 1;
    bool referred = false;
    for (const std::string& line : lines) {
        std::string upper = Upper(line);
        if (size_t ref = upper.find("<REF HREF"); ref != std::string::npos) {
            size_t quote = line.find('"', ref);
            if (quote == std::string::npos)
                continue;
            std::string rest = line.substr(quote + 1);
            size_t end = rest.find('"');
            if (end != std::string::npos)
                values.url = CleanStationUrl(DecodeXmlEntities(rest.substr(0, end)));
            // Set even when the closing quote is missing, so that such an entry still reaches
            // Take.
            referred = true;
        } else if (size_t title = upper.find("<TITLE>"); title != std::string::npos) {
            // "<TITLE>" is 7 characters long: with it at 0 and the end tag at 12, the title is the
            // 5 characters from 7 on.
            size_t end = upper.find("</TITLE>", title + 7);
            if (end != std::string::npos)
                values.title = CleanStationText(DecodeXmlEntities(line.substr(title + 7, end - title - 7)));
        }
    }
    // A file with no reference adds nothing and does not count as an entry left out.
    if (referred)
        Take(list, values, false, out, counts);
}

} // namespace

int ImportStationSource(CStationList& list, const std::string& source, DWORD favorites, StationRecord** out,
                        int* leftOut, const std::function<bool()>& keepGoing)
{
    bool update = GetProfileInt("Settings", "UpdateAttributes", 0) != 0;
    // Stands in when the caller passes no out pointer, so the import functions can write through
    // it without a test.
    StationRecord* ignored = nullptr;
    out = out ? out : &ignored;
    *out = nullptr;
    ImportCounts counts;
    SourceKind kind = KindOf(source);
    std::string path = source;
    // Declared outside the block so that the scratch file object still exists while its file is
    // read below.
    std::optional<CVRXScratchFile> downloaded;
    if (kind != SourceKind::Other && IsRemote(source)) {
        downloaded.emplace(ExtensionOf(kind));
        const bool fetched = DownloadPlaylist(source, kind, downloaded->Path(), keepGoing);
        // An empty path marks a failed download and makes the source unreadable below.
        path = downloaded->Replaced() && fetched ? downloaded->Path() : std::string();
    }
    // The limit is checked here too because a local file has not passed through the download's.
    // The path is tested first, so no size is asked for an empty one.
    bool readable = kind != SourceKind::Other && !path.empty() && CVRXFileTool::GetFileSize(path) <= kPlaylistMaxBytes;
    if (readable && kind == SourceKind::Pls) {
        ImportPls(list, path, favorites, update, out, counts);
    } else if (readable) {
        std::vector<std::string> lines;
        ReadTextLines(path, lines);
        LinesAsUtf8(lines);
        if (kind == SourceKind::M3u)
            ImportM3u(list, lines, out, counts);
        else
            ImportAsx(list, lines, out, counts);
    }
    if (readable)
        PumpWaitingMessages(nullptr, -1);
    if (leftOut)
        *leftOut = counts.leftOut;
    // Merged stations are not counted: one new, one known and one entry without an address give 1,
    // with 1 left out.
    return counts.added;
}

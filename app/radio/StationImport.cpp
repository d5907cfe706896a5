// Imports playlists into the station list: ".pls", ".m3u" and ".asx" files,
// and http or ftp URLs of them, which are downloaded first.
#include "app/radio/StationList.h"

#include "app/radio/StationText.h"

#include "platform/win/Profile.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTextLines.h"
#include "vrx/VRXTime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

enum class SourceKind { Pls, M3u, Asx, Other };

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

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

void RemoveFile(const std::string& path)
{
    if (!path.empty())
        std::remove(path.c_str());
}

// Downloads a remote playlist into a temporary file while keepGoing says
// so: its path, or empty when nothing could be fetched (no temporary file
// is left then).
std::string DownloadPlaylist(const std::string& source, SourceKind kind, const std::function<bool()>& keepGoing)
{
    std::string target = CVRXFileTool::GetUniqueTempFileName(ExtensionOf(kind));
    if (kind == SourceKind::Pls) {
        std::string packed = CVRXFileTool::GetUniqueTempFileName("gz");
        bool fetched = !packed.empty() && CVRXFileTool::DownloadFile(source + ".gz", packed, keepGoing);
        if (fetched) {
            bool unpacked = GunzipFile(packed, target) == GUNZIP_OK;
            RemoveFile(packed);
            if (!unpacked)
                RemoveFile(target);
            return unpacked ? target : std::string();
        }
        RemoveFile(packed);
        if (keepGoing && !keepGoing()) {
            RemoveFile(target);
            return {};
        }
    }
    if (target.empty() || !CVRXFileTool::DownloadFile(source, target, keepGoing)) {
        RemoveFile(target);
        return {};
    }
    return target;
}

// Adds the station, or merges it into the known station of its URL, which
// becomes the out station. 1 for a new station.
int AddOrMerge(CStationList& list, const StationValues& values, bool update, StationRecord** out)
{
    StationRecord* known = list.FindStationByUrl(values.url);
    list.AddStation(values, true, update);
    if (known)
        *out = known;
    return known ? 0 : 1;
}

int ImportPls(CStationList& list, const std::string& path, DWORD favorites, bool update, StationRecord** out)
{
    CPlsFile file(path);
    int added = 0;
    for (int i = 0; i < file.GetEntryCount(); ++i) {
        StationValues values = StationValuesFromEntry(file, i);
        values.favorites = favorites;
        added += AddOrMerge(list, values, update, out);
    }
    PumpWaitingMessages(nullptr, -1);
    return added;
}

int ImportM3u(CStationList& list, const std::vector<std::string>& lines, StationRecord** out)
{
    int added = 0;
    for (const std::string& line : lines) {
        size_t start = Upper(line).find("HTTP://");
        if (start == std::string::npos)
            continue;
        StationValues values;
        values.url = CleanStationUrl(line.substr(start, line.find_first_of("; ,", start) - start));
        added += AddOrMerge(list, values, false, out);
    }
    PumpWaitingMessages(nullptr, -1);
    return added;
}

int ImportAsx(CStationList& list, const std::vector<std::string>& lines, StationRecord** out)
{
    StationValues values;
    values.type = "wm";
    values.splitSize = 2000;
    values.splitMode = 1;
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
        } else if (size_t title = upper.find("<TITLE>"); title != std::string::npos) {
            size_t end = upper.find("</TITLE>", title + 7);
            if (end != std::string::npos)
                values.title = CleanStationText(DecodeXmlEntities(line.substr(title + 7, end - title - 7)));
        }
    }
    int added = values.url.empty() ? 0 : AddOrMerge(list, values, false, out);
    PumpWaitingMessages(nullptr, -1);
    return added;
}

} // namespace

int ImportStationSource(CStationList& list, const std::string& source, DWORD favorites, StationRecord** out,
                        const std::function<bool()>& keepGoing)
{
    bool update = GetProfileInt("Settings", "UpdateAttributes", 0) != 0;
    StationRecord* ignored = nullptr;
    out = out ? out : &ignored;
    *out = nullptr;
    SourceKind kind = KindOf(source);
    if (kind == SourceKind::Other)
        return 0;
    std::string path = source;
    bool temporary = IsRemote(source);
    if (temporary) {
        path = DownloadPlaylist(source, kind, keepGoing);
        if (path.empty())
            return 0;
    }
    int added = 0;
    if (kind == SourceKind::Pls) {
        added = ImportPls(list, path, favorites, update, out);
    } else {
        std::vector<std::string> lines;
        ReadTextLines(path, lines);
        LinesAsUtf8(lines);
        added = kind == SourceKind::M3u ? ImportM3u(list, lines, out) : ImportAsx(list, lines, out);
    }
    if (temporary)
        RemoveFile(path);
    return added;
}

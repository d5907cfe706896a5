/*
 * Builds the address of the update text, downloads it through a scratch file and searches it for
 * this program's entry. An entry is a section, a version and a page, parted by semicolons.
 * ReadUpdateText looks for a section such as UpdateSection builds, and IsWebPage tells whether a
 * page found there is an http or https address without blanks. Nothing is kept between calls.
 */
#include "app/UpdateCheck.h"

#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXDownload.h"
#include "vrx/VRXScratchFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

constexpr const char* kDefaultUpdateServer = "https://update.varnholt-media.example";
constexpr const char* kUpdateFilePath = "/software/aurivo.ini";

// A small text on a slow line: the check gives up rather than hold the
// user long.
VRXDownloadOptions UpdateDownloadOptions()
{
    VRXDownloadOptions options;
    options.connectTimeoutMs = 10000;
    options.totalTimeoutMs = 30000;
    options.stallSeconds = 10;
    options.maxBytes = 1 << 20;
    return options;
}

// Only the text is lowered, so the prefix must already be in lower case: a text with "HTTP"
// matches the prefix "http", not the other way round.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

} // namespace

std::string UpdateServer()
{
    std::string server = GetProfileString("Settings", "UpdateServer", kDefaultUpdateServer);
    // kUpdateFilePath begins with a slash, so a trailing one left here would double it.
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    return server;
}

std::string UpdateFileUrl()
{
    return UpdateServer() + kUpdateFilePath;
}

std::string UpdateSection()
{
    return "[zadizazedizizizaruz_1_" + LoadStringResource(IDS_UPDATE_LANGUAGE_ID) + "]";
}

bool DownloadUpdateText(const std::string& url, std::string& text)
{
    text.clear();
    CVRXScratchFile file("txt", "update");
    if (file.Path().empty())
        return false;
    const bool downloaded = SUCCEEDED(VRXDownload(url, file.Path(), UpdateDownloadOptions()));
    const bool fetched = file.Replaced() && downloaded;
    if (fetched) {
        std::ifstream in(file.Path(), std::ios::binary);
        text.resize(kUpdateTextMax);
        // A text shorter than the buffer sets the stream's fail state, yet gcount still gives the
        // bytes read, and the resize cuts the text to them.
        in.read(text.data(), static_cast<std::streamsize>(kUpdateTextMax));
        text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    return fetched;
}

UpdateAnswer ReadUpdateText(const std::string& text, const std::string& section, const std::string& version)
{
    UpdateAnswer answer;
    // The running version is looked for first, anywhere in the text; only after that does a bare
    // section mean another version.
    if (text.find(section + ";" + version + ";") != std::string::npos) {
        answer.message = IDS_UPDATE_NONE;
        return answer;
    }
    const std::size_t start = text.find(section);
    if (start == std::string::npos)
        return answer;
    answer.message = IDS_UPDATE_AVAILABLE;
    // The page follows the second semicolon after the section's start.
    const std::size_t first = text.find(';', start);
    // In "[s];2.0;page;" first is the semicolon before 2.0 and at the one before page. The page
    // ends at the third semicolon or, without one, at the end of the text.
    const std::size_t at = first == std::string::npos ? first : text.find(';', first + 1);
    if (at == std::string::npos)
        return answer;
    const std::size_t end = text.find(';', at + 1);
    answer.page = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    return answer;
}

bool IsWebPage(const std::string& page)
{
    const bool scheme = StartsWithNoCase(page, "http://") || StartsWithNoCase(page, "https://");
    return scheme && page.find_first_of(" \t\r\n") == std::string::npos;
}

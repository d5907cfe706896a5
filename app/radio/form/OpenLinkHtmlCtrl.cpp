#include "app/radio/form/OpenLinkHtmlCtrl.h"

#include "app/Aurivo.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXScratchFile.h"

#include <strings.h>

namespace {

constexpr const char* kPlaylistMarker = "playlist.php?id=";

bool HasScheme(const std::string& url, const char* scheme)
{
    const std::size_t n = std::char_traits<char>::length(scheme);
    return url.size() > n && ::strncasecmp(url.c_str(), scheme, n) == 0;
}

} // namespace

COpenLinkHtmlCtrl::COpenLinkHtmlCtrl()
    : openStationFile([](const std::string& path) {
          if (CAurivoApp* app = GetAurivoApp())
              app->OpenRadioFile(path);
      })
{
}

bool COpenLinkHtmlCtrl::IsPlaylistLink(const std::string& url)
{
    return url.find(kPlaylistMarker) != std::string::npos && (HasScheme(url, "http://") || HasScheme(url, "https://"));
}

BOOL COpenLinkHtmlCtrl::OnBeforeNavigate2(const std::string& url)
{
    if (!IsPlaylistLink(url))
        return CVRXHtmlCtrl::OnBeforeNavigate2(url);
    const CVRXScratchFile file("pls");
    const bool fetched = !file.Path().empty() && CVRXFileTool::DownloadFile(url, file.Path());
    file.Replaced();
    if (fetched)
        openStationFile(file.Path());
    return fetched ? TRUE : FALSE;
}

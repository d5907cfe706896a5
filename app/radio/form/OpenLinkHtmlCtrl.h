// The online search's browser: a click on a station playlist link
// ("playlist.php?id=") of an http or https page downloads the playlist and
// opens it as a station file instead of navigating; a link whose download
// fails is opened in the browser. Other links navigate as usual.
#pragma once

#include "platform/win/WinTypes.h"
#include "vrx/controls/VRXExtendedHtmlView.h"

#include <functional>
#include <string>

class COpenLinkHtmlCtrl : public CVRXHtmlCtrl {
public:
    COpenLinkHtmlCtrl();

    // Whether the URL is a playlist link that may be downloaded.
    static bool IsPlaylistLink(const std::string& url);
    // Opens the downloaded station file (the application's station-file
    // opening by default).
    std::function<void(const std::string& path)> openStationFile;

protected:
    BOOL OnBeforeNavigate2(const std::string& url) override;
};

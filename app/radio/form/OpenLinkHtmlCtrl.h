// The online search's browser: a click on a station playlist link
// ("playlist.php?id=") of an http or https page stays on the page while the
// playlist downloads on a thread of its own; once it has come it is opened
// as a station file, and a link whose download failed is opened in the
// browser. Other links navigate as usual.
#pragma once

#include "app/radio/form/PlaylistFetch.h"
#include "platform/win/WinTypes.h"
#include "vrx/controls/VRXExtendedHtmlView.h"

#include <functional>
#include <list>
#include <memory>
#include <string>

class COpenLinkHtmlCtrl : public CVRXHtmlCtrl {
public:
    COpenLinkHtmlCtrl();

    // Whether the URL is a playlist link that may be downloaded.
    static bool IsPlaylistLink(const std::string& url);
    // Opens the downloaded station file (the application's station-file
    // opening by default).
    std::function<void(const std::string& path)> openStationFile;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    BOOL OnBeforeNavigate2(const std::string& url) override;
    void OnDestroy() override;

private:
    // Opens what the finished downloads fetched, or their links.
    void TakeFetched();

    std::list<std::unique_ptr<PlaylistFetch>> m_fetches;
    // A link whose download failed, now opened in the browser.
    std::string m_shownLink;
};

/*
 * Keeps a click on a playlist link from leaving the page. OnBeforeNavigate2 cancels the navigation
 * and starts a PlaylistFetch, whose thread posts WM_PLAYLIST_FETCHED to this window; OnWndMsg then
 * has TakeFetched open the file, or the link itself after a failure. m_fetches owns the downloads
 * until they are taken or the window is destroyed.
 */
#include "app/radio/form/OpenLinkHtmlCtrl.h"

#include "app/Aurivo.h"

#include <algorithm>
#include <strings.h>

namespace {

constexpr const char* kPlaylistMarker = "playlist.php?id=";
// Posted by a download once it is over.
constexpr UINT WM_PLAYLIST_FETCHED = WM_USER + 1;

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
    // A failed link passes through here once: the note is cleared, so a later click on it
    // downloads again.
    if (!IsPlaylistLink(url) || url == m_shownLink) {
        m_shownLink.clear();
        return CVRXHtmlCtrl::OnBeforeNavigate2(url);
    }
    m_fetches.push_back(std::make_unique<PlaylistFetch>(url, m_hWnd, WM_PLAYLIST_FETCHED));
    return TRUE;
}

void COpenLinkHtmlCtrl::TakeFetched()
{
    while (true) {
        // Searches from the start each round, as the loop run by opening a station may have
        // changed the list.
        const auto done = std::find_if(m_fetches.begin(), m_fetches.end(), [](const auto& f) { return f->Done(); });
        if (done == m_fetches.end())
            return;
        // Out of the list first: opening the station runs the program's loop.
        const std::unique_ptr<PlaylistFetch> fetch = std::move(*done);
        m_fetches.erase(done);
        if (fetch->Fetched()) {
            openStationFile(fetch->Path());
        } else {
            // Noted before navigating, or OnBeforeNavigate2 would download the link again.
            m_shownLink = fetch->Url();
            Navigate(fetch->Url());
        }
    }
}

BOOL COpenLinkHtmlCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_PLAYLIST_FETCHED)
        return CVRXHtmlCtrl::OnWndMsg(message, wParam, lParam, result);
    TakeFetched();
    *result = 0;
    return TRUE;
}

void COpenLinkHtmlCtrl::OnDestroy()
{
    m_fetches.clear();
    CVRXHtmlCtrl::OnDestroy();
}

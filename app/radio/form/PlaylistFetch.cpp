#include "app/radio/form/PlaylistFetch.h"

#include "app/radio/StationList.h"

#include "platform/ui/Window.h"
#include "vrx/VRXDownload.h"

PlaylistFetch::PlaylistFetch(std::string url, HWND notify, UINT message) : m_url(std::move(url)), m_file("pls")
{
    m_thread = std::thread(&PlaylistFetch::Run, this, notify, message);
}

PlaylistFetch::~PlaylistFetch()
{
    m_stop = true;
    m_thread.join();
}

void PlaylistFetch::Run(HWND notify, UINT message)
{
    VRXDownloadOptions options;
    options.maxBytes = kPlaylistMaxBytes;
    options.keepGoing = [this] { return !m_stop; };
    const bool downloaded = !Path().empty() && SUCCEEDED(VRXDownload(m_url, Path(), options));
    // The download put another file at the path: the note names that one,
    // or the file goes and the download failed.
    m_fetched = m_file.Replaced() && downloaded;
    m_done = true;
    PostMessage(notify, message, 0, 0);
}

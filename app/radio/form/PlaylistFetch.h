// A playlist link's download on a thread of its own, so that the program
// and its browser go on meanwhile: the playlist goes into a scratch file
// (removed with the object), and once the download is over a message is
// posted to the window that asked for it. Destroying the object ends a
// download that still runs and waits for its thread.
#pragma once

#include "platform/ui/Messages.h"
#include "vrx/VRXScratchFile.h"

#include <atomic>
#include <string>
#include <thread>

class PlaylistFetch {
public:
    PlaylistFetch(std::string url, HWND notify, UINT message);
    ~PlaylistFetch();
    PlaylistFetch(const PlaylistFetch&) = delete;
    PlaylistFetch& operator=(const PlaylistFetch&) = delete;

    const std::string& Url() const { return m_url; }
    // The download is over (the message is on its way).
    bool Done() const { return m_done; }
    // Once done: whether the playlist is in Path().
    bool Fetched() const { return m_fetched; }
    const std::string& Path() const { return m_file.Path(); }

private:
    void Run(HWND notify, UINT message);

    std::string m_url;
    CVRXScratchFile m_file;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    // Written by the thread before m_done.
    bool m_fetched = false;
    std::thread m_thread;
};

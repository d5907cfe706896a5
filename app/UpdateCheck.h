// The update check's pieces: where the update text lies, fetching it, and
// reading the entry of this product and language out of it.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

constexpr UINT IDS_UPDATE_NONE = 2039;
constexpr UINT IDS_UPDATE_AVAILABLE = 2040;
constexpr UINT IDS_UPDATE_UNSUPPORTED = 2041;
constexpr UINT IDS_UPDATE_NO_CONNECTION = 2042;
// The language id the update server is asked in.
constexpr UINT IDS_UPDATE_LANGUAGE_ID = 2025;

// The most of the update text that is read.
constexpr std::size_t kUpdateTextMax = 4095;

// What the update text says for this program: a message (2039 up to date,
// 2040 newer version, 2041 no entry) and, with 2040, the download page.
struct UpdateAnswer {
    UINT message = IDS_UPDATE_UNSUPPORTED;
    std::string page;
};

// "Settings" "UpdateServer": the update server's address, without a
// trailing slash.
std::string UpdateServer();
// The update text's address on the update server.
std::string UpdateFileUrl();
// The entry's section name for the build's language (string 2025).
std::string UpdateSection();
// Fetches at most kUpdateTextMax bytes of the update text through a
// temporary file of its own that is removed again; false when the download
// fails (no connection, time-out, an HTTP error status).
bool DownloadUpdateText(const std::string& url, std::string& text);
UpdateAnswer ReadUpdateText(const std::string& text, const std::string& section, const std::string& version);
// Only http and https pages are opened from the update text.
bool IsWebPage(const std::string& page);

// Downloads (http::Transfer, on libcurl): http, https and ftp only (redirects included),
// connect and stall time-outs, an overall time limit, a size cap, proxies
// from the environment, caches bypassed. HTTP statuses of 400 and above,
// time-outs and transfer errors fail. The data goes to a temporary file
// beside the target that takes the target's name only on success, so a
// failure never leaves a partial file under the target name.
#pragma once

#include "platform/win/WinTypes.h"

#include <functional>
#include <string>

// The most a download (or what is unpacked from one) may write.
constexpr ULONGLONG kVRXDownloadMaxBytes = 512ULL << 20;

struct VRXDownloadOptions {
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 10 * 60 * 1000;
    long stallSeconds = 30;          // fails when less than 1 byte/s arrives this long
    ULONGLONG maxBytes = kVRXDownloadMaxBytes; // 0: no cap
    long maxRedirects = 10;
    // Asked at least once a second while the transfer runs, on the thread
    // that downloads (the UI thread may let its input through there);
    // false ends the transfer.
    std::function<bool()> keepGoing;
};

// S_OK, or E_INVALIDARG (bad URL or scheme), E_FAIL (transfer, status,
// time-out, size cap), E_ABORT (ended by keepGoing) or the file error of
// the target's folder.
HRESULT VRXDownload(const std::string& url, const std::string& target,
                    const VRXDownloadOptions& options = VRXDownloadOptions());

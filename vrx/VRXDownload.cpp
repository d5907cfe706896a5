/*
 * Fetches a URL into a file that takes its final name only at the last step. VRXDownload checks
 * scheme and target, opens the temporary file, then hands http::Transfer a request and a FileSink.
 * The transfer pushes body data into the sink and asks it whether to go on. Afterwards the outcome
 * and the sink's own failure flag are checked, and only a run that passes both reaches Commit.
 */
#include "vrx/VRXDownload.h"

#include "platform/http/HttpTransfer.h"
#include "platform/win/AtomicFile.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTrace.h"

#include <cstring>
#include <strings.h>

namespace {

// The body into the temporary file, up to the cap (0: none, as the
// request's), counted as it arrives: libcurl's own cap acts only on a
// length the reply announces, and a chunked reply announces none. Asks
// keepGoing.
class FileSink : public http::ITransferSink {
public:
    FileSink(CAtomicFile& file, const VRXDownloadOptions& options) : m_file(file), m_options(options) {}

    bool OnBody(const char* data, std::size_t length) override
    {
        // Counted before the write, so the chunk that crosses the cap is not written: with a cap
        // of 100 and 90 already stored, 20 more give 110 and the sink fails with 90 in the file.
        m_written += length;
        m_failed = (m_options.maxBytes != 0 && m_written > m_options.maxBytes) || !m_file.Write(data, length);
        return !m_failed;
    }
    bool KeepGoing() override { return !m_options.keepGoing || m_options.keepGoing(); }
    bool Failed() const { return m_failed; }

private:
    CAtomicFile& m_file;
    const VRXDownloadOptions& m_options;
    ULONGLONG m_written = 0;
    bool m_failed = false;
};

bool AllowedScheme(const std::string& url)
{
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (::strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0)
            return true;
    return false;
}

http::Request RequestFor(const std::string& url, const VRXDownloadOptions& options)
{
    http::Request request;
    request.url = url;
    request.protocols = "http,https,ftp";
    request.maxRedirects = options.maxRedirects;
    request.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
    request.userAgent = "Melodara";
    request.failOnHttpError = true;
    request.connectTimeoutMs = options.connectTimeoutMs;
    request.totalTimeoutMs = options.totalTimeoutMs;
    request.stallSeconds = options.stallSeconds;
    request.maxBytes = options.maxBytes;
    return request;
}

} // namespace

HRESULT VRXDownload(const std::string& url, const std::string& target, const VRXDownloadOptions& options)
{
    if (!AllowedScheme(url) || target.empty())
        return E_INVALIDARG;
    CAtomicFile file;
    HRESULT hr = file.OpenNoted(target);
    if (FAILED(hr))
        return hr;
    FileSink sink(file, options);
    const http::Outcome outcome = http::Transfer(RequestFor(url, options), sink);
    if (outcome.end == http::End::OutOfMemory)
        return E_OUTOFMEMORY;
    if (outcome.end == http::End::Stopped) {
        theTrace.Trace(1, "CVRXFileTool::DownloadFile(%s): ended before it was done\n", url.c_str());
        return E_ABORT;
    }
    // The sink is asked too, because a crossed cap or a failed write is known there and not from
    // the HTTP status.
    if (outcome.end != http::End::Completed || outcome.status >= 400 || sink.Failed()) {
        theTrace.Trace(0xFFFFFFFF, "CVRXFileTool::DownloadFile(%s) failed: %s (status %ld)\n", url.c_str(),
                       outcome.error.c_str(), outcome.status);
        return E_FAIL;
    }
    return file.Commit();
}

BOOL CVRXFileTool::DownloadFile(const std::string& url, const std::string& target)
{
    return SUCCEEDED(VRXDownload(url, target));
}

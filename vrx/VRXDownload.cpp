#include "vrx/VRXDownload.h"

#include "platform/win/AtomicFile.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTrace.h"

#include <curl/curl.h>
#include <mutex>
#include <strings.h>

namespace {

constexpr const char* kProtocols = "http,https,ftp";

struct Sink {
    CAtomicFile* file;
    ULONGLONG written = 0;
    ULONGLONG cap = 0;
    bool failed = false;
};

size_t WriteBlock(char* data, size_t size, size_t count, void* user)
{
    Sink* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    sink->written += bytes;
    if (sink->written > sink->cap || !sink->file->Write(data, bytes)) {
        sink->failed = true;
        return 0;
    }
    return bytes;
}

bool AllowedScheme(const std::string& url)
{
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (::strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0)
            return true;
    return false;
}

int AskKeepGoing(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return (*static_cast<const std::function<bool()>*>(user))() ? 0 : 1;
}

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLcode Perform(CURL* curl, const std::string& url, Sink& sink, const VRXDownloadOptions& options,
                 curl_slist* headers)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Melodara");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (options.keepGoing) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AskKeepGoing);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &options.keepGoing);
    }
    return curl_easy_perform(curl);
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
    InitCurl();
    CURL* curl = curl_easy_init();
    if (!curl)
        return E_OUTOFMEMORY;
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    Sink sink{&file, 0, options.maxBytes};
    CURLcode rc = Perform(curl, url, sink, options, headers);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        theTrace.Trace(1, "CVRXFileTool::DownloadFile(%s): ended before it was done\n", url.c_str());
        return E_ABORT;
    }
    if (rc != CURLE_OK || status >= 400 || sink.failed) {
        theTrace.Trace(0xFFFFFFFF, "CVRXFileTool::DownloadFile(%s) failed: %s (status %ld)\n", url.c_str(),
                       curl_easy_strerror(rc), status);
        return E_FAIL;
    }
    return file.Commit();
}

BOOL CVRXFileTool::DownloadFile(const std::string& url, const std::string& target)
{
    return SUCCEEDED(VRXDownload(url, target));
}

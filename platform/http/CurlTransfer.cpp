/*
 * Runs one blocking transfer on a libcurl easy handle made for that call. CurlTransfer turns the
 * Request into options, puts a Callbacks object between libcurl and the caller's sink, performs
 * the transfer and folds the result code into an End. The sink is called from inside
 * curl_easy_perform, on the calling thread, and its return values decide whether the transfer goes
 * on.
 */
#include "platform/http/CurlTransfer.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace http {

namespace {

struct EasyFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using List = std::unique_ptr<curl_slist, ListFree>;

// An empty vector gives a null list, which libcurl takes as nothing to add.
List ListOf(const std::vector<std::string>& lines)
{
    curl_slist* list = nullptr;
    for (const std::string& line : lines)
        list = curl_slist_append(list, line.c_str());
    return List(list);
}

// A sink that refuses header or body bytes surfaces as a write error and falls to the default,
// Failed; only KeepGoing leads to Stopped. An HTTP error status and an exceeded size cap land in
// the default too.
End EndOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return End::Completed;
    case CURLE_PARTIAL_FILE:
        return End::CutShort;
    case CURLE_ABORTED_BY_CALLBACK:
        return End::Stopped;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return End::Unreachable;
    case CURLE_OPERATION_TIMEDOUT:
        return End::TimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_URL_MALFORMAT:
    case CURLE_WEIRD_SERVER_REPLY:
        return End::Refused;
    default:
        return End::Failed;
    }
}

// The sink behind libcurl's callbacks, and the connection sockets it has
// open: libcurl names no socket during a transfer, so they are followed
// from their creation to their close for the read batch.
class Callbacks {
public:
    explicit Callbacks(ITransferSink& sink) : m_sink(sink) {}

    void Install(CURL* curl)
    {
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Callbacks::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Callbacks::OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &Callbacks::OnSocketOpened);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Callbacks::OnSocketClosed);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
        // Progress calls are off by default; without this OnProgress would never run and KeepGoing
        // would never be asked.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Callbacks::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        // A count other than the one handed over makes libcurl abort with a write error, so 0
        // stands for the sink's refusal.
        return static_cast<Callbacks*>(self)->m_sink.OnHeaderLine(data, size * count) ? size * count : 0;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        auto* callbacks = static_cast<Callbacks*>(self);
        if (!callbacks->m_sink.OnBody(data, size * count))
            return 0;
        // Comes after the sink took the block, so ReadBatch can depend on what it has just
        // received.
        callbacks->ApplyBatch();
        return size * count;
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // Non-zero makes libcurl return CURLE_ABORTED_BY_CALLBACK, which EndOf maps to Stopped.
        return static_cast<Callbacks*>(self)->m_sink.KeepGoing() ? 0 : 1;
    }

    static int OnSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose)
    {
        if (purpose == CURLSOCKTYPE_IPCXN)
            static_cast<Callbacks*>(self)->m_sockets.push_back(socket);
        return CURL_SOCKOPT_OK;
    }

    static int OnSocketClosed(void* self, curl_socket_t socket)
    {
        auto& open = static_cast<Callbacks*>(self)->m_sockets;
        open.erase(std::remove(open.begin(), open.end(), socket), open.end());
        // This callback replaces libcurl's own close, so the descriptor has to be closed here. It
        // leaves the list first, since the system may give the same number to an unrelated file.
        return close(socket);
    }

    // Touches the sockets only when the wish changes, which spares system calls on every block. A
    // sink that stays at 0 never gets past the comparison; one that goes from 4096 back to 0 sets
    // the mark to 1, the system's default.
    void ApplyBatch()
    {
        const std::size_t want = m_sink.ReadBatch();
        if (want == m_appliedBatch)
            return;
        m_appliedBatch = want;
        const int lowWater = int(std::max<std::size_t>(want, 1));
        for (curl_socket_t socket : m_sockets)
            setsockopt(socket, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater);
    }

    ITransferSink& m_sink;
    std::vector<curl_socket_t> m_sockets;
    std::size_t m_appliedBatch = 0;
};

// libcurl copies the strings but keeps only the pointers of the two lists, so the caller must hold
// the lists until the transfer is over.
void SetRequest(CURL* curl, const Request& request, curl_slist* headers, curl_slist* aliases)
{
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // With 0 the first redirect already ends the transfer as Refused.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HTTP200ALIASES, aliases);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, request.failOnHttpError ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Here 0 means libcurl's built-in connect timeout, not an unlimited wait as it does for the
    // total timeout.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
}

} // namespace

Outcome CurlTransfer(const Request& request, ITransferSink& sink)
{
    // Transfers may start on several threads at once; the global set-up must run once and be
    // finished before any handle is made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Easy curl(curl_easy_init());
    if (!curl)
        return Outcome{End::OutOfMemory, 0, "no memory for a transfer"};
    const List headers = ListOf(request.headers);
    const List aliases = ListOf(request.http200Aliases);
    SetRequest(curl.get(), request, headers.get(), aliases.get());
    Callbacks callbacks(sink);
    callbacks.Install(curl.get());
    const CURLcode code = curl_easy_perform(curl.get());
    long status = 0;
    // Read after failures as well: a 404 with failOnHttpError set gives Failed together with
    // status 404.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // The text is filled in on success too, so callers must judge by the End and not by an empty
    // error.
    return Outcome{EndOf(code), status, curl_easy_strerror(code)};
}

} // namespace http

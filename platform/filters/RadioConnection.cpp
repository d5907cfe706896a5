#include "platform/filters/RadioConnection.h"

#include "platform/filters/IHttpRadioSource.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t kMaxErrorBody = 4096;

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Mentions(const std::string& text, const char* word)
{
    std::string lower;
    for (char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// The event of a final reply that is not a stream.
long ReplyError(const icy::Headers& headers, const std::string& body)
{
    if (headers.tooLarge)
        return radioevent::HttpError;
    if (headers.status == 404)
        return radioevent::NotFound;
    std::string text = headers.reason + " " + body;
    bool full = Mentions(text, "full") || Mentions(text, "max") || Mentions(text, "too many") ||
                Mentions(text, "limit");
    if ((headers.status == 403 || headers.status == 400 || headers.status == 401 || headers.status == 503) && full)
        return radioevent::ServerFull;
    return radioevent::HttpError;
}

} // namespace

std::string CleanClientName(const std::string& name)
{
    std::string out;
    for (char c : name)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

struct CRadioConnection::Transfer {
    IRadioStreamSink* sink = nullptr;
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<std::size_t>* batch = nullptr;
    std::size_t appliedBatch = 0;
    std::vector<curl_socket_t> sockets; // the connection sockets open now
    icy::Headers headers;
    bool headersDone = false;
    bool streaming = false;
    bool sinkEnded = false;
    bool gotData = false;
    std::string errorBody;

    // Once the first body byte (or the end) shows the final reply.
    bool FinishHeaders()
    {
        if (headersDone)
            return true;
        headersDone = true;
        if (headers.tooLarge || headers.status < 200 || headers.status >= 300)
            return true;
        streaming = sink->OnHeaders(headers);
        sinkEnded = !streaming;
        return streaming;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        icy::AddHeaderLine(t->headers, data, size * count);
        if (t->headers.tooLarge)
            return 0; // ends the transfer
        return size * count;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        size_t length = size * count;
        if (t->stop->load())
            return 0; // a stop ends the transfer at the next read, not after a round of reads
        if (!t->FinishHeaders())
            return 0;
        if (!t->streaming) {
            t->errorBody.append(data, std::min(length, kMaxErrorBody - t->errorBody.size()));
            return t->errorBody.size() < kMaxErrorBody ? length : 0;
        }
        t->gotData = true;
        if (!t->sink->OnData(reinterpret_cast<const std::uint8_t*>(data), length)) {
            t->sinkEnded = true;
            return 0;
        }
        t->ApplyBatch();
        return length;
    }

    // libcurl names no socket during a transfer, so its sockets are
    // followed from their creation to their close.
    void ApplyBatch()
    {
        std::size_t want = batch->load();
        if (want == appliedBatch)
            return;
        appliedBatch = want;
        int lowWater = int(std::max<std::size_t>(want, 1));
        for (curl_socket_t socket : sockets)
            setsockopt(socket, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater);
    }

    static int OnSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose)
    {
        if (purpose == CURLSOCKTYPE_IPCXN)
            static_cast<Transfer*>(self)->sockets.push_back(socket);
        return CURL_SOCKOPT_OK;
    }

    static int OnSocketClosed(void* self, curl_socket_t socket)
    {
        auto& open = static_cast<Transfer*>(self)->sockets;
        open.erase(std::remove(open.begin(), open.end(), socket), open.end());
        return close(socket);
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer*>(self)->stop->load() ? 1 : 0;
    }

    long Outcome(CURLcode code)
    {
        if (stop->load() || sinkEnded)
            return 0;
        if (headers.tooLarge)
            return radioevent::HttpError;
        if (headersDone && !streaming && headers.status)
            return ReplyError(headers, errorBody);
        switch (code) {
        case CURLE_OK:
        case CURLE_PARTIAL_FILE:
            if (!headersDone && headers.status && !FinishHeaders())
                return sinkEnded ? 0 : ReplyError(headers, errorBody);
            if (headers.status && (headers.status < 200 || headers.status >= 300))
                return ReplyError(headers, errorBody);
            return radioevent::ClosedByServer;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return radioevent::HostUnreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return headers.status ? radioevent::ConnectionBroken : radioevent::ConnectTimeout;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_URL_MALFORMAT:
        case CURLE_WEIRD_SERVER_REPLY:
            return radioevent::HttpError;
        default:
            return radioevent::ConnectionBroken;
        }
    }
};

namespace {
thread_local const CRadioConnection* t_runningConnection = nullptr;
}

bool CRadioConnection::IsCurrentThread() const
{
    return t_runningConnection == this;
}

void CRadioConnection::Start(const std::string& url, const std::string& clientName, IRadioStreamSink* sink,
                             RadioConnectionTimeouts timeouts)
{
    if (IsCurrentThread())
        return; // a transfer cannot restart itself
    std::lock_guard<std::mutex> lock(m_control);
    JoinLocked();
    InitCurlOnce();
    m_shared = std::make_shared<Shared>();
    m_thread = std::thread(&CRadioConnection::Run, this, m_shared, sink, url, clientName, timeouts);
}

CRadioConnection::~CRadioConnection()
{
    if (!IsCurrentThread()) {
        Stop();
        return;
    }
    m_shared->released = true;
    m_shared->stop = true;
    m_thread.detach();
}

void CRadioConnection::Stop()
{
    // On its own thread the transfer (which only Start replaces, after a
    // join) is asked to end; elsewhere it is joined.
    if (IsCurrentThread()) {
        m_shared->stop = true;
        return;
    }
    std::lock_guard<std::mutex> lock(m_control);
    JoinLocked();
}

void CRadioConnection::JoinLocked()
{
    m_shared->stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

// Touches the connection through its shared part alone: the connection may
// be released by the sink on this thread.
void CRadioConnection::Run(const CRadioConnection* self, std::shared_ptr<Shared> shared, IRadioStreamSink* sink,
                           std::string url, std::string clientName, RadioConnectionTimeouts timeouts)
{
    t_runningConnection = self;
    Transfer transfer;
    transfer.sink = sink;
    transfer.stop = &shared->stop;
    const auto end = [&](long event) {
        if (!shared->released)
            sink->OnEnd(event);
        t_runningConnection = nullptr;
    };
    sink->OnConnecting();
    CURL* curl = curl_easy_init();
    if (!curl) {
        end(radioevent::ConnectionBroken);
        return;
    }
    transfer.batch = &shared->batch;
    curl_slist* headers = curl_slist_append(nullptr, "Icy-MetaData: 1");
    curl_slist* icyStatus = curl_slist_append(nullptr, "ICY 200 OK"); // SHOUTcast's status line
    std::string agent = CleanClientName(clientName);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HTTP200ALIASES, icyStatus);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts.idleSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &Transfer::OnSocketOpened);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::OnSocketClosed);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_slist_free_all(icyStatus);
    curl_easy_cleanup(curl);
    end(transfer.Outcome(code));
}

/*
 * Runs one radio transfer on a worker thread and turns the way it ends into a single event code
 * for the sink. Start joins any earlier thread, makes a new Shared and launches Run, which fills
 * in a request and gives a Transfer to http::Transfer to call back. Header lines gather in
 * Transfer until the first body bytes, or the end, settle which reply is final; from then on the
 * body goes to the radio sink or, for a refused reply, into a short error text. Stop and the
 * destructor act through the atomic flags in Shared, which the transfer polls.
 */
#include "platform/filters/RadioConnection.h"

#include "platform/filters/IHttpRadioSource.h"
#include "platform/http/HttpTransfer.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t kMaxErrorBody = 4096;

// The word must be given in lower case, as only the text is lowered before the search.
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
    // The reason phrase is searched along with the body: a 503 "Server Full" with an empty page
    // gives ServerFull, a 503 "Service Unavailable" with an empty page gives HttpError.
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

struct CRadioConnection::Transfer : http::ITransferSink {
    IRadioStreamSink* sink = nullptr;
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<std::size_t>* batch = nullptr;
    icy::Headers headers;
    bool headersDone = false;
    bool streaming = false;
    bool sinkEnded = false;
    std::string errorBody;

    // Once the first body byte (or the end) shows the final reply.
    bool FinishHeaders()
    {
        if (headersDone)
            return true;
        // Set before the sink is asked, so that OnHeaders runs at most once in a transfer.
        headersDone = true;
        // The sink never sees a refused reply; streaming stays false and OnBody goes on to collect
        // the error text.
        if (headers.tooLarge || headers.status < 200 || headers.status >= 300)
            return true;
        streaming = sink->OnHeaders(headers);
        sinkEnded = !streaming;
        return streaming;
    }

    bool OnHeaderLine(const char* data, std::size_t length) override
    {
        icy::AddHeaderLine(headers, data, length);
        return !headers.tooLarge;
    }

    bool OnBody(const char* data, std::size_t length) override
    {
        if (stop->load())
            return false; // a stop ends the transfer at the next read, not after a round of reads
        if (!FinishHeaders())
            return false;
        if (!streaming) {
            // The text cannot pass its bound: with 4,000 bytes held and 500 arriving, 96 are
            // taken, and the false returned next ends the transfer.
            errorBody.append(data, std::min(length, kMaxErrorBody - errorBody.size()));
            return errorBody.size() < kMaxErrorBody;
        }
        sinkEnded = !sink->OnData(reinterpret_cast<const std::uint8_t*>(data), length);
        return !sinkEnded;
    }

    bool KeepGoing() override { return !stop->load(); }
    std::size_t ReadBatch() override { return batch->load(); }

    // The order of the checks matters. A callback that returns false also ends the transfer early,
    // so the end value alone could make a stop or a full error text look like a network failure.
    long Outcome(http::End end)
    {
        if (stop->load() || sinkEnded)
            return 0;
        if (headers.tooLarge)
            return radioevent::HttpError;
        if (headersDone && !streaming && headers.status)
            return ReplyError(headers, errorBody);
        switch (end) {
        case http::End::Completed:
        case http::End::CutShort:
            // A reply without a body never reached OnBody, so its headers are judged here. An
            // empty 200 that the sink accepts ends as ClosedByServer, one it declines as 0, and an
            // empty 404 goes on to the status check below.
            if (!headersDone && headers.status && !FinishHeaders())
                return sinkEnded ? 0 : ReplyError(headers, errorBody);
            if (headers.status && (headers.status < 200 || headers.status >= 300))
                return ReplyError(headers, errorBody);
            return radioevent::ClosedByServer;
        case http::End::Unreachable:
            return radioevent::HostUnreachable;
        case http::End::TimedOut:
            return headers.status ? radioevent::ConnectionBroken : radioevent::ConnectTimeout;
        case http::End::Refused:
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
    // JoinLocked sets the stop flag of the old Shared, so it must run before m_shared is replaced;
    // the new one starts with stop false and batch 0.
    JoinLocked();
    m_shared = std::make_shared<Shared>();
    m_thread = std::thread(&CRadioConnection::Run, this, m_shared, sink, url, clientName, timeouts);
}

CRadioConnection::~CRadioConnection()
{
    if (!IsCurrentThread()) {
        Stop();
        return;
    }
    // A thread cannot join itself, and destroying a joinable std::thread terminates the program,
    // hence the detach below.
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
    // The flag goes first, or the join would last until the stream ended by itself.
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
    transfer.batch = &shared->batch;
    sink->OnConnecting();
    http::Request request;
    request.url = url;
    request.protocols = "http,https";
    request.maxRedirects = 5;
    request.headers = {"Icy-MetaData: 1"};
    request.http200Aliases = {"ICY 200 OK"}; // SHOUTcast's status line
    request.userAgent = CleanClientName(clientName);
    request.connectTimeoutMs = timeouts.connectMs;
    request.stallSeconds = timeouts.idleSeconds;
    const long event = transfer.Outcome(http::Transfer(request, transfer).end);
    if (!shared->released)
        sink->OnEnd(event);
    t_runningConnection = nullptr;
}

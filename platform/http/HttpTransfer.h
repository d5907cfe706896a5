// One HTTP (or FTP) transfer on libcurl, on the calling thread. libcurl and
// the many libraries it pulls in (TLS, SSH, LDAP, Kerberos...) live in the
// module kCurlModule (CurlTransfer.h), loaded at the first transfer, so a
// process that never goes online maps none of them. The request's URL and
// every redirect keep to its protocols; proxies come from the usual
// environment variables; certificates are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace http {

struct Request {
    std::string url;
    std::string protocols; // for the URL and every redirect: "http,https"
    long maxRedirects = 0;
    std::vector<std::string> headers;        // "Name: value"
    std::vector<std::string> http200Aliases; // status lines read as "HTTP/1.0 200 OK"
    std::string userAgent;
    bool failOnHttpError = false; // a status of 400 and above fails the transfer
    long connectTimeoutMs = 0;
    long totalTimeoutMs = 0;   // 0: no overall limit
    long stallSeconds = 0;     // fails when less than 1 byte/s arrives this long; 0: never
    std::uint64_t maxBytes = 0; // the body's cap; 0: none
};

// Called on the transferring thread.
class ITransferSink {
public:
    virtual ~ITransferSink() = default;
    // Each header line of each reply, as it came (CR LF included); false ends the transfer.
    virtual bool OnHeaderLine(const char*, std::size_t) { return true; }
    // Body bytes; false ends the transfer.
    virtual bool OnBody(const char* data, std::size_t length) = 0;
    // Asked at least once a second; false ends the transfer (End::Stopped).
    virtual bool KeepGoing() { return true; }
    // Asked after each body block the sink took: reads of the body then hand
    // over at least this many bytes (the sockets' low-water mark), so a
    // stream of small packets wakes the thread less often; 0: as they come.
    virtual std::size_t ReadBatch() { return 0; }
};

enum class End {
    Completed,
    CutShort,    // the body ended before the length its reply gave
    Stopped,     // by KeepGoing
    Unreachable, // the host or proxy has no address, or refuses the connection
    TimedOut,
    Refused,     // a protocol not allowed, too many redirects, a bad certificate, a bad URL or reply
    OutOfMemory, // no transfer could be set up
    Failed,      // any other failure: the sink ended it, an HTTP error, the cap, a broken connection, no module
};

struct Outcome {
    End end = End::Failed;
    long status = 0;   // the last reply's status; 0 before any
    std::string error; // what went wrong, for a log
};

Outcome Transfer(const Request& request, ITransferSink& sink);

} // namespace http

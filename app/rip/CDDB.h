// Names an audio CD from a CDDB server: the disc's table of contents
// (libcdio, on a device node or a cue/toc image), its CDDB disc id, a query
// for the matching entries and the read of one entry, over HTTP/1.0 on a
// plain socket. Every operation blocks; each wait for data is limited by
// the receive time-out, a whole reply by the reply deadline and its size by
// kMaxReply, and all of a look-up (name resolution, connections, requests
// and replies) by its deadline; a cancel ends the waits at once. No
// operation shows a message.
#pragma once

#include "app/rip/CDDBEntry.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// One disc position in MSF form (75 frames a second), absolute as a drive
// reports it: the first track usually starts at 0:02:00.
struct CCDDBTrackPosition {
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t frames = 0;
};

// One match of a query.
struct CCDDBQueryResult {
    std::string category;
    uint32_t discId = 0;
    std::string artist;
    std::string title;
};

// Where requests go.
struct CCDDBServer {
    std::string host;
    uint16_t port = 80;
    std::string cgiPath;
};

// Socket errors of the Winsock numbering, recorded as the documented
// failures of a request.
constexpr int kCddbErrorInvalid = 10022;          // WSAEINVAL: the host was not found
constexpr int kCddbErrorProtoNoSupport = 10043;   // WSAEPROTONOSUPPORT: an unusable reply
constexpr int kCddbErrorTimedOut = 10060;         // WSAETIMEDOUT: a wait lasted too long

class CCDDB {
public:
    static constexpr std::size_t kMaxReply = 1 << 20;
    static constexpr const char* kLookupPath = "/~cddb/cddb.cgi";

    CCDDB() = default;

    // The track list with one entry per track and the lead-out; the path is
    // a device node, a ".cue"/".toc" image or a path below one (empty: the
    // default drive). False, with the list empty, when the disc has no
    // audio track or cannot be opened.
    bool ReadTableOfContents(const std::string& drive, std::vector<CCDDBTrackPosition>& tracks);
    // The disc indexes (from 0, as the entry's track titles count) of the
    // audio tracks, in disc order: a data track before them shifts them.
    static std::vector<std::size_t> AudioTrackIndexes(const std::string& drive);
    static uint32_t ComputeDiscId(const std::vector<CCDDBTrackPosition>& tracks);
    bool GetDiscId(const std::string& drive, uint32_t& discId);

    virtual std::string MakeHelloText();
    bool SendQuery(const CCDDBServer& server, uint32_t discId, const std::vector<CCDDBTrackPosition>& tracks,
                   std::vector<CCDDBQueryResult>& results);
    bool ReadEntry(const CCDDBServer& server, const std::string& category, uint32_t discId, CCDDBEntry& entry);

    // Receives a reply up to its terminator (a line holding only "."); with
    // single-line detection a reply whose code is outside 210-219 ends with
    // its first body line.
    virtual bool ReceiveReply(int socket, std::string& text, bool singleLine);

    const std::string& LastReply() const { return m_lastReply; }
    // Whether the last read got an entry that did not parse.
    bool EntryRefused() const { return m_entryRefused; }
    int LastError() const { return m_lastError; }
    int SocketError() const { return m_socketError; }
    void SetReceiveTimeout(int ms) { m_receiveTimeout = ms; }
    void SetReplyDeadline(int ms) { m_replyDeadline = ms; }
    // The end of the whole look-up: no request waits past it (none by default).
    void SetDeadline(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }
    // Every wait ends as soon as *cancel is true.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    // Whether the last request failed for lack of time.
    bool TimedOut() const { return m_timedOut; }

    // A server record for lookups from a "host" or "host:port" setting;
    // false for an empty host or a port that is not 1 to 65535.
    static bool ParseServer(const std::string& setting, CCDDBServer& server);

    // The code of a reply body: its first three characters as a number, -1
    // when they are not three digits.
    static int ReplyCode(const std::string& body);
    // The text after the HTTP header; empty without a header end.
    static std::string ReplyBody(const std::string& reply);

protected:
    virtual std::string HelloUser();
    virtual std::string HelloHost();

private:
    // Sends the request on a new connection and receives its reply body.
    bool Exchange(const CCDDBServer& server, const std::string& request, std::string& body, bool singleLine);
    bool Fail(const std::string& body);
    bool ParseQueryReply(const std::string& body, std::vector<CCDDBQueryResult>& results);

    std::string m_lastReply;
    int m_lastError = 0;
    int m_socketError = 0;
    bool m_timedOut = false;
    bool m_entryRefused = false;
    int m_receiveTimeout = 2000;
    int m_replyDeadline = 15000;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    const std::atomic<bool>* m_cancel = nullptr;
    std::string m_clientName = "MfcCDDB";
    std::string m_clientVersion = "1.27";
    int m_protocol = 5;
};

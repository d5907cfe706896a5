/*
 * Looks a disc up on a CDDB server over HTTP. SendQuery turns the track positions into a query and
 * collects the matches; the category and disc id of a match are what ReadEntry needs to fetch and
 * parse the full entry. Both go through Exchange, which opens a connection for one request, sends
 * it, reads the reply and closes it again. The socket waits all go through WaitReady, which keeps
 * to the shared deadline and cancel flag. Failures return false and leave their details in members
 * such as m_lastReply, m_socketError and m_timedOut.
 */
#include "app/rip/CDDB.h"

#include "app/rip/CDDBText.h"
#include "app/rip/HostResolver.h"
#include "platform/win/Utf8Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = 4096;
constexpr std::size_t kNameMax = 260;
// How often a wait looks at the look-up's cancel flag.
constexpr int kCancelCheckMs = 50;

// Letters and digits stay, everything else becomes "_"; "Unknown" for no name.
std::string HelloPart(const std::string& name)
{
    if (name.empty())
        return "Unknown";
    std::string part = name.substr(0, kNameMax - 1);
    // The name becomes part of a URL whose fields are separated by "+" and "&", so such characters
    // must not survive in it. Bytes above 0x7F are replaced whatever the locale's isalnum says.
    for (char& c : part)
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 0x7F)
            c = '_';
    return part;
}

std::string Hex8(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

// What every wait of one request keeps to: the look-up's deadline and
// cancel flag; set when a wait ended for lack of time.
struct CddbWaits {
    Clock::time_point deadline;
    const std::atomic<bool>* cancel = nullptr;
    bool timedOut = false;
};

// A CD has 75 frames a second, hence 4500 a minute: 2 min 10 s 5 frames gives 9000 + 750 + 5 =
// 9755.
long FramesOf(const CCDDBTrackPosition& p)
{
    return long(p.minutes) * 4500 + p.seconds * 75 + p.frames;
}

// Where the reply's terminator line (a line holding only ".") begins in the
// text, or npos.
std::size_t TerminatorAt(const std::string& text, std::size_t from)
{
    std::size_t crlf = text.find("\n.\r\n", from);
    std::size_t lf = text.find("\n.\n", from);
    // npos is the largest value, so min picks whichever ending was found, or the earlier of the
    // two. The + 1 below steps over the newline of the line before the dot.
    std::size_t at = std::min(crlf, lf);
    return at == std::string::npos ? at : at + 1;
}

bool IsMultiLineCode(int code)
{
    return code >= 210 && code <= 219;
}

// A category names a part of the database in lower-case letters and digits;
// anything else would change the read request.
bool IsCategory(const std::string& text)
{
    return !text.empty() && text.size() <= 32 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)) ||
                                                                     std::isdigit(static_cast<unsigned char>(c)); });
}

// "category discid rest": false when the line ends before the rest begins.
bool ParseMatchLine(const std::string& line, CCDDBQueryResult& result)
{
    constexpr const char* blanks = " \t";
    std::size_t categoryEnd = line.find_first_of(blanks);
    // A failed search gives npos, and searching on from npos gives npos again, so the one check of
    // restStart covers a line that ends too soon at any point.
    std::size_t idStart = line.find_first_not_of(blanks, categoryEnd);
    std::size_t idEnd = line.find_first_of(blanks, idStart);
    std::size_t restStart = line.find_first_not_of(blanks, idEnd);
    if (restStart == std::string::npos)
        return false;
    std::string category = line.substr(0, categoryEnd);
    std::string id = line.substr(idStart, idEnd - idStart);
    // At most eight hex digits keeps the id within 32 bits. The result is untouched until these
    // checks have passed.
    if (!IsCategory(category) || id.size() > 8 || id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    std::string rest = line.substr(restStart);
    result.category = category;
    result.discId = uint32_t(std::strtoul(id.c_str(), nullptr, 16));
    // Only the first slash divides: "A / B / C" gives the artist "A" and the title "B / C".
    // Without a slash the whole text is the title.
    std::size_t slash = rest.find('/');
    result.artist = slash == std::string::npos ? std::string() : cddbtext::Trim(rest.substr(0, slash));
    result.title = slash == std::string::npos ? cddbtext::Trim(rest) : cddbtext::Trim(rest.substr(slash + 1));
    return true;
}

// Lets a wait go when its own time, the look-up's deadline or a cancel
// comes first, -1 when the socket failed; 1 when the socket is ready.
int WaitReady(int fd, short events, int timeoutMs, CddbWaits& waits)
{
    const Clock::time_point end = std::min(waits.deadline, Clock::now() + std::chrono::milliseconds(timeoutMs));
    for (;;) {
        // A cancel returns 0 without setting timedOut, which lets callers tell it from a lack of
        // time.
        if (waits.cancel && *waits.cancel)
            return 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            waits.timedOut = true;
            return 0;
        }
        pollfd p{fd, events, 0};
        // Waiting in slices of at most 50 ms lets a cancel be noticed soon, even when much time is
        // left.
        const int ready = ::poll(&p, 1, int(std::min<long long>(left, kCancelCheckMs)));
        // poll also answers 1 for an error or a hang-up; the caller's next socket call then
        // reports it.
        if (ready == 1)
            return 1;
        if (ready < 0 && errno != EINTR)
            return -1;
    }
}

// A stream socket connected to the address within timeoutMs, or -1.
int ConnectTo(const addrinfo& address, int timeoutMs, CddbWaits& waits)
{
    int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    bool connected = fd >= 0 && ::connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    if (fd >= 0 && !connected && errno == EINPROGRESS) {
        int error = 0;
        socklen_t size = sizeof(error);
        // A socket becomes writable when connecting fails as well, so SO_ERROR has to tell whether
        // the connection was really made.
        connected = WaitReady(fd, POLLOUT, timeoutMs, waits) == 1 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (!connected && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// A connected stream socket to host:port, or -1; a failed look-up sets
// `unknownHost`. The host's addresses are tried in turn (an unreachable
// IPv6 address may come first).
int Connect(const CCDDBServer& server, int timeoutMs, CddbWaits& waits, bool& unknownHost)
{
    CHostResolver::Outcome outcome = CHostResolver::Outcome::Unknown;
    CHostResolver::Addresses found = CHostResolver().Resolve(server.host, server.port, waits.deadline, waits.cancel,
                                                             outcome);
    unknownHost = outcome == CHostResolver::Outcome::Unknown;
    waits.timedOut = outcome == CHostResolver::Outcome::TimedOut && !(waits.cancel && *waits.cancel);
    int fd = -1;
    // The first address that connects ends the loop. timeoutMs applies to each address anew, while
    // the deadline limits them all together.
    for (const addrinfo* address = found.get(); address && fd < 0; address = address->ai_next)
        fd = ConnectTo(*address, timeoutMs, waits);
    return fd;
}

// The whole text on the socket, each wait for room at most timeoutMs.
bool SendAll(int fd, const std::string& text, int timeoutMs, CddbWaits& waits)
{
    for (std::size_t sent = 0; sent < text.size();) {
        if (WaitReady(fd, POLLOUT, timeoutMs, waits) != 1)
            return false;
        // MSG_NOSIGNAL makes a connection closed by the server an error return instead of a
        // SIGPIPE, which would end the process. send may take only part of the text, so the loop
        // goes on from what was sent.
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

} // namespace

bool CCDDB::ParseServer(const std::string& setting, CCDDBServer& server)
{
    std::string host = cddbtext::Trim(setting);
    std::size_t colon = host.find(':');
    long port = 80;
    if (colon != std::string::npos) {
        std::string digits = host.substr(colon + 1);
        // Five digits at most keep atol from overflowing; a value such as 99999 passes here and is
        // refused by the range check below. Without a colon the port stays 80.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::atol(digits.c_str());
        host.erase(colon);
    }
    if (host.empty() || port < 1 || port > 65535)
        return false;
    server = {host, uint16_t(port), kLookupPath};
    return true;
}

int CCDDB::ReplyCode(const std::string& body)
{
    if (body.size() < 3 || !std::all_of(body.begin(), body.begin() + 3, [](char c) { return std::isdigit(
                                                                                         static_cast<unsigned char>(c)); }))
        return -1;
    return std::atoi(body.substr(0, 3).c_str());
}

std::string CCDDB::ReplyBody(const std::string& reply)
{
    std::size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

std::string CCDDB::HelloUser()
{
    // getpwuid returns null for a user without an entry, and the name then becomes "Unknown".
    const passwd* user = ::getpwuid(::geteuid());
    return HelloPart(user && user->pw_name ? user->pw_name : "");
}

std::string CCDDB::HelloHost()
{
    // The zeroed array and the length of one less keep the name terminated even if gethostname
    // cuts it short.
    char name[kNameMax] = {};
    return HelloPart(::gethostname(name, sizeof(name) - 1) == 0 ? name : "");
}

std::string CCDDB::MakeHelloText()
{
    return "hello=" + HelloUser() + "+" + HelloHost() + "+" + m_clientName + "+" + m_clientVersion +
           "&proto=" + std::to_string(m_protocol);
}

bool CCDDB::ReceiveReply(int socket, std::string& text, bool singleLine)
{
    text.clear();
    CddbWaits waits{m_deadline, m_cancel};
    // m_receiveTimeout limits each wait, this deadline the whole reply: a server that sends a few
    // bytes at a time cannot stretch it without end.
    waits.deadline = std::min(waits.deadline, Clock::now() + std::chrono::milliseconds(m_replyDeadline));
    char chunk[kChunk];
    for (;;) {
        const int ready = WaitReady(socket, POLLIN, m_receiveTimeout, waits);
        ssize_t n = ready == 1 ? ::recv(socket, chunk, sizeof(chunk), 0) : -1;
        if (waits.timedOut) {
            m_socketError = kCddbErrorTimedOut;
            m_timedOut = true;
        }
        // n is 0 when the server closes the connection. That counts as a failure here, because a
        // complete reply has already returned below. What did arrive is kept in m_lastReply.
        if (n <= 0 || text.size() + std::size_t(n) > kMaxReply) {
            m_lastReply = text;
            m_lastError = 0;
            return false;
        }
        text.append(chunk, std::size_t(n));
        std::size_t header = text.find("\r\n\r\n");
        if (header == std::string::npos)
            continue;
        std::size_t body = header + 4;
        std::size_t firstLineEnd = text.find('\n', body);
        // A one-line answer has no closing dot, so waiting for one would run into the timeout.
        // Codes 210 to 219 announce a list and do need the dot.
        if (singleLine && firstLineEnd != std::string::npos && !IsMultiLineCode(ReplyCode(text.substr(body))))
            return true;
        // The whole body is searched again after each chunk, so a terminator split between two
        // chunks is still found.
        std::size_t terminator = TerminatorAt(text, body);
        if (terminator != std::string::npos) {
            text.erase(terminator);
            return true;
        }
    }
}

bool CCDDB::Exchange(const CCDDBServer& server, const std::string& request, std::string& body, bool singleLine)
{
    m_timedOut = false;
    CddbWaits waits{m_deadline, m_cancel};
    bool unknownHost = false;
    int fd = Connect(server, m_receiveTimeout, waits, unknownHost);
    if (fd < 0) {
        m_lastError = 0;
        m_timedOut = waits.timedOut;
        m_socketError = m_timedOut ? kCddbErrorTimedOut : unknownHost ? kCddbErrorInvalid : kCddbErrorProtoNoSupport;
        return false;
    }
    std::string reply;
    bool received = SendAll(fd, request, m_receiveTimeout, waits) && ReceiveReply(fd, reply, singleLine);
    ::close(fd);
    if (!received) {
        m_lastError = 0;
        // ReceiveReply keeps its own waits and sets m_timedOut itself; waits.timedOut adds a
        // timeout while sending.
        m_timedOut = m_timedOut || waits.timedOut;
        m_socketError = kCddbErrorProtoNoSupport;
        return false;
    }
    // Protocol level 5 replies are Latin-1; a server that sends UTF-8 anyway is read as such.
    body = Utf8OrLatin1(ReplyBody(reply));
    return true;
}

// Returns false in every case, so a caller can record the failure and return in one statement.
bool CCDDB::Fail(const std::string& body)
{
    m_lastReply = body;
    m_lastError = 0;
    m_socketError = kCddbErrorProtoNoSupport;
    return false;
}

bool CCDDB::SendQuery(const CCDDBServer& server, uint32_t discId, const std::vector<CCDDBTrackPosition>& tracks,
                      std::vector<CCDDBQueryResult>& results)
{
    results.clear();
    // The last position is the lead-out, not a track, so a disc with one track needs two
    // positions.
    if (tracks.size() < 2)
        return Fail(std::string());
    std::size_t count = tracks.size() - 1;
    std::string offsets;
    for (std::size_t i = 0; i < count; ++i)
        offsets += (i ? "+" : "") + std::to_string(FramesOf(tracks[i]));
    const CCDDBTrackPosition& leadOut = tracks.back();
    // The disc's length goes out in whole seconds, without the lead-out's frames: 45 min 30 s
    // gives 2730.
    std::string request = "GET " + server.cgiPath + "?cmd=cddb+query+" + Hex8(discId) + "+" + std::to_string(count) +
                          "+" + offsets + "+" + std::to_string(leadOut.minutes * 60 + leadOut.seconds) + "&" +
                          MakeHelloText() + " HTTP/1.0\r\n\r\n";
    std::string body;
    if (!Exchange(server, request, body, true))
        return false;
    m_lastReply = body;
    int code = ReplyCode(body);
    // Code 202 means that no match was found. It is an answer, not a fault, so Fail is not called
    // and the results stay empty.
    if (code == 202)
        return false;
    if ((code != 200 || body.size() <= 5) && !IsMultiLineCode(code))
        return Fail(body);
    return ParseQueryReply(body, results);
}

bool CCDDB::ParseQueryReply(const std::string& body, std::vector<CCDDBQueryResult>& results)
{
    std::vector<std::string> lines = cddbtext::SplitLines(body);
    // With code 200 the single match stands on the status line itself, after "200 ". The empty
    // first line takes the place of a status line, so the loop can start at 1 in both cases. The
    // body must have at least four characters, which SendQuery has checked.
    if (ReplyCode(body) == 200)
        lines = {"", cddbtext::SplitLines(body.substr(4)).front()};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        CCDDBQueryResult result;
        if (ParseMatchLine(lines[i], result))
            results.push_back(std::move(result));
    }
    m_lastReply.clear();
    return !results.empty();
}

bool CCDDB::ReadEntry(const CCDDBServer& server, const std::string& category, uint32_t discId, CCDDBEntry& entry)
{
    bool ok = false;
    m_entryRefused = false;
    std::string body;
    // The category goes into the request as it is, so a bad one is refused before a connection is
    // opened.
    if (IsCategory(category) &&
        Exchange(server, "GET " + server.cgiPath + "?cmd=cddb+read+" + category + "+" + Hex8(discId) + "&" +
                             MakeHelloText() + " HTTP/1.0\r\n\r\n",
                 body, false)) {
        std::size_t secondLine = body.find('\n');
        const bool entrySent = IsMultiLineCode(ReplyCode(body)) && secondLine != std::string::npos;
        ok = entrySent && secondLine + 1 < body.size() && entry.Parse(body.substr(secondLine + 1));
        // Set only when the server did send an entry but it could not be parsed, which sets this
        // case apart from a missing entry or a failed connection.
        m_entryRefused = entrySent && !ok;
        if (ok)
            m_lastReply.clear();
        else
            Fail(body);
    } else if (!IsCategory(category)) {
        Fail(std::string());
    }
    // The entry gets the id that was asked for, whether or not the read succeeded and whatever
    // Parse made of it.
    entry.discId = discId;
    return ok;
}

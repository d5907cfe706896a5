/*
 * Turns messages into length-prefixed bytes and back, for both directions of a stream socket. Send
 * encodes a message and writes it whole. On the other side ReadFrom collects whatever bytes have
 * come, Parse cuts complete messages from them into a queue, and Next hands these out in order. A
 * malformed message marks the Reader broken for good, since the start of the next one can no
 * longer be found; messages queued before it can still be taken.
 */
#include "platform/webview/WebViewWire.h"

#include <cerrno>
#include <charconv>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ui::wire {

namespace {

// Lowest byte first, whatever the machine's order: 258 is written as 02 01 00 00.
void PutLength(std::string& out, uint32_t n)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((n >> shift) & 0xFF));
}

// Reads from the highest byte down, the reverse of PutLength. The caller makes sure four bytes
// exist at the position.
uint32_t LengthAt(const std::string& in, size_t at)
{
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(in[at + i]);
    return n;
}

// Numbers in the C form whatever the locale of either side.
std::string Number(double value)
{
    // The shortest text that reads back as the same double takes at most 24 characters, so the
    // buffer suffices.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

double NumberOf(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

const std::string& Message::Field(size_t i) const
{
    static const std::string none;
    return i < fields.size() ? fields[i] : none;
}

// The whole text must be a number that fits: "12" gives 12, while "12a", an empty or missing field
// and "4294967296" give 0.
uint32_t Message::Number(size_t i) const
{
    const std::string& text = Field(i);
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string Flag(bool on)
{
    return on ? "1" : "0";
}

// Layout: body length, then the body with kind (1 byte), id (4), field count (4) and each field
// behind its own length. One field "1" makes a body of 1 + 4 + 4 + 4 + 1 = 14 bytes, 18 with the
// prefix.
std::string Encode(const Message& message)
{
    std::string body;
    body.push_back(static_cast<char>(message.kind));
    PutLength(body, message.id);
    PutLength(body, static_cast<uint32_t>(message.fields.size()));
    for (const std::string& field : message.fields) {
        PutLength(body, static_cast<uint32_t>(field.size()));
        body += field;
    }
    std::string out;
    PutLength(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

Sent Send(int fd, const Message& message)
{
    const std::string bytes = Encode(message);
    // The limit covers the body without its 4-byte prefix, as Parse checks it. Refusing here,
    // before a byte is sent, keeps the stream usable.
    if (bytes.size() - 4 > kMaxMessage)
        return Sent::TooLarge;
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part, so the loop goes on from done. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE that would end the program.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Sent::PeerGone;
        done += static_cast<size_t>(n);
    }
    return Sent::Whole;
}

bool Reader::ReadFrom(int fd, int timeoutMs)
{
    pollfd wait{fd, POLLIN, 0};
    int ready = ::poll(&wait, 1, timeoutMs);
    if (ready < 0)
        return errno == EINTR && !m_broken;
    // A timeout is no failure: false means the connection ended, failed or broke the format.
    if (ready == 0)
        return !m_broken;
    char buffer[65536];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0)
        return (errno == EAGAIN || errno == EINTR) && !m_broken;
    // Zero bytes after a successful poll is the end of the stream.
    if (n == 0)
        return false;
    m_bytes.append(buffer, static_cast<size_t>(n));
    while (Parse()) {
    }
    return !m_broken;
}

bool Reader::Parse()
{
    if (m_broken || m_bytes.size() < 4)
        return false;
    const uint32_t size = LengthAt(m_bytes, 0);
    // 9 is the smallest body: kind, id and a count of zero fields.
    if (size > kMaxMessage || size < 9) {
        m_broken = true;
        return false;
    }
    // The rest has not come yet; the bytes stay for the next ReadFrom.
    if (m_bytes.size() < 4 + size)
        return false;
    const std::string body = m_bytes.substr(4, size);
    m_bytes.erase(0, 4 + size);
    Message message;
    message.kind = static_cast<Kind>(body[0]);
    message.id = LengthAt(body, 1);
    const uint32_t count = LengthAt(body, 5);
    size_t at = 9;
    for (uint32_t i = 0; i < count; ++i) {
        // The first test keeps the subtraction in the second from wrapping below zero. A field
        // count too high for the body ends here as well.
        if (at + 4 > body.size() || LengthAt(body, at) > body.size() - at - 4) {
            m_broken = true;
            return false;
        }
        const uint32_t length = LengthAt(body, at);
        message.fields.push_back(body.substr(at + 4, length));
        at += 4 + length;
    }
    m_messages.push_back(std::move(message));
    return true;
}

bool Reader::Next(Message& message)
{
    if (m_messages.empty())
        return false;
    message = std::move(m_messages.front());
    m_messages.pop_front();
    return true;
}

void AppendSetup(std::vector<std::string>& fields, const PrintPageSetup& setup)
{
    // SetupOf reads these eight fields by position, so a change of order must be made in both.
    fields.insert(fields.end(), {Flag(setup.landscape), setup.paper, Number(setup.marginTop), Number(setup.marginBottom),
                                 Number(setup.marginLeft), Number(setup.marginRight), setup.printer, setup.outputFile});
}

// Fields missing from the message read as empty, zero or false, not as the defaults of
// PrintPageSetup.
PrintPageSetup SetupOf(const Message& message, size_t first)
{
    auto number = [&](size_t i) { return NumberOf(message.Field(first + i)); };
    PrintPageSetup setup;
    setup.landscape = message.Flag(first);
    setup.paper = message.Field(first + 1);
    setup.marginTop = number(2);
    setup.marginBottom = number(3);
    setup.marginLeft = number(4);
    setup.marginRight = number(5);
    setup.printer = message.Field(first + 6);
    setup.outputFile = message.Field(first + 7);
    return setup;
}

} // namespace ui::wire

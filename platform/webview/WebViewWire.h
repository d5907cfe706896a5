// The messages between the program and its browser process
// (melodara-webview) over the socket pair the program makes for it. Each
// message is its length (4 bytes, little end first), a kind, an id and a
// list of fields, each field its own length and bytes, so a URL, a page or
// a script of any content passes whole. No toolkit here: both sides use it.
#pragma once

#include "platform/webview/WebView.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace ui::wire {

// Larger than any page or script the program sends: a message beyond it is
// not sent, and a stream that announces one is taken as broken rather
// than read without end.
constexpr uint32_t kMaxMessage = 64u << 20;

enum class Kind : uint8_t {
    // Program to browser.
    LoadUrl = 1,   // url, from the server ("1": not from the cache)
    SetPage,       // html
    RunScript,     // script; answered by ScriptDone
    Print,         // prompt ("1"/"0"), setup; answered by PrintDone
    PageSetup,     // setup; answered by PrintDone
    Answer,        // the answer to a question of the browser: value
    // Browser to program.
    Ready = 64,    // the browser shows its first (blank) page
    State,         // url, complete ("1"/"0"), the id of the last load ordered
    Navigating,    // url; a question: "1" cancels
    KeyDown,       // virtual key, ctrl, alt; a question: "1" swallows it
    NewWindow,     // url
    LoadFailed,    // url, why; a question: HTML to show, or empty
    ScriptDone,    // ok, result
    PrintDone,     // ok, setup
};

struct Message {
    Kind kind = Kind::Answer;
    uint32_t id = 0;
    std::vector<std::string> fields;

    const std::string& Field(size_t i) const;
    bool Flag(size_t i) const { return Field(i) == "1"; }
    // The field as a number in the C form; 0 when it is none or too large.
    uint32_t Number(size_t i) const;
};

std::string Flag(bool on);

// The message as it goes on the socket.
std::string Encode(const Message& message);
enum class Sent { Whole, TooLarge, PeerGone };
// Writes the whole message (a blocking socket), or nothing of one over
// kMaxMessage, which leaves the stream as it was.
Sent Send(int fd, const Message& message);

// Collects what the socket gives and hands out whole messages.
class Reader {
public:
    // Reads what waits on fd (at most timeoutMs for the first byte; 0 does
    // not wait). False when the peer closed its end or the stream is broken.
    bool ReadFrom(int fd, int timeoutMs);
    // The next whole message, when one has come.
    bool Next(Message& message);

private:
    bool Parse();

    std::string m_bytes;
    std::deque<Message> m_messages;
    bool m_broken = false;
};

// A page setup as message fields (from index first on) and back.
void AppendSetup(std::vector<std::string>& fields, const PrintPageSetup& setup);
PrintPageSetup SetupOf(const Message& message, size_t first);

} // namespace ui::wire

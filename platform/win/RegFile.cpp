/*
 * Turns a registry tree into REGEDIT4 text and reads such text back. Writing walks the tree
 * recursively, with one path string that grows and shrinks along the way, and picks for each value
 * the quoted, dword or hex form. Reading goes line by line: a key line selects the current key and
 * the value lines after it are stored there. A fault in one line is recorded and reading goes on,
 * so the rest of the tree is still recovered. Writer and reader depend on each other's escapes and
 * continuation rules and must be changed together.
 */
#include "platform/win/RegFile.h"

#include <cstdio>

namespace {

constexpr const char* kHeader = "REGEDIT4";
constexpr size_t kLineWidth = 76;

// ---- writing ----

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        // These are the only two escapes ReadQuoted accepts.
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

bool IsPlainString(const RegValue& value)
{
    if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0)
        return false;
    // The last byte, the terminator, is left out of the check. A zero before it fails as a control
    // character, and so does a line break, which would split the value's line. Bytes from 0x80 up
    // pass, so UTF-8 text stays readable.
    for (size_t i = 0; i + 1 < value.data.size(); ++i)
        if (value.data[i] < 0x20 || value.data[i] == 0x7F)
            return false;
    return true;
}

void AppendHex(std::string& out, const RegValue& value)
{
    // The longest prefix, "hex(ffffffff):", takes 14 characters and the terminator, so 16 are
    // enough.
    char buf[16];
    if (value.type == REG_BINARY)
        out += "hex:";
    else {
        std::snprintf(buf, sizeof(buf), "hex(%x):", static_cast<unsigned>(value.type));
        out += buf;
    }
    // Measured from the start of the line, so the value's name counts towards the width of the
    // first line.
    size_t lineStart = out.rfind('\n') + 1;
    for (size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(buf, sizeof(buf), "%02x", value.data[i]);
        out += buf;
        // No comma or backslash may follow the last byte; a backslash would pull the next line
        // into this value.
        if (i + 1 == value.data.size())
            break;
        out += ',';
        // Checked after each comma. A continued line has two blanks and three characters per byte,
        // so it breaks after 25 bytes, at 2 + 75 = 77 characters.
        if (out.size() - lineStart > kLineWidth) {
            out += "\\\n  ";
            lineStart = out.size() - 2;
        }
    }
}

void AppendValue(std::string& out, const RegValue& value)
{
    if (value.name.empty())
        out += '@';
    else
        AppendQuoted(out, value.name);
    out += '=';
    // The order matters only for what is left over: a string with control characters or a
    // REG_DWORD that is not four bytes long ends up in the hex form, which keeps type and bytes as
    // they are.
    if (IsPlainString(value)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof(buf), "dword:%08x", static_cast<unsigned>(BytesToDword(value.data)));
        out += buf;
    } else {
        AppendHex(out, value);
    }
    out += '\n';
}

// A key without values is written only when it has no sub-keys: the path
// of any key below makes it again on reading. So each key's path appears
// once, and a deep chain of keys costs its own length, not its square.
// path is the key's own; it is extended and cut back for the sub-keys.
void AppendKey(std::string& out, const RegistryKey& key, std::string& path, bool isRoot)
{
    // A root without values gets no line of its own, even when the tree is empty.
    if (!key.Values().empty() || (!isRoot && !key.HasSubKeys())) {
        out += '[';
        out += path;
        out += "]\n";
        for (const RegValue& value : key.Values())
            AppendValue(out, value);
        out += '\n';
    }
    for (const RegistryKey* sub : key.SubKeys()) {
        // The length is noted before the name is added, so that the next sub-key starts from this
        // key's path again.
        const size_t length = path.size();
        path += '\\';
        path += sub->Name();
        AppendKey(out, *sub, path, false);
        path.resize(length);
    }
}

// ---- reading ----

void TrimRight(std::string& s)
{
    // Removing the carriage return lets files with CRLF line ends read like those with LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
}

size_t SkipBlanks(const std::string& s, size_t pos)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
    return pos;
}

bool StartsWithNoCase(const std::string& s, size_t pos, std::string_view prefix)
{
    // pos must not lie past the end of s, or the unsigned subtraction would wrap around.
    return s.size() - pos >= prefix.size() && RegNameEquals(std::string_view(s).substr(pos, prefix.size()), prefix);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads hex digits at pos (at most maxDigits, at least one).
bool ReadHexNumber(const std::string& s, size_t& pos, size_t maxDigits, DWORD& value)
{
    size_t start = pos;
    value = 0;
    // Eight digits just fill a DWORD, so callers pass at most that. Further digits stay unread at
    // pos, where the caller's check of what follows refuses them.
    while (pos < s.size() && pos - start < maxDigits && HexDigit(s[pos]) >= 0)
        value = (value << 4) | static_cast<DWORD>(HexDigit(s[pos++]));
    return pos > start;
}

// Reads one text, once. It holds references to the text, the root name and the tree, so all three
// must outlive it. Run drives it; the other methods report faults through Fail, or return false
// and leave the message to their caller.
class Parser {
public:
    Parser(const std::string& text, const std::string& rootName, RegistryKey& root)
        : m_text(text), m_rootName(rootName), m_root(root)
    {
        // Skips a UTF-8 byte order mark, which would otherwise spoil the header comparison.
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            m_pos = 3;
    }

    RegParseError Run()
    {
        std::string line;
        bool headerSeen = false;
        while (NextLine(line)) {
            size_t start = SkipBlanks(line, 0);
            // Blank lines and comments are skipped even before the header.
            if (start == line.size() || line[start] == ';')
                continue;
            if (!headerSeen) {
                // A wrong header ends the reading at once, before anything is put into the tree.
                if (line.substr(start) != kHeader)
                    return Fail("the file does not begin with " + std::string(kHeader));
                headerSeen = true;
                continue;
            }
            // A line without its line break may have been cut short and still look valid:
            // "dword:0000000a" cut to "dword:0000" would read as 0. So it is not used.
            if (!m_lineEnded) {
                Fail("the file ends in the middle of a line");
                break;
            }
            if (line[start] == '[')
                ReadSection(line.substr(start));
            else
                ReadValueLine(line, start);
        }
        if (!headerSeen && m_error.line == 0)
            Fail("the file does not begin with " + std::string(kHeader));
        return m_error;
    }

private:
    bool NextLine(std::string& line)
    {
        if (m_pos >= m_text.size())
            return false;
        size_t lf = m_text.find('\n', m_pos);
        m_lineEnded = lf != std::string::npos;
        size_t end = m_lineEnded ? lf : m_text.size();
        line.assign(m_text, m_pos, end - m_pos);
        TrimRight(line);
        m_pos = m_lineEnded ? lf + 1 : m_text.size();
        ++m_lineNo;
        return true;
    }

    RegParseError Fail(const std::string& message)
    {
        // Only the first fault is kept; later ones are often just its consequences.
        if (m_error.line == 0) {
            m_error.line = m_lineNo;
            m_error.message = message;
        }
        return m_error;
    }

    void ReadSection(const std::string& line)
    {
        // Cleared first, so that values below a faulty key line are not stored in the key before
        // it.
        m_key = nullptr;
        if (line.back() != ']') {
            Fail("a key line does not end with ]");
            return;
        }
        std::string path = line.substr(1, line.size() - 2);
        std::vector<std::string> names;
        // The name must be followed by a backslash or the end, so a longer name that merely begins
        // with the root's is refused.
        bool rootMatches = StartsWithNoCase(path, 0, m_rootName) &&
                           (path.size() == m_rootName.size() || path[m_rootName.size()] == '\\');
        bool below = path.size() > m_rootName.size();
        // Adding below steps over the backslash after the root name. The root alone is accepted,
        // but a root followed by a backslash and no name is not. The match is tested first,
        // because substr could throw on a path shorter than the root name.
        if (!rootMatches || !SplitRegPath(std::string_view(path).substr(m_rootName.size() + below), names) ||
            (below && names.empty())) {
            Fail("the key \"" + path + "\" is not a key of " + m_rootName);
            return;
        }
        if (names.size() > kMaxRegKeyDepth) {
            Fail("a key lies deeper than " + std::to_string(kMaxRegKeyDepth) + " levels");
            return;
        }
        RegistryKey* key = &m_root;
        // Every key on the way is added too, which brings back the parents AppendKey leaves out.
        for (const std::string& name : names)
            key = &key->AddSubKey(name);
        m_key = key;
    }

    // Joins lines continued with a trailing backslash.
    bool JoinContinuations(std::string& line)
    {
        std::string next;
        // A complete quoted value ends in a quote, so a backslash at the end of the line can only
        // mean a continuation. The next line must exist and be complete, or the value counts as
        // cut off.
        while (!line.empty() && line.back() == '\\') {
            line.pop_back();
            if (!NextLine(next) || !m_lineEnded)
                return false;
            line += next.substr(SkipBlanks(next, 0));
        }
        return true;
    }

    bool ReadQuoted(const std::string& s, size_t& pos, std::string& out)
    {
        out.clear();
        // Starts on the opening quote and leaves pos just behind the closing one. Any escape other
        // than a backslash or quote fails, as does a text without a closing quote.
        for (++pos; pos < s.size(); ++pos) {
            char c = s[pos];
            if (c == '"') {
                ++pos;
                return true;
            }
            if (c == '\\') {
                if (++pos >= s.size() || (s[pos] != '\\' && s[pos] != '"'))
                    return false;
                c = s[pos];
            }
            out += c;
        }
        return false;
    }

    bool ReadHexBytes(const std::string& s, size_t pos, std::vector<BYTE>& out)
    {
        // An empty list is valid and gives a value without bytes, which is how AppendHex writes
        // one.
        pos = SkipBlanks(s, pos);
        while (pos < s.size()) {
            DWORD byte = 0;
            if (!ReadHexNumber(s, pos, 2, byte))
                return false;
            out.push_back(static_cast<BYTE>(byte));
            pos = SkipBlanks(s, pos);
            if (pos == s.size())
                break;
            if (s[pos] != ',')
                return false;
            pos = SkipBlanks(s, pos + 1);
        }
        return true;
    }

    bool ReadData(const std::string& s, size_t pos, RegValue& value)
    {
        if (s[pos] == '"') {
            std::string text;
            if (!ReadQuoted(s, pos, text) || SkipBlanks(s, pos) != s.size())
                return false;
            value.type = REG_SZ;
            value.data.assign(text.begin(), text.end());
            // Restores the terminator that AppendValue left out of the quoted text.
            value.data.push_back(0);
            return true;
        }
        if (StartsWithNoCase(s, pos, "dword:")) {
            pos += 6;
            DWORD v = 0;
            if (!ReadHexNumber(s, pos, 8, v) || SkipBlanks(s, pos) != s.size())
                return false;
            value.type = REG_DWORD;
            value.data = DwordToBytes(v);
            return true;
        }
        if (!StartsWithNoCase(s, pos, "hex"))
            return false;
        pos += 3;
        // Plain "hex:" means binary; a number in brackets replaces the type, so "hex(2):" gives
        // type 2.
        value.type = REG_BINARY;
        if (pos < s.size() && s[pos] == '(') {
            ++pos;
            if (!ReadHexNumber(s, pos, 8, value.type) || pos >= s.size() || s[pos] != ')')
                return false;
            ++pos;
        }
        if (pos >= s.size() || s[pos] != ':')
            return false;
        return ReadHexBytes(s, pos + 1, value.data);
    }

    void ReadValueLine(std::string line, size_t pos)
    {
        // Continuations are joined before anything is checked, so a faulty value is consumed whole
        // and its remaining lines are not taken for values of their own.
        if (!JoinContinuations(line)) {
            Fail("a value continues past the end of the file");
            return;
        }
        RegValue value;
        // The default value has an empty name, which AppendValue writes as @.
        if (line[pos] == '@') {
            ++pos;
        } else if (line[pos] != '"' || !ReadQuoted(line, pos, value.name)) {
            Fail("a line is neither a key nor a value");
            return;
        }
        pos = SkipBlanks(line, pos);
        if (pos >= line.size() || line[pos] != '=') {
            Fail("a value has no =");
            return;
        }
        pos = SkipBlanks(line, pos + 1);
        if (pos >= line.size() || !ReadData(line, pos, value)) {
            Fail("the data of \"" + value.name + "\" cannot be read");
            return;
        }
        // Also null after a refused key line; that fault is already recorded, so this one changes
        // nothing.
        if (!m_key) {
            Fail("a value stands outside a key");
            return;
        }
        m_key->SetValue(std::move(value));
    }

    const std::string& m_text;
    const std::string& m_rootName;
    RegistryKey& m_root;
    RegistryKey* m_key = nullptr;
    size_t m_pos = 0;
    int m_lineNo = 0;
    // Whether the line read last had its line break; false only for an unfinished end of the text.
    bool m_lineEnded = true;
    RegParseError m_error;
};

} // namespace

std::string FormatRegFile(const RegistryKey& root, const std::string& rootName)
{
    std::string out = std::string(kHeader) + "\n\n";
    std::string path = rootName;
    // The path is passed as a local copy, since AppendKey changes it while it descends.
    AppendKey(out, root, path, true);
    return out;
}

RegParseError ParseRegFile(const std::string& text, const std::string& rootName, RegistryKey& root)
{
    return Parser(text, rootName, root).Run();
}

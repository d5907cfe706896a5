/*
 * Keeps one process-wide map from id to text behind a mutex, filled by RegisterStringTable and
 * read by the lookups. FormatInsert is independent of it and fills markers in a pattern.
 */
#include "platform/win/StringTable.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<UINT, std::string> texts;
};

Table& table()
{
    // Built on first use, so a registration during static initialisation finds it ready.
    static Table t;
    return t;
}

} // namespace

void RegisterStringTable(std::initializer_list<StringResource> entries)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const StringResource& e : entries)
        t.texts[e.id] = e.text ? e.text : "";
}

bool FindStringResource(UINT id, std::string& text)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.texts.find(id);
    if (it == t.texts.end())
        return false;
    // Copied under the lock, as a later registration may replace the stored text.
    text = it->second;
    return true;
}

std::string LoadStringResource(UINT id)
{
    std::string text;
    FindStringResource(id, text);
    return text;
}

std::string FormatInsert(std::string_view pattern, std::initializer_list<std::string_view> args)
{
    std::vector<std::string_view> list(args);
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        char n = pattern[i + 1];
        if (n == '%') {
            out += '%';
            ++i;
        } else if (n >= '1' && n <= '9' && static_cast<size_t>(n - '1') < list.size()) {
            // Inserted text is not scanned again, and one digit is read: "%12" is argument 1
            // followed by "2".
            out += list[static_cast<size_t>(n - '1')];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

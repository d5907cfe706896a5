#include "app/radio/StationOrder.h"

#include "app/radio/StationRecord.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int Sign(long long v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// The digit run at i (leading zeros skipped) as [from, to); i moves past it.
void DigitRun(const std::string& s, std::size_t& i, std::size_t& from, std::size_t& to)
{
    while (i < s.size() && s[i] == '0')
        ++i;
    from = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    to = i;
}

// Two digit runs by value: the longer run (without leading zeros) is larger,
// runs of one length compare digit by digit.
int CompareRuns(const std::string& a, std::size_t af, std::size_t at, const std::string& b, std::size_t bf,
                std::size_t bt)
{
    if (at - af != bt - bf)
        return Sign(static_cast<long long>(at - af) - static_cast<long long>(bt - bf));
    for (; af < at; ++af, ++bf)
        if (a[af] != b[bf])
            return Sign(a[af] - b[bf]);
    return 0;
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    return Sign(::strcasecmp(a.c_str(), b.c_str()));
}

} // namespace

int CompareStationUrls(const std::string& a, const std::string& b)
{
    // Both texts are read as sequences of tokens (a number or one character
    // folded to lower case); a number sorts before any character.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = IsDigit(a[i]), db = IsDigit(b[j]);
        if (da != db)
            return da ? -1 : 1;
        if (da) {
            std::size_t af = 0, at = 0, bf = 0, bt = 0;
            DigitRun(a, i, af, at);
            DigitRun(b, j, bf, bt);
            if (int c = CompareRuns(a, af, at, b, bf, bt))
                return c;
            continue;
        }
        const int ca = std::tolower(static_cast<unsigned char>(a[i++]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j++]));
        if (ca != cb)
            return Sign(ca - cb);
    }
    return Sign(static_cast<long long>(a.size() - i) - static_cast<long long>(b.size() - j));
}

int CompareStations(const StationRecord& a, const StationRecord& b, int column)
{
    switch (column) {
    case 0:
        return CompareNoCase(a.statusText, b.statusText);
    case 1:
        return CompareNoCase(a.title, b.title);
    case 2:
        return CompareStationUrls(a.url, b.url);
    case 3:
        return CompareNoCase(a.genre, b.genre);
    case 4:
        return Sign(std::atoll(a.bitrate.c_str()) - std::atoll(b.bitrate.c_str()));
    case 5:
        return CompareNoCase(a.type, b.type);
    default:
        return 0;
    }
}

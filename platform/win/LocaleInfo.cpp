/*
 * Answers Windows-style locale queries and formats dates, times and numbers from libc's locale
 * data. GetDateFormat and GetTimeFormat both run FormatPicture, which cuts the picture into
 * literals and runs of one letter and hands each run to Field. GetLocaleInfo goes the other way:
 * it takes libc's strftime format and turns it into such a picture. Each query reads the
 * environment again and opens its own locale object, so the process-wide locale is neither
 * consulted nor changed.
 */
#include "platform/win/LocaleInfo.h"

#include <cctype>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace {

// The locale name libc would use for a category (LC_ALL, then the
// category's own variable, then LANG).
std::string LocaleName(LCID locale, const char* category)
{
    // Only the invariant locale is told apart; any other LCID means the locale of the environment.
    if (locale == LOCALE_INVARIANT)
        return "C";
    for (const char* var : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(var);
        // A variable set to empty text counts as unset and the next one is tried.
        if (value && *value)
            return value;
    }
    return "C";
}

bool IsPlainC(const std::string& name)
{
    // rfind from position 0 tests the start only, so "C.UTF-8" is plain as well.
    return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// A libc locale object for the name; falls back to "C" when unknown.
class LocaleHandle {
public:
    explicit LocaleHandle(const std::string& name)
    {
        m_loc = ::newlocale(LC_ALL_MASK, name.c_str(), nullptr);
        if (!m_loc)
            m_loc = ::newlocale(LC_ALL_MASK, "C", nullptr);
    }
    ~LocaleHandle()
    {
        if (m_loc)
            ::freelocale(m_loc);
    }
    // A copy would free the same locale object twice.
    LocaleHandle(const LocaleHandle&) = delete;
    LocaleHandle& operator=(const LocaleHandle&) = delete;
    // Returned as a string of its own, because libc may overwrite its buffer on a later call and
    // the text must outlive the handle.
    std::string Info(nl_item item) const { return m_loc ? ::nl_langinfo_l(item, m_loc) : ""; }

private:
    locale_t m_loc = nullptr;
};

std::string TimeSeparator(const std::string& picture)
{
    // In "HH:mm:ss" the hour starts at 0, the separator at 2 and the minutes at 3, which gives
    // ":". A picture without an hour, or with nothing after it, falls back to ":".
    size_t h = picture.find_first_of("hH");
    if (h == std::string::npos)
        return ":";
    size_t sep = picture.find_first_not_of("hH", h);
    size_t next = sep == std::string::npos ? sep : picture.find_first_of("ms", sep);
    return next == std::string::npos ? ":" : picture.substr(sep, next - sep);
}

std::string TwoDigits(int v)
{
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// Expands one run of a picture letter; false when the letter is no field.
bool Field(const LocaleHandle& loc, const SYSTEMTIME& st, char c, size_t n, bool date, std::string& out)
{
    if (date && c == 'd') {
        // One letter is the bare number, two pad it to two digits, three give the short name and
        // more the full name. The name lookup counts on consecutive langinfo items starting at
        // Sunday, as wDayOfWeek does; % 7 keeps it inside them.
        if (n <= 2)
            out += n == 1 ? std::to_string(st.wDay) : TwoDigits(st.wDay);
        else
            out += loc.Info(static_cast<nl_item>((n == 3 ? ABDAY_1 : DAY_1) + st.wDayOfWeek % 7));
    } else if (date && c == 'M') {
        // wMonth starts at 1 and the name items at offset 0: January gives (1 + 11) % 12 = 0,
        // December 23 % 12 = 11.
        if (n <= 2)
            out += n == 1 ? std::to_string(st.wMonth) : TwoDigits(st.wMonth);
        else
            out += loc.Info(static_cast<nl_item>((n == 3 ? ABMON_1 : MON_1) + (st.wMonth + 11) % 12));
    } else if (date && c == 'y') {
        // The year 2005 becomes 5 for y, 05 for yy and 2005 for three or more letters.
        out += n >= 3 ? std::to_string(st.wYear) : (n == 2 ? TwoDigits(st.wYear % 100) : std::to_string(st.wYear % 100));
    } else if (date && c == 'g') {
        // era: none in the Gregorian calendar of these locales
    } else if (!date && (c == 'h' || c == 'H')) {
        // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
        int hour = c == 'H' ? st.wHour : (st.wHour % 12 == 0 ? 12 : st.wHour % 12);
        out += n == 1 ? std::to_string(hour) : TwoDigits(hour);
    } else if (!date && (c == 'm' || c == 's')) {
        int v = c == 'm' ? st.wMinute : st.wSecond;
        out += n == 1 ? std::to_string(v) : TwoDigits(v);
    } else if (!date && c == 't') {
        std::string mark = loc.Info(st.wHour < 12 ? AM_STR : PM_STR);
        out += n == 1 ? mark.substr(0, 1) : mark;
    } else {
        // Nothing has been added to out here, so the caller can copy the run as plain text.
        return false;
    }
    return true;
}

bool FormatPicture(LCID locale, const SYSTEMTIME& st, const std::string& picture, bool date, std::string& out)
{
    LocaleHandle loc(LocaleName(locale, "LC_TIME"));
    out.clear();
    for (size_t i = 0; i < picture.size();) {
        char c = picture[i];
        if (c == '\'') {
            size_t end = picture.find('\'', i + 1);
            // Two quotes side by side stand for one quote character; a literal that is never
            // closed runs to the end of the picture.
            if (end == i + 1)
                out += '\'';
            else
                out += picture.substr(i + 1, (end == std::string::npos ? picture.size() : end) - i - 1);
            i = end == std::string::npos ? picture.size() : end + 1;
            continue;
        }
        // Length of the run: in "dd.MM" at 0 the first other character is at 2, so n is 2.
        size_t n = picture.find_first_not_of(c, i);
        n = (n == std::string::npos ? picture.size() : n) - i;
        // The date flag decides what is a field, so an H in a date picture is copied as it stands.
        if (!Field(loc, st, c, n, date, out))
            out.append(n, c);
        i += n;
    }
    return true;
}

} // namespace

std::string StrftimeToPicture(const std::string& format)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            // Letters are quoted so that FormatPicture does not take them for fields: "%Hh"
            // becomes "HH'h'".
            if (std::isalpha(static_cast<unsigned char>(format[i])))
                out += "'" + std::string(1, format[i]) + "'";
            else
                out += format[i];
            continue;
        }
        if (++i == format.size())
            return "";
        char c = format[i];
        // Modifiers and padding flags are skipped, and the conversion after them decides alone:
        // "%Ey" gives "yy".
        if (c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0') {
            if (++i == format.size())
                return "";
            c = format[i];
        }
        switch (c) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "MM"; break;
        case 'b': case 'h': out += "MMM"; break;
        case 'B': out += "MMMM"; break;
        case 'a': out += "ddd"; break;
        case 'A': out += "dddd"; break;
        case 'y': out += "yy"; break;
        case 'Y': out += "yyyy"; break;
        case 'D': out += "MM/dd/yy"; break;
        case 'F': out += "yyyy-MM-dd"; break;
        case 'H': out += "HH"; break;
        case 'k': out += "H"; break;
        case 'I': out += "hh"; break;
        case 'l': out += "h"; break;
        case 'M': out += "mm"; break;
        case 'S': out += "ss"; break;
        case 'p': case 'P': out += "tt"; break;
        case 'T': out += "HH:mm:ss"; break;
        case 'r': out += "hh:mm:ss tt"; break;
        case 'R': out += "HH:mm"; break;
        case '%': out += "%"; break;
        // One unknown conversion voids the whole format; a picture with a part silently left out
        // would show wrong dates.
        default: return "";
        }
    }
    return out;
}

std::string GetLocaleInfo(LCID locale, LCTYPE type)
{
    // The flag is masked off so that the comparisons below see the bare type.
    type &= ~LOCALE_NOUSEROVERRIDE;
    bool numeric = type == LOCALE_SDECIMAL || type == LOCALE_STHOUSAND;
    std::string name = LocaleName(locale, numeric ? "LC_NUMERIC" : "LC_TIME");
    LocaleHandle loc(name);
    switch (type) {
    case LOCALE_SDECIMAL: return loc.Info(RADIXCHAR);
    case LOCALE_STHOUSAND: return loc.Info(THOUSEP);
    case LOCALE_SSHORTDATE: return IsPlainC(name) ? "" : StrftimeToPicture(loc.Info(D_FMT));
    case LOCALE_STIMEFORMAT: return IsPlainC(name) ? "" : StrftimeToPicture(loc.Info(T_FMT));
    case LOCALE_STIME: {
        // Taken from the time picture: "%H.%M.%S" becomes "HH.mm.ss" and yields ".". Without a
        // picture the result is empty, not the ":" fallback.
        std::string picture = IsPlainC(name) ? "" : StrftimeToPicture(loc.Info(T_FMT));
        return picture.empty() ? "" : TimeSeparator(picture);
    }
    default: return "";
    }
}

bool GetDateFormat(LCID locale, const SYSTEMTIME& st, const std::string& picture, std::string& out)
{
    return FormatPicture(locale, st, picture, true, out);
}

bool GetTimeFormat(LCID locale, const SYSTEMTIME& st, const std::string& picture, std::string& out)
{
    return FormatPicture(locale, st, picture, false, out);
}

bool FormatNumber(const std::string& number, const std::string& decimal, const std::string& thousand,
                  std::string& out)
{
    // With "." and "," as separators, "-1234.5" splits into the sign, "1234" and "5", and comes
    // out as "-1,234.50".
    size_t pos = number[0] == '-' ? 1 : 0;
    size_t dot = number.find('.');
    std::string whole = number.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    std::string frac = dot == std::string::npos ? "" : number.substr(dot + 1);
    // At least one digit must stand before the point, so ".5" is refused while "5." passes. On
    // failure out is left as it was.
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos ||
        frac.find_first_not_of("0123456789") != std::string::npos)
        return false;
    frac = (frac + "00").substr(0, 2);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A separator goes in where a multiple of three digits is still to come: in "1234" before
        // the 2. The test on i keeps "123" from starting with one.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += thousand;
        grouped += whole[i];
    }
    out = (pos ? "-" : "") + grouped + decimal + frac;
    return true;
}

bool GetNumberFormat(LCID locale, const std::string& number, std::string& out)
{
    if (number.empty())
        return false;
    std::string decimal = GetLocaleInfo(locale, LOCALE_SDECIMAL);
    // An empty decimal separator is replaced, since the decimals would otherwise run into the
    // whole part; an empty thousands separator just leaves the digits ungrouped.
    return FormatNumber(number, decimal.empty() ? "." : decimal, GetLocaleInfo(locale, LOCALE_STHOUSAND), out);
}

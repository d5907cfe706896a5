/*
 * Turns a SYSTEMTIME into locale date and time text, keeps it in the profile and parses it back.
 * Writing joins the date text and the time text with one space. Reading runs ParseByPicture twice
 * over the text, date first, with one shared position, then checks the ranges. A failed format or
 * parse comes back as an empty string or false, which the profile functions turn into no write or
 * the caller's default.
 */
#include "vrx/VRXProfileDateTime.h"

#include "platform/win/LocaleInfo.h"
#include "platform/win/Profile.h"

#include <cctype>
#include <strings.h>

namespace {

// The C locale has no formats of its own: ISO pictures stand in.
std::string DatePicture(LCTYPE flags)
{
    std::string picture = GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE | flags);
    return picture.empty() ? "yyyy-MM-dd" : picture;
}

std::string TimePicture(LCTYPE flags)
{
    std::string picture = GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT | flags);
    return picture.empty() ? "HH:mm:ss" : picture;
}

// Takes at most maxDigits digits and leaves pos on the first character not taken; false when there
// is no digit. With "2024" and a limit of 2, number is 20 and pos stands before "24".
bool ReadNumber(const std::string& text, size_t& pos, size_t maxDigits, int& number)
{
    size_t start = pos;
    number = 0;
    while (pos < text.size() && pos - start < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos])))
        number = number * 10 + (text[pos++] - '0');
    return pos > start;
}

bool ReadField(char letter, size_t count, const std::string& text, size_t& pos, SYSTEMTIME& value, bool& pm)
{
    if (letter == 't') {
        bool isPm = ::strncasecmp(text.c_str() + pos, "p", 1) == 0;
        if (pos >= text.size() || (!isPm && ::strncasecmp(text.c_str() + pos, "a", 1) != 0))
            return false;
        pm = isPm;
        // A lone a or p is enough; the m is taken too only for a picture of tt, so "PM" moves pos
        // by 2.
        pos += (count >= 2 && pos + 1 < text.size() && (text[pos + 1] == 'm' || text[pos + 1] == 'M')) ? 2 : 1;
        return true;
    }
    int number = 0;
    // A year takes up to four digits unless the picture is yy; the other fields take one or two,
    // so d reads "07" as well as "7".
    if (!ReadNumber(text, pos, letter == 'y' && count != 2 ? 4 : 2, number))
        return false;
    switch (letter) {
    case 'd': value.wDay = static_cast<WORD>(number); break;
    case 'M': value.wMonth = static_cast<WORD>(number); break;
    case 'y': value.wYear = static_cast<WORD>(count == 2 ? 2000 + number : number); break;
    case 'h':
    case 'H': value.wHour = static_cast<WORD>(number); break;
    case 'm': value.wMinute = static_cast<WORD>(number); break;
    case 's': value.wSecond = static_cast<WORD>(number); break;
    default: return false;
    }
    return true;
}

// Fields the pictures did not name are still 0 here, so a missing month or day is refused while a
// missing hour, minute or second passes.
bool IsValid(const SYSTEMTIME& v)
{
    return v.wMonth >= 1 && v.wMonth <= 12 && v.wDay >= 1 && v.wDay <= 31 && v.wHour < 24 && v.wMinute < 60 &&
           v.wSecond < 60;
}

} // namespace

// Walks picture and text together. Fields are stored as they are read, so value may be partly
// filled and pos moved when this returns false.
bool ParseByPicture(const std::string& text, size_t& pos, const std::string& picture, SYSTEMTIME& value)
{
    bool pm = false;
    bool twelveHour = false;
    for (size_t i = 0; i < picture.size();) {
        char c = picture[i];
        if (c == '\'') {
            size_t end = picture.find('\'', i + 1);
            std::string literal = picture.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            if (text.compare(pos, literal.size(), literal) != 0)
                return false;
            pos += literal.size();
            i = end == std::string::npos ? picture.size() : end + 1;
            continue;
        }
        size_t count = 1;
        while (i + count < picture.size() && picture[i + count] == c)
            ++count;
        // Anything but a field letter must stand in the text exactly, once for each repeat.
        if (std::string("dMyhHmst").find(c) == std::string::npos) {
            for (size_t k = 0; k < count; ++k, ++pos)
                if (pos >= text.size() || text[pos] != c)
                    return false;
        } else {
            if (count > 2 && (c == 'd' || c == 'M'))
                return false; // day and month names are not parsed
            if (!ReadField(c, count, text, pos, value, pm))
                return false;
            twelveHour = twelveHour || c == 'h';
        }
        i += count;
    }
    // Done after the loop because the a/p mark may come before or after the hour. The modulo
    // handles twelve: 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
    if (twelveHour)
        value.wHour = static_cast<WORD>(value.wHour % 12 + (pm ? 12 : 0));
    return true;
}

std::string FormatLocaleDateTime(const SYSTEMTIME& value)
{
    std::string date;
    std::string time;
    if (!GetDateFormat(LOCALE_USER_DEFAULT, value, DatePicture(0), date) ||
        !GetTimeFormat(LOCALE_USER_DEFAULT, value, TimePicture(0), time))
        return {};
    return date + " " + time;
}

bool ParseLocaleDateTime(const std::string& text, SYSTEMTIME& value)
{
    SYSTEMTIME parsed{};
    size_t pos = 0;
    if (!ParseByPicture(text, pos, DatePicture(LOCALE_NOUSEROVERRIDE), parsed))
        return false;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    // Trailing text fails the parse. The caller's value is set only after all checks, so it
    // survives a failure.
    if (!ParseByPicture(text, pos, TimePicture(LOCALE_NOUSEROVERRIDE), parsed) || pos != text.size() ||
        !IsValid(parsed))
        return false;
    value = parsed;
    return true;
}

BOOL WriteProfileDateTime(const char* section, const char* entry, const SYSTEMTIME& value)
{
    std::string text = FormatLocaleDateTime(value);
    return !text.empty() && WriteProfileString(section, entry, text.c_str());
}

SYSTEMTIME GetProfileDateTime(const char* section, const char* entry, const SYSTEMTIME& defaultValue)
{
    SYSTEMTIME value = defaultValue;
    std::string text = GetProfileString(section, entry, "");
    if (text.empty() || !ParseLocaleDateTime(text, value))
        return defaultValue;
    return value;
}

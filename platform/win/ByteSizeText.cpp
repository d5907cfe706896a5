/*
 * Scales a byte count to a unit, cuts it to whole hundredths and takes the digits of the text from
 * those.
 */
#include "platform/win/ByteSizeText.h"

#include "platform/win/LocaleInfo.h"

namespace {

const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};

} // namespace

std::string StrFormatByteSize64(LONGLONG size)
{
    // A negative size is shown as "0 bytes".
    unsigned long long bytes = size < 0 ? 0 : static_cast<unsigned long long>(size);
    if (bytes < 1000)
        return std::to_string(bytes) + " bytes";
    // The unit whose value stays below 1,000, in hundredths (cut).
    std::size_t unit = 0;
    // 128 bits wide, since bytes * 100 no longer fits 64 bits above about 1.8e17 bytes.
    unsigned __int128 divisor = 1024;
    // 1,023,999 bytes stay "999 KB"; 1,024,000 would be 1,000 KB, so they move on to 0.97 MB.
    while (unit + 1 < std::size(kUnits) && bytes >= divisor * 1000) {
        divisor *= 1024;
        ++unit;
    }
    auto hundredths = static_cast<unsigned long long>(static_cast<unsigned __int128>(bytes) * 100 / divisor);
    std::string point = GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL);
    std::string whole = std::to_string(hundredths / 100);
    std::string text;
    if (hundredths < 1000)
        text = whole + point + std::to_string(hundredths / 10 % 10) + std::to_string(hundredths % 10);
    else if (hundredths < 10000)
        text = whole + point + std::to_string(hundredths / 10 % 10);
    else
        text = whole;
    return text + " " + kUnits[unit];
}

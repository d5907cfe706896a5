/*
 * Turns the texts of a disc into an output path that stays under the chosen folder, and reads a
 * few facts back out of source texts and paths. RipFillPattern cleans the texts and joins them
 * with backslashes, RipUniqueInRun can then add a number, and RipOutputPath turns the backslashes
 * into slashes, so a backslash means a folder break until that last step. The functions keep no
 * state of their own; the list of used names belongs to the caller. An empty string reports a name
 * that cannot be used.
 */
#include "app/rip/RipNaming.h"

#include "platform/win/StringTable.h"
#include "platform/win/Utf8Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace {

std::string WithoutTrailing(std::string text, char c)
{
    // The size test keeps a lone "/" whole, so the root folder does not become an empty path.
    while (text.size() > 1 && text.back() == c)
        text.pop_back();
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The characters form a set: any of them is stripped from either end, in whatever order they
// stand.
std::string Trim(const std::string& text, const char* characters)
{
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string Number(int number)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%02d", number);
    return buffer;
}

// A file name within the name limit with its extension and the room a
// "(1000)" needs; a "(n)" that makes it unique in the run stays at its end.
std::string FitFileName(const std::string& stem, const std::string& extension)
{
    // For ".mp3" the room is 255 - 4 - 6 = 245 bytes.
    const std::size_t room = kRipNameMax - extension.size() - std::strlen("(1000)");
    if (stem.size() <= room)
        return stem + extension;
    std::size_t suffix = stem.size();
    if (stem.back() == ')') {
        const std::size_t open = stem.rfind('(');
        // The first non-digit after the "(" must be the closing ")", and "()" does not count as a
        // number.
        if (open != std::string::npos && open + 2 < stem.size() &&
            stem.find_first_not_of("0123456789", open + 1) == stem.size() - 1)
            suffix = open;
    }
    const std::string number = stem.substr(suffix);
    // Only the part before the number is cut: with ".mp3", a 250-byte stem ending in "(12)" keeps
    // at most 241 bytes of text, then the 4 of the number.
    return CutUtf8(stem.substr(0, suffix), room - number.size()) + number + extension;
}

// Every folder and the file name within the file system's name limit.
std::string FitNames(const std::string& file, const std::string& extension)
{
    const std::size_t slash = file.rfind('/');
    const std::string folders = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    std::string fitted;
    // The folder part ends in "/", so the search finds the last folder too; without a folder the
    // loop does not run.
    for (std::size_t start = 0, end; (end = folders.find('/', start)) != std::string::npos; start = end + 1)
        fitted += CutUtf8(folders.substr(start, end - start), kRipNameMax) + "/";
    return fitted + FitFileName(file.substr(folders.size()), extension);
}

} // namespace

std::string RipCleanText(const std::string& text)
{
    if (text == "." || text == "..")
        return std::string();
    std::string clean = text;
    // The unsigned cast matters: as a signed char, a UTF-8 byte from 0x80 up would be negative and
    // turn into "_".
    for (char& c : clean)
        if (c == '/' || c == '\\' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7F)
            c = '_';
    return clean;
}

std::string RipFillPattern(const std::string& pattern, const std::string& title, const std::string& artist,
                           const std::string& album, int number)
{
    // Cleaned texts hold no backslash, so a title such as "A\B" cannot add a folder level.
    const std::string t = RipCleanText(title), ar = RipCleanText(artist), al = RipCleanText(album),
                      nr = Number(number);
    if (pattern == LoadStringResource(kRipPatternIds[0]))
        return ar + "\\" + al + "\\" + nr + "-" + t;
    if (pattern == LoadStringResource(kRipPatternIds[1]))
        return ar + "\\" + al + "-" + nr + "-" + t;
    if (pattern == LoadStringResource(kRipPatternIds[2]))
        return ar + "-" + al + "\\" + nr + "-" + t;
    if (pattern == LoadStringResource(kRipPatternIds[3]))
        return al + "\\" + nr + "-" + t + "-" + ar;
    return std::string();
}

std::string RipUniqueInRun(const std::string& name, std::vector<std::string>& used)
{
    auto taken = [&](const std::string& n) { return std::find(used.begin(), used.end(), n) != used.end(); };
    std::string unique = name;
    for (int n = 2; taken(unique); ++n)
        unique = name + "(" + std::to_string(n) + ")";
    if (!unique.empty())
        used.push_back(unique);
    return unique;
}

std::string RipOutputPath(const std::string& destination, const std::string& name, const std::string& extension)
{
    std::string file = Trim(name, " \t-\\");
    // Each search starts again from the front, so a run of three or more backslashes also shrinks
    // to one.
    for (std::size_t at; (at = file.find("\\\\")) != std::string::npos;)
        file.erase(at, 1);
    std::replace(file.begin(), file.end(), '\\', '/');
    const std::string folder = WithoutTrailing(destination, '/');
    const std::string path = folder + "/" + FitNames(file, extension);
    // The check works on the text of the paths alone and does not resolve symbolic links.
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path relative = normal.lexically_relative(std::filesystem::path(folder).lexically_normal());
    // An empty name is refused here because it would otherwise give a file named only by its
    // extension. A name like "..\x" gives a relative path starting with "..", and an empty
    // destination gives an empty relative path.
    if (file.empty() || relative.empty() || *relative.begin() == ".." || *relative.begin() == ".")
        return std::string();
    return path;
}

int32_t RipStreamId(const std::string& value)
{
    const std::size_t open = value.rfind('('), close = value.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return 0;
    std::string inner = Trim(value.substr(open + 1, close - open - 1), " \t");
    if (inner.size() >= 2 && inner[0] == '0' && (inner[1] == 'x' || inner[1] == 'X'))
        inner.erase(0, 2);
    // Unsigned arithmetic lets more than eight digits wrap to the low 32 bits. "(0xBD)" gives 11 *
    // 16 + 13 = 189, and ids from 0x80000000 up come back negative.
    uint32_t id = 0;
    for (char c : inner) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            break;
        id = id * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return static_cast<int32_t>(id);
}

std::string RipSegmentSourcePath(const std::string& source, bool dvd)
{
    const std::string path = WithoutTrailing(source, '/');
    // The comparison ignores case, but the path is returned in its own spelling.
    if (!dvd || (path.size() >= 8 && Lower(path.substr(path.size() - 8)) == "video_ts"))
        return path;
    return path + "/VIDEO_TS";
}

std::string RipFolderLabel(const std::string& segmentSourcePath)
{
    std::string path = WithoutTrailing(Lower(segmentSourcePath), '/');
    path = Trim(Trim(path, "video_ts"), "audio_ts");
    path = WithoutTrailing(path, '/');
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

bool RipIsOnReadOnlyMedium(const std::string& path)
{
    constexpr long kIso9660 = 0x9660, kUdf = 0x15013346;
    std::filesystem::path place = std::filesystem::path(path).lexically_normal();
    std::error_code error;
    // The output folder may not exist yet, so the walk climbs until something does. It ends at the
    // root, which is its own parent, or at an empty path for a relative one, which yields false.
    while (!place.empty() && !std::filesystem::exists(place, error) && place != place.parent_path())
        place = place.parent_path();
    struct statvfs volume{};
    struct statfs system{};
    if (place.empty() || ::statvfs(place.c_str(), &volume) != 0 || ::statfs(place.c_str(), &system) != 0)
        return false;
    return (volume.f_flag & ST_RDONLY) != 0 || long(system.f_type) == kIso9660 || long(system.f_type) == kUdf;
}

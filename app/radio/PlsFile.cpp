/*
 * Parses a PLS station file into entries and favourite names and turns them back into text.
 * Construction reads the file: Read checks the declared counts, loads the lines as UTF-8 and hands
 * them to ReadLines, which sorts keys by section and index before SetEntryValue fills the fields.
 * Later changes stay in memory until Write builds the text and replaces the file. Entries count
 * from 0 in this interface and groups from 1, while both are numbered from 1 in the file.
 */
#include "app/radio/PlsFile.h"

#include "app/radio/StationText.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/FileIo.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTextLines.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXWaitCursor.h"

#include <cctype>
#include <map>

namespace {

constexpr const char* kDefaultTitleFormat = "%1 - %2";

// Station-file keys in the order the writer puts them.
constexpr std::pair<const char*, CPlsFile::Field> kWrittenKeys[] = {
    {"File", CPlsFile::File},           {"Title", CPlsFile::Title},         {"Type", CPlsFile::Type},
    {"Genre", CPlsFile::Genre},         {"TitleFormat", CPlsFile::TitleFormat},
    {"SplitSize", CPlsFile::SplitSize}, {"SplitMode", CPlsFile::SplitMode}, {"Bitrate", CPlsFile::Bitrate},
    {"Offset", CPlsFile::Offset},       {"Overlap", CPlsFile::Overlap},     {"Favorites", CPlsFile::Favorites},
    {"Rating", CPlsFile::Rating},       {"BlackList", CPlsFile::BlackList},
};

// The other keys the reader knows, with the value an empty one stands for.
struct ReadRule {
    const char* key;
    CPlsFile::Field field;
    // Stored when the key is present without a value; a missing key leaves the entry as it was.
    const char* emptyValue;
};
constexpr ReadRule kReadRules[] = {
    {"Title", CPlsFile::Title, ""},         {"Type", CPlsFile::Type, ""},
    {"Genre", CPlsFile::Genre, ""},         {"SplitSize", CPlsFile::SplitSize, ""},
    {"Bitrate", CPlsFile::Bitrate, ""},     {"BlackList", CPlsFile::BlackList, ""},
    {"SplitMode", CPlsFile::SplitMode, "3"}, {"Overlap", CPlsFile::Overlap, "10"},
    {"Offset", CPlsFile::Offset, "0"},      {"Favorites", CPlsFile::Favorites, "0"},
    {"Rating", CPlsFile::Rating, "0"},
};

const std::string& EmptyText()
{
    // Static, so that the references handed out for a bad index stay valid.
    static const std::string empty;
    return empty;
}

// The text the reader will read back: the characters that end a value
// become blanks.
std::string WritableValue(std::string value)
{
    for (char& c : value)
        if (c == '\r' || c == '\n' || c == '\t' || c == '\v' || c == '\f')
            c = ' ';
    return value;
}

// Splits "File12" into "File" and 12; false without a digit or with an
// index that is not a positive 32-bit number.
bool SplitKey(const std::string& key, std::string& name, LONG& index)
{
    // The number begins at the first digit, and the rest of the key has to parse as one.
    // "numberofentries" has no digit and is refused here, so the count lines never become entries.
    size_t digit = 0;
    while (digit < key.size() && !std::isdigit(static_cast<unsigned char>(key[digit])))
        ++digit;
    if (digit == key.size() || !ParseInt32(key.substr(digit), index) || index < 1)
        return false;
    name = key.substr(0, digit);
    return true;
}

CPlsFile::Entry NewEntry()
{
    CPlsFile::Entry entry;
    // Gives an entry without an Overlap line the same value as one whose Overlap is empty.
    entry[CPlsFile::Overlap] = "10";
    return entry;
}

void SetEntryValue(CPlsFile::Entry& entry, const std::string& name, const std::string& raw)
{
    // File also sets the defaults of two other fields, so a TitleFormat or SplitMode line counts
    // only when it comes after it. The writer puts File first in each entry, which keeps saved
    // values from being overwritten on reading.
    if (EqualsNoCase(name, "File")) {
        entry[CPlsFile::File] = CleanStationUrl(raw);
        entry[CPlsFile::TitleFormat] = kDefaultTitleFormat;
        entry[CPlsFile::SplitMode] = "3";
        return;
    }
    const std::string value = CleanStationText(raw);
    if (EqualsNoCase(name, "TitleFormat")) {
        entry[CPlsFile::TitleFormat] = value.find('%') != std::string::npos ? value : kDefaultTitleFormat;
        return;
    }
    for (const ReadRule& rule : kReadRules)
        if (EqualsNoCase(name, rule.key)) {
            entry[rule.field] = value.empty() ? rule.emptyValue : value;
            return;
        }
}

} // namespace

CPlsFile::CPlsFile(const std::string& path) : m_path(path)
{
    CVRXWaitCursor wait;
    Read();
}

void CPlsFile::Read()
{
    if (!IsFile(m_path))
        return;
    LONGLONG playlistCount = GetIniFileInt(m_path, "playlist", "numberofentries", 0);
    LONGLONG favoriteCount = GetIniFileInt(m_path, "favorites", "numberofentries", 0);
    // One positive count is enough: a file may hold groups and no stations, or the reverse.
    if (playlistCount < 1 && favoriteCount < 1) {
        theTrace.Trace(0xFFFFFFFF, "CPlsFile(%s) playlist->numberofentries=%d, favorites->numberofentries=%d\n",
                       m_path.c_str(), static_cast<int>(playlistCount), static_cast<int>(favoriteCount));
        return;
    }
    std::vector<std::string> lines;
    if (!ReadTextLines(m_path, lines)) {
        theTrace.Trace(0xFFFFFFFF, "Error opening PLS file '%s' in CPlsFile ctor\n", m_path.c_str());
        return;
    }
    LinesAsUtf8(lines);
    ReadLines(lines, static_cast<LONG>(playlistCount), static_cast<LONG>(favoriteCount));
}

void CPlsFile::ReadLines(const std::vector<std::string>& lines, LONG playlistCount, LONG favoriteCount)
{
    // Lines before the first section header are read as playlist lines.
    enum class Group { Playlist, Favorites, Other } group = Group::Playlist;
    // Only the indexes met get an entry, so the counts allocate nothing.
    std::map<LONG, Entry> entries;
    std::map<LONG, std::string> favorites;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '[') {
            size_t close = line.find(']');
            // For "[favorites]" close is 10 and the name is the 9 characters from position 1.
            // Without a closing bracket the rest of the line is the name.
            std::string section = line.substr(1, close == std::string::npos ? close : close - 1);
            group = EqualsNoCase(section, "favorites") ? Group::Favorites
                  : EqualsNoCase(section, "playlist")  ? Group::Playlist
                                                       : Group::Other;
            continue;
        }
        size_t equals = line.find('=');
        std::string name;
        LONG index = 0;
        if (group == Group::Other || equals == std::string::npos || !SplitKey(line.substr(0, equals), name, index))
            continue;
        std::string value = line.substr(equals + 1);
        value = value.substr(0, value.find_first_of("\r\n\t\v\f"));
        if (group == Group::Favorites) {
            if (index <= favoriteCount && EqualsNoCase(name, "Favorite"))
                favorites[index] = CleanStationText(value);
        } else if (index <= playlistCount) {
            // NewEntry fills the entry only at the first key of an index; later keys of that index
            // add to it, even when other entries come between them.
            auto it = entries.try_emplace(index, NewEntry()).first;
            SetEntryValue(it->second, name, value);
        }
    }
    // The map runs in index order and gaps close up: File2 and File7 alone become entries 0 and 1.
    // Entries without an address are left out.
    for (auto& [index, entry] : entries)
        if (!entry[File].empty())
            m_entries.push_back(std::move(entry));
    for (auto& [index, favorite] : favorites)
        if (!favorite.empty())
            m_favorites.push_back(std::move(favorite));
}

const std::string& CPlsFile::GetEntryField(int i, int field) const
{
    if (i < 0 || i >= GetEntryCount() || field < 0 || field >= FieldCount)
        return EmptyText();
    return m_entries[static_cast<size_t>(i)][static_cast<size_t>(field)];
}

HRESULT CPlsFile::SetEntryField(int i, int field, const std::string& text)
{
    if (i < 0 || i >= GetEntryCount() || field < 0 || field >= FieldCount)
        return E_FAIL;
    m_entries[static_cast<size_t>(i)][static_cast<size_t>(field)] = text;
    return S_OK;
}

void CPlsFile::ResetEntries(int n)
{
    // These entries are blank throughout, without the Overlap default of NewEntry; a negative n
    // counts as 0.
    m_entries.assign(static_cast<size_t>(n < 0 ? 0 : n), Entry{});
}

const std::string& CPlsFile::GetFavoriteName(int n) const
{
    if (n < 1 || n > GetFavoriteCount())
        return EmptyText();
    return m_favorites[static_cast<size_t>(n - 1)];
}

HRESULT CPlsFile::SetFavoriteName(int n, const std::string& name)
{
    if (n < 1 || n > GetFavoriteCount())
        return E_FAIL;
    m_favorites[static_cast<size_t>(n - 1)] = name;
    return S_OK;
}

int CPlsFile::AddFavoriteName(const std::string& name)
{
    m_favorites.push_back(name);
    return GetFavoriteCount();
}

void CPlsFile::RemoveFavoriteNames(DWORD mask)
{
    std::vector<std::string> kept;
    // Positions past 31 have no bit in the mask and are kept; testing i first also avoids a shift
    // by 32 or more, which is undefined. Of three names, mask 2 removes the second, and the third
    // becomes group 2.
    for (size_t i = 0; i < m_favorites.size(); ++i)
        if (i >= 32 || !(mask & (1u << i)))
            kept.push_back(m_favorites[i]);
    m_favorites = std::move(kept);
}

std::string CPlsFile::Text() const
{
    std::string text = "[favorites]\r\nnumberofentries=" + std::to_string(m_favorites.size()) + "\r\n\r\n";
    for (size_t n = 0; n < m_favorites.size(); ++n)
        text += "Favorite" + std::to_string(n + 1) + "=" + WritableValue(m_favorites[n]) + "\r\n";
    // The count has to match the number of entries written, since the reader ignores indexes above
    // it.
    text += "\r\n[playlist]\r\nnumberofentries=" + std::to_string(m_entries.size()) + "\r\n\r\n";
    for (size_t i = 0; i < m_entries.size(); ++i) {
        for (const auto& [key, field] : kWrittenKeys)
            text += key + std::to_string(i + 1) + "=" + WritableValue(m_entries[i][field]) + "\r\n";
        text += "\r\n";
    }
    return text;
}

HRESULT CPlsFile::Write() const
{
    std::string text = Text();
    if (FileHolds(m_path, text.data(), text.size()))
        return S_OK;
    CAtomicFile file;
    // The operands run left to right, so nothing is written after a failed Open and nothing is
    // committed after a failed Write.
    if (FAILED(file.Open(m_path)) || !file.Write(text.data(), text.size()) || FAILED(file.Commit()))
        return ReportError(theTrace, ".\\StationList.cpp", 419, E_FAIL);
    return S_OK;
}

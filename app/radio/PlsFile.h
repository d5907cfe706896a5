// The station file "Station.pls" in memory: the playlist entries (thirteen
// texts each) and the favourite group names, read from and written to an
// extended PLS text file.
#pragma once

#include "platform/win/WinTypes.h"

#include <array>
#include <string>
#include <vector>

class CPlsFile {
public:
    // Field numbers of an entry.
    enum Field {
        File,
        Title,
        Type,
        Genre,
        TitleFormat,
        SplitSize,
        SplitMode,
        Bitrate,
        Offset,
        Overlap,
        Rating,
        Favorites,
        BlackList,
        FieldCount
    };
    using Entry = std::array<std::string, FieldCount>;

    // Reads the file; a missing, empty or unreadable file gives no entries.
    explicit CPlsFile(const std::string& path);

    const std::string& GetPath() const { return m_path; }
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // The text, or a shared empty text when i is out of range.
    const std::string& GetEntryField(int i, int field) const;
    HRESULT SetEntryField(int i, int field, const std::string& text);
    // Deletes all entries and makes n empty ones.
    void ResetEntries(int n);

    int GetFavoriteCount() const { return static_cast<int>(m_favorites.size()); }
    // Group n from 1; a shared empty text when n is out of range.
    const std::string& GetFavoriteName(int n) const;
    HRESULT SetFavoriteName(int n, const std::string& name);
    // Appends a group; gives its number.
    int AddFavoriteName(const std::string& name);
    // Removes every name whose position (0 for the first) has its bit set.
    void RemoveFavoriteNames(DWORD mask);

    // The file's text, CR LF line ends.
    std::string Text() const;
    // Replaces the file with Text() unless it holds that already; a failed
    // write keeps the old file.
    HRESULT Write() const;

private:
    void Read();
    void ReadLines(const std::vector<std::string>& lines, LONG playlistCount, LONG favoriteCount);

    std::string m_path;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_favorites;
};

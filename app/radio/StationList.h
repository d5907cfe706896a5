// The user's internet radio stations in display order, with their favourite
// groups, loaded from and saved to the station file.
#pragma once

#include "app/radio/PlsFile.h"
#include "app/radio/StationRecord.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A playlist names stations: none has a reason to be larger than this,
// downloaded, unpacked or read.
constexpr ULONGLONG kPlaylistMaxBytes = 8ULL << 20;

class CStationList {
public:
    // Loads the station file; the list is not modified afterwards.
    explicit CStationList(const std::string& path);
    // Saves, then deletes every station with its player.
    ~CStationList();
    CStationList(const CStationList&) = delete;
    CStationList& operator=(const CStationList&) = delete;

    // Writes the station file at once (no message is let through); clears
    // the modified flag on success.
    HRESULT Save();
    // The idle-time save: the save's result when the list is modified, else
    // 1 (nothing to save).
    HRESULT SaveIfModified();

    // With lookUp set, a station of exactly this URL is not duplicated: the
    // favourites are ORed into it and, with update set, its recording
    // attributes overwritten; the result is then null. Otherwise the new
    // station, appended. Either way it becomes the last touched one.
    StationRecord* AddStation(const StationValues& values, bool lookUp, bool update);
    // 1 when the station was in the list (it is deleted), else 0.
    int RemoveStation(StationRecord* station);
    StationRecord* GetStationAt(int position) const;
    int GetCount() const { return static_cast<int>(m_stations.size()); }
    StationRecord* FindStationByUrl(const std::string& url) const;

    // Appends a group and gives its number; E_FAIL for a 32nd group (bit
    // 31 is the search mark).
    HRESULT AddFavorite(const std::string& name, int* group = nullptr);
    int IsFavoriteInUse(DWORD mask) const;
    // Removes the groups of the mask; the groups after a removed one move
    // down, and so do the bits of their stations.
    HRESULT RemoveFavorites(DWORD mask);

    CPlsFile& GetPlsFile() { return *m_file; }
    const CPlsFile& GetPlsFile() const { return *m_file; }
    bool IsModified() const { return m_modified; }
    void SetModified();
    // The station the last add or import touched, or null.
    StationRecord* GetLastTouched() const { return m_lastTouched; }
    // The player that plays now, or null.
    StationPlayer* GetCurrentPlayer() const { return m_currentPlayer; }
    void SetCurrentPlayer(StationPlayer* player) { m_currentPlayer = player; }

private:
    std::vector<std::unique_ptr<StationRecord>> m_stations;
    bool m_modified = false;
    std::unique_ptr<CPlsFile> m_file;
    StationRecord* m_lastTouched = nullptr;
    StationPlayer* m_currentPlayer = nullptr;
};

// Imports a ".pls", ".m3u" or ".asx" file, or an http or ftp URL of one,
// into the list (new stations at the end, in the source's order); a ".pls"
// URL is tried with ".gz" first, its download ended once keepGoing (when
// given) says so; a playlist larger than 8 MB, on the disk, downloaded or
// unpacked, is not read. Gives the number of stations added; *out is the
// known station the source named last, or null; *leftOut the number of
// entries that name no address (IsStationAddress).
int ImportStationSource(CStationList& list, const std::string& source, DWORD favorites, StationRecord** out,
                        int* leftOut = nullptr, const std::function<bool()>& keepGoing = {});

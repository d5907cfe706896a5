// One station of the station list: its stored values, its live status text
// and the player that runs it.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

class CPlsFile;
class StationPlayer;

// The thirteen values a station keeps in the station file.
struct StationValues {
    std::string url;
    std::string title;
    std::string type;
    std::string bitrate;
    std::string genre;
    std::string titleFormat = "%1 - %2";
    std::string blackList;
    LONG offset = 0;
    LONG overlap = 10;
    // Bit n-1: member of favourite group n; bit 31: found by the last search.
    DWORD favorites = 0;
    LONG rating = 0;
    LONG splitSize = 0;
    // 0 none, 1 by time, 2 by size, 3 by track information.
    LONG splitMode = 3;
};

// The values of entry i; numbers that are not numbers give 0.
StationValues StationValuesFromEntry(const CPlsFile& file, int i);
// Fills entry i with the values, numbers as decimal text.
void StationValuesToEntry(const StationValues& values, CPlsFile& file, int i);

class StationRecord : public StationValues {
public:
    explicit StationRecord(const StationValues& values) : StationValues(values) {}
    // Deletes the player first.
    ~StationRecord();
    StationRecord(const StationRecord&) = delete;
    StationRecord& operator=(const StationRecord&) = delete;

    std::string statusText;
    // Owned; the player clears it when it is deleted.
    StationPlayer* player = nullptr;
};

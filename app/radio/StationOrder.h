// How the station list orders its rows by a column: status, name, genre and
// type as text without regard to case, the bitrate as a number and the URL
// by the numbers in it. Every comparison is a strict weak ordering.
#pragma once

#include <string>

class StationRecord;

// Negative, 0 or positive: URLs as runs of digits, compared by value
// whatever their length, and the characters between them compared without
// regard to case.
int CompareStationUrls(const std::string& a, const std::string& b);
// The comparison of the column (0 status, 1 name, 2 URL, 3 genre, 4 bitrate,
// 5 type); 0 for any other column.
int CompareStations(const StationRecord& a, const StationRecord& b, int column);

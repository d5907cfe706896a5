// The web addresses of the station directory: settings in "Settings"
// ("StationDirectoryURL", "StationDirectorySearchURL") with defaults.
#pragma once

#include <string>

std::string StationDirectoryHome();
std::string StationDirectorySearchPage();

/*
 * Asks the profile for an address at each call and keeps no copy; the last argument is the
 * default.
 */
#include "app/StationDirectory.h"

#include "platform/win/Profile.h"

std::string StationDirectoryHome()
{
    return GetProfileString("Settings", "StationDirectoryURL", "https://www.radio-browser.info/");
}

std::string StationDirectorySearchPage()
{
    return GetProfileString("Settings", "StationDirectorySearchURL", "https://www.radio-browser.info/search");
}

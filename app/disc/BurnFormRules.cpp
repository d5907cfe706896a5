/*
 * Decides what a compilation may hold and how it is measured, as plain functions without shared
 * state. The burn form calls them while files are added, the volume name is typed, a drive is
 * chosen and Start is pressed. Media types are bare numbers here, split alike by IsDvd and
 * GaugeScale.
 */
#include "app/disc/BurnFormRules.h"

#include "vrx/controls/VrxMediaLevelCtrl.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace BurnFormRules {

namespace {

// Covers exactly the types GaugeScale calls DVD or DVD_DL; a new type belongs in both.
bool IsDvd(int mediaType) {
    return (mediaType >= 5 && mediaType <= 9) || mediaType == 13 || mediaType == 14 || mediaType == 20 || mediaType == 21;
}

}  // namespace

bool AcceptsPath(const std::string& path, bool audio) {
    if (!audio) return true;
    size_t slash = path.rfind('/'), dot = path.rfind('.');
    // A dot in a folder name is no extension: in "/a.b/song" the dot at 2 lies before the slash at
    // 4.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = path.substr(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Whole entries of the list only: ".w" is no audio extension.
    const std::string list = kAudioExtensions;
    for (size_t at = list.find(extension); at != std::string::npos; at = list.find(extension, at + 1)) {
        size_t end = at + extension.size();
        if (end == list.size() || list[end] == '.') return true;
    }
    return false;
}

std::string FilterVolumeName(const std::string& name) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < name.size();) {
        unsigned char lead = static_cast<unsigned char>(name[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::string character = name.substr(i, length);
        i += length;
        // Skipped before the count, so forbidden characters use up none of the 16.
        if (length == 1 && std::strchr("\\/:*?\"<>|", lead)) continue;
        if (characters == 16) break;
        out += character;
        ++characters;
    }
    return out;
}

std::vector<SpeedItem> SpeedItems(const std::vector<DWORD>& speeds, int mediaType) {
    const double unit = IsDvd(mediaType) ? 1385.0 : 176.4;
    std::vector<SpeedItem> items;
    for (DWORD s : speeds) {
        if (s <= unit) continue;
        // 7056 on a CD gives 40 + 0.05; the fraction is not above 0.1, so the text is "40x".
        double x = s / unit + 0.05;
        char text[32];
        std::snprintf(text, sizeof text, x - std::floor(x) > 0.1 ? "%0.1fx" : "%0.fx", x);
        items.push_back({text, s});
    }
    return items;
}

int GaugeScale(int mediaType) {
    if ((mediaType >= 5 && mediaType <= 9) || mediaType == 13) return CVrxMediaLevelCtrl::DVD;
    if (mediaType == 14 || mediaType == 20 || mediaType == 21) return CVrxMediaLevelCtrl::DVD_DL;
    return CVrxMediaLevelCtrl::CD;
}

// A CD sector holds 2352 bytes of audio or 2048 of data. Multiplying first keeps the integer
// division from losing precision.
ULONGLONG AudioDiscBytes(ULONGLONG audioBytes) { return audioBytes * 2048 / 2352; }

UINT StartRefusal(ULONGLONG totalBytes, int gaugeScale, size_t entries, bool discJobBusy) {
    // Whole megabytes are compared, so a total equal to the threshold still passes.
    if (totalBytes >> 20 > ULONGLONG(CVrxMediaLevelCtrl::ScaleOf(gaugeScale).secondThreshold)) return 2358;
    if (entries == 0) return 30058;
    if (discJobBusy) return 2111;
    return 0;
}

}  // namespace BurnFormRules

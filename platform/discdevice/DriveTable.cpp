/*
 * Keeps the list of known drives and finds a drive by its four-part address. A scan joins the
 * drives libburn reports with those named in an environment variable, then stores the list
 * together with the variable's text. A lookup uses the stored list while that text is unchanged
 * and scans again otherwise.
 */
#include "platform/discdevice/DriveTable.h"

#include "platform/discdevice/BurnLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

using namespace burn;

namespace DriveTable {

namespace {

constexpr size_t kImageAddresses = 256;  // targets 0 to 255 of host adapter 1

// Guards both the list and the text it was made from, which must change together.
std::mutex g_mutex;
std::vector<DriveSpec> g_drives;
// The variable's text the kept list was made from; none before the first scan.
std::optional<std::string> g_scannedFrom;

std::string ImageDrivesText() {
    const char* env = std::getenv("MELODARA_IMAGE_DRIVES");
    return env ? env : "";
}

DriveSpec MakeSpec(uint8_t kind, uint8_t host, uint8_t index, std::string name) {
    DriveSpec spec;
    spec.kind = kind;
    spec.address = {host, 0, index, 0};
    spec.name = std::move(name);
    return spec;
}

// Real drives: host adapter 0, target = position in libburn's list.
void ScanRealDrives(std::vector<DriveSpec>& out) {
    if (!BurnLibrary::Init()) return;
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    if (burn_drive_scan(&infos, &count) <= 0) {
        BurnLibrary::TakeMessages();
        return;
    }
    // The target is libburn's position, so a drive without an address leaves a gap and the later
    // ones keep their numbers.
    for (unsigned int i = 0; i < count && i < 128; ++i) {
        char adr[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_get_adr(&infos[i], adr) > 0)
            out.push_back(MakeSpec(DRAVIX_DRIVE_REAL, 0, uint8_t(i), adr));
    }
    burn_drive_info_free(infos);
    BurnLibrary::TakeMessages();
}

}  // namespace

// Entries are split at semicolons, and the three prefixes are 7 characters long, hence substr(7).
// For example, "writer:/a;noscan;reader:/b" gives targets 0 and 1 on host adapter 1 and turns the
// real scan off. Entries of no known form are skipped.
ImageDriveList ParseImageDrives(const std::string& text) {
    ImageDriveList list;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        // "burner:" names a drive by its libburn address (a real drive at an
        // image drive's address).
        const bool burner = entry.rfind("burner:", 0) == 0;
        uint8_t kind = entry.rfind("reader:", 0) == 0 ? DRAVIX_DRIVE_IMAGE_READER
                     : entry.rfind("writer:", 0) == 0 ? DRAVIX_DRIVE_IMAGE_WRITER : DRAVIX_DRIVE_REAL;
        if (entry == "noscan") {
            list.scanRealDrives = false;
        } else if ((burner || kind != DRAVIX_DRIVE_REAL) && entry.size() > 7) {
            if (list.drives.size() < kImageAddresses)
                list.drives.push_back(MakeSpec(kind, 1, uint8_t(list.drives.size()), entry.substr(7)));
            else
                list.refused.push_back(entry);
        }
        if (end == text.size()) break;
    }
    return list;
}

std::vector<DriveSpec> Scan() {
    std::string text = ImageDrivesText();
    ImageDriveList images = ParseImageDrives(text);
    // The library's trace goes to standard error.
    for (const std::string& entry : images.refused)
        std::fprintf(stderr, "Dravix: MELODARA_IMAGE_DRIVES entry '%s' refused: all %zu image drive addresses are taken\n",
                     entry.c_str(), kImageAddresses);
    std::vector<DriveSpec> drives;
    if (images.scanRealDrives) ScanRealDrives(drives);
    drives.insert(drives.end(), images.drives.begin(), images.drives.end());
    // Taken only after the scan, so a slow scan does not block other lookups.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_drives = drives;
    g_scannedFrom = text;
    return drives;
}

bool Find(const std::array<uint8_t, 4>& address, DriveSpec& out) {
    std::vector<DriveSpec> drives;
    bool current;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Before the first scan the optional is empty and equals no string, so the first lookup
        // scans.
        current = g_scannedFrom == ImageDrivesText();
        drives = g_drives;
    }
    // Runs outside the block above because Scan locks the same mutex, which cannot be locked twice
    // by one thread.
    if (!current) drives = Scan();
    for (const DriveSpec& d : drives)
        if (d.address == address) { out = d; return true; }
    return false;
}

}  // namespace DriveTable

// The drives the library knows: real drives found by libburn and drives
// backed by image files listed in MELODARA_IMAGE_DRIVES.
#pragma once

#include "platform/discdevice/Dravix.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DriveSpec {
    uint8_t kind = DRAVIX_DRIVE_REAL;
    std::array<uint8_t, 4> address{0xFF, 0xFF, 0xFF, 0xFF};
    std::string name;  // device node or image path
};

namespace DriveTable {

// Parses the variable's text: entries "reader:PATH" and "writer:PATH" and the
// word "noscan", separated by ";". Unknown or empty entries are skipped;
// drive entries beyond the 256 addresses of host adapter 1 are refused.
struct ImageDriveList {
    std::vector<DriveSpec> drives;
    std::vector<std::string> refused;  // the entries that got no address
    bool scanRealDrives = true;
};
ImageDriveList ParseImageDrives(const std::string& text);

// Enumerates the drives (real ones unless "noscan" is given) and keeps the list.
std::vector<DriveSpec> Scan();
// The drive of an address from the last scan (scanning again when there was
// none or the variable changed since).
bool Find(const std::array<uint8_t, 4>& address, DriveSpec& out);

}  // namespace DriveTable

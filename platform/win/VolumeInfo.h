// Facts about the file system on a device node or in an image file, as the
// program's code once asked the system's volume calls for them: the label
// and total size (probed with libblkid), and where the medium is mounted.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

struct VolumeInfo {
    std::string label;
    ULONGLONG totalBytes = 0;
};

// Probes the file system on the device node or image file; false when there
// is none (no medium, not a file system). An ISO 9660 volume's size is its
// volume space, not the file's length; other file systems give the size of
// what was probed.
bool ProbeVolume(const std::string& source, VolumeInfo& info);

// The mount point of the device node or image file (the first mount of it
// in /proc/self/mountinfo); empty when it is not mounted.
std::string FindMountPoint(const std::string& source);

// Whether the file system of the file's folder has no room left for the
// user (less than 64 KB, or than the bytes a write needed): what a write
// that failed there most likely met.
bool NoRoomBeside(const std::string& path, std::uint64_t needed = 0);

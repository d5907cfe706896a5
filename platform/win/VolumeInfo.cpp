/*
 * Reads a volume's label and size through a libblkid probe, finds its mount point in the kernel's
 * mount table, and judges free space through statvfs. The three queries share no state, and each
 * reads the system afresh on every call.
 */
#include "platform/win/VolumeInfo.h"

#include <blkid/blkid.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

struct ProbeDeleter {
    void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};
using Probe = std::unique_ptr<std::remove_pointer_t<blkid_probe>, ProbeDeleter>;

std::string lookup(blkid_probe probe, const char* name)
{
    const char* value = nullptr;
    std::size_t length = 0;
    if (blkid_probe_lookup_value(probe, name, &value, &length) != 0 || !value)
        return {};
    // The value belongs to the probe, so it is copied out; the copy ends at the first zero within
    // the length.
    return std::string(value, ::strnlen(value, length));
}

// The primary volume descriptor's volume space: its block count (offset 80)
// times its logical block size (offset 128), both little-endian.
ULONGLONG isoVolumeBytes(blkid_probe probe)
{
    unsigned char pvd[130];
    int fd = blkid_probe_get_fd(probe);
    // The descriptor lies in sector 16 of 2048 bytes, at offset 32768; 130 bytes reach just past
    // the block size field. A short read gives 0.
    if (::pread(fd, pvd, sizeof pvd, 16 * 2048) != static_cast<ssize_t>(sizeof pvd))
        return 0;
    // The top byte is widened before its shift, so a high bit cannot turn the count negative. 1000
    // blocks of 2048 bytes give 2048000.
    ULONGLONG blocks = pvd[80] | pvd[81] << 8 | pvd[82] << 16 | static_cast<ULONGLONG>(pvd[83]) << 24;
    ULONGLONG blockSize = pvd[128] | pvd[129] << 8;
    return blocks * blockSize;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// /proc/self/mountinfo escapes blanks and backslashes as octal.
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // "\040" becomes a blank (octal 40 is 32); a backslash without three octal digits after it
        // is kept.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

bool ProbeVolume(const std::string& source, VolumeInfo& info)
{
    // Cleared first, so a failed probe leaves no values of an earlier volume.
    info = VolumeInfo{};
    Probe probe(blkid_new_probe_from_filename(source.c_str()));
    if (!probe)
        return false;
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    if (blkid_do_safeprobe(probe.get()) != 0)
        return false;
    info.label = lookup(probe.get(), "LABEL");
    if (lookup(probe.get(), "TYPE") == "iso9660")
        info.totalBytes = isoVolumeBytes(probe.get());
    else if (blkid_loff_t size = blkid_probe_get_size(probe.get()); size > 0)
        info.totalBytes = static_cast<ULONGLONG>(size);
    return true;
}

std::string FindMountPoint(const std::string& source)
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        fields >> id >> parent >> device >> root >> mountPoint;
        // The number of optional fields varies, so the type and source are found by the lone "-"
        // before them.
        while (fields >> field && field != "-") {
        }
        std::string type, mountSource;
        fields >> type >> mountSource;
        if (!mountSource.empty() && unescapeMountField(mountSource) == source)
            return unescapeMountField(mountPoint);
    }
    return {};
}

bool NoRoomBeside(const std::string& path, std::uint64_t needed)
{
    struct statvfs fs;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // With `needed` 0, 15 free blocks of 4096 bytes (61440) count as no room, while 16 (65536) do
    // not. If statvfs fails, the answer is false.
    return ::statvfs(folder.c_str(), &fs) == 0 &&
           std::uint64_t(fs.f_bavail) * fs.f_frsize < std::max<std::uint64_t>(needed, 64 * 1024);
}

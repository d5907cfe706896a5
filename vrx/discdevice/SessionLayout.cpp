/*
 * Fills the fixed byte block the library reads: a track count in the first four bytes, then the
 * entries. AddTrack checks both limits before it writes.
 */
#include "vrx/discdevice/SessionLayout.h"

#include <cstring>

namespace Dravix {

namespace {

constexpr size_t kPathField = 260;           // the path with its terminating 0
constexpr size_t kSingleTrackMark = 28420;   // 2 for a layout of one track, else 0

void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

}  // namespace

int SessionLayout::AddTrack(const std::string& path, uint32_t pregapSectors) {
    int count = GetCount();
    if (count >= int(DRAVIX_SESSION_MAX)) return LayoutFull;
    // At most 259 characters pass, so the zeroed entry still ends the path with a 0.
    if (path.size() >= kPathField) return PathTooLong;
    uint8_t* entry = &m_bytes[4 + DRAVIX_SESSION_ENTRY * size_t(count)];
    std::memset(entry, 0, DRAVIX_SESSION_ENTRY);
    entry[0] = 1;
    Put32(entry + DRAVIX_SESSION_PREGAP, pregapSectors);
    std::memcpy(entry + DRAVIX_SESSION_PATH, path.data(), path.size());
    Put32(m_bytes.data(), uint32_t(count + 1));
    // Set to 2 by the first track and back to 0 by the second.
    Put32(&m_bytes[kSingleTrackMark], count + 1 == 1 ? 2 : 0);
    return count;
}

int SessionLayout::GetCount() const {
    uint32_t n;
    std::memcpy(&n, m_bytes.data(), 4);
    return int(n);
}

}  // namespace Dravix

/*
 * Appends tracks to the fixed block the library reads, where the first four bytes hold the count
 * that places the next entry. Both limits are checked before anything is written.
 */
#include "vrx/discdevice/TrackList.h"

#include <cstring>

namespace Dravix {

namespace {

constexpr size_t kPathField = 260;  // the path with its terminating 0

}  // namespace

int TrackList::AddTrack(const std::string& path, bool first, bool second) {
    int count = GetCount();
    if (count >= int(DRAVIX_TRACKLIST_MAX)) return ListFull;
    if (path.size() >= kPathField) return PathTooLong;
    uint8_t* entry = &m_bytes[4 + DRAVIX_TRACKLIST_ENTRY * size_t(count)];
    char* dest = reinterpret_cast<char*>(entry + DRAVIX_TRACKLIST_PATH);
    // Clearing the whole field supplies the terminating 0, since memcpy copies only the path's own
    // characters.
    std::memset(dest, 0, kPathField);
    std::memcpy(dest, path.data(), path.size());
    entry[DRAVIX_TRACKLIST_FLAG1] = first ? 1 : 0;
    entry[DRAVIX_TRACKLIST_FLAG2] = second ? 1 : 0;
    uint32_t n = uint32_t(count + 1);
    std::memcpy(m_bytes.data(), &n, 4);
    return count;
}

int TrackList::GetCount() const {
    uint32_t n;
    std::memcpy(&n, m_bytes.data(), 4);
    return int(n);
}

}  // namespace Dravix

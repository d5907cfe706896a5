// The track list of the disc-at-once writers, laid out as the library reads it.
#pragma once

#include "platform/discdevice/Dravix.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Dravix {

class TrackList {
public:
    TrackList() : m_bytes(DRAVIX_TRACKLIST_SIZE, 0) {}
    enum { ListFull = -1, PathTooLong = -2 };
    // Index of the new entry; ListFull when the list holds 100 tracks,
    // PathTooLong when the path does not fit its 260-byte field with its
    // end (the list is then unchanged).
    int AddTrack(const std::string& path, bool first, bool second);
    int GetCount() const;
    const void* GetData() const { return m_bytes.data(); }
    void Clear() { m_bytes.assign(DRAVIX_TRACKLIST_SIZE, 0); }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace Dravix

// The track layout of the session-at-once writer, laid out as the library
// reads it: up to 99 entries of a fixed size, each with its pregap and path.
#pragma once

#include "platform/discdevice/Dravix.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Dravix {

class SessionLayout {
public:
    SessionLayout() : m_bytes(DRAVIX_SESSION_SIZE, 0) {}
    enum { LayoutFull = -1, PathTooLong = -2 };
    // Index of the new entry; LayoutFull when the layout holds 99 tracks,
    // PathTooLong when the path does not fit its 260-byte field with its
    // end (the layout is then unchanged).
    int AddTrack(const std::string& path, uint32_t pregapSectors);
    int GetCount() const;
    const void* GetData() const { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace Dravix

// The engine's drives: one per drive the disc-device layer lists, with its
// capability bits, display name and erase.
#pragma once

#include "platform/cdcopy/CopyEngine.h"

#include <memory>
#include <string>
#include <vector>

class EngineDevice : public CopyDevice {
public:
    EngineDevice(const uint8_t a[4], std::string name);
    int EraseDisc(int quick, int wait) override;

    const std::string& Name() const { return m_name; }
    // "(NAME) VENDOR PRODUCT".
    std::string DisplayName() const;
    // Bits: 0 track-at-once, 1 session-at-once, 2 disc-at-once PQ, 3 raw P-W.
    int WriteModes() const;

    // The drives of the disc-device layer now.
    static std::vector<std::unique_ptr<EngineDevice>> Scan();

private:
    void ReadCapabilities();

    std::string m_name;
};

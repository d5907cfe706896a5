// The copy form's drives as the copy engine knows them: one entry per engine
// device, named by the program's drive list, with the engine device's
// capability bits taken from the drive's record.
#pragma once

#include "platform/cdcopy/CopyEngine.h"
#include "vrx/discdevice/Devices.h"

#include <string>
#include <vector>

struct CopyDriveEntry {
    std::string name = "?";
    int32_t options[4] = {0, 0, 0, 5};
    int32_t writer = 0;
    int32_t flags[4] = {1, 1, 1, 1};
    CopyDevice* device = nullptr;
};

// Overwrites the engine device's capability bits from the drive's sixteen flags.
void ApplyCapabilities(CopyDevice& device, const Dravix::DeviceInfo& info);

class CopyDriveEntries {
public:
    // Matches the engine's devices (after its rescan) to the entries by the
    // drive list's display name; entries left without a device are removed.
    void Rebuild(const CopyDeviceManager& manager, Dravix::Devices& devices);
    // The entry of that name, else an entry named "No hay unidad" without a device.
    CopyDriveEntry Find(const std::string& name) const;
    const std::vector<CopyDriveEntry>& Entries() const { return m_entries; }

private:
    static CopyDriveEntry Build(const std::string& name, CopyDevice* device, const Dravix::DeviceInfo& info);

    std::vector<CopyDriveEntry> m_entries;
};

// The drive address of an engine device.
Dravix::DeviceAddress AddressOf(const CopyDevice& device);

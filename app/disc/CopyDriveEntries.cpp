/*
 * Keeps the copy form's drives in step with the copy engine's device list. Rebuild looks up each
 * engine device by its address, matches it to an entry by display name and drops the entries no
 * device claimed; Find then gives out a copy of one entry. New entries go through Build, which
 * also writes the drive's capabilities into the engine device itself. The entries point at the
 * manager's devices and do not own them.
 */
#include "app/disc/CopyDriveEntries.h"

#include "app/AurivoStrings.h"
#include "platform/win/StringTable.h"

#include <algorithm>

namespace {

const bool kStrings = (RegisterStringTable({{IDS_NO_DRIVE, "No hay unidad"}}), true);

using Flag = Dravix::DeviceInfo::Flag;

// Rows may share a flag: DvdrRead sets bits 1 and 2 of capsDvd alike.
struct CapabilityBit {
    uint8_t CopyDevice::*byte;
    int bit;
    Flag flag;
};

// Engine bytes 356 (capsCd), 357 (capsDvd), 334 (capsRead) and 335 (capsWrite).
const CapabilityBit kCapabilityTable[] = {
    {&CopyDevice::capsCd, 0, Flag::CdrRead}, {&CopyDevice::capsCd, 1, Flag::CdrwRead},
    {&CopyDevice::capsCd, 2, Flag::CdrWrite}, {&CopyDevice::capsCd, 3, Flag::CdrwWrite},
    {&CopyDevice::capsDvd, 0, Flag::DvdromRead}, {&CopyDevice::capsDvd, 1, Flag::DvdrRead},
    {&CopyDevice::capsDvd, 2, Flag::DvdrRead}, {&CopyDevice::capsDvd, 3, Flag::DvdramRead},
    {&CopyDevice::capsDvd, 4, Flag::DvdrWrite}, {&CopyDevice::capsDvd, 5, Flag::DvdrWrite},
    {&CopyDevice::capsDvd, 6, Flag::DvdprWrite}, {&CopyDevice::capsDvd, 7, Flag::DvdramWrite},
    {&CopyDevice::capsRead, 0, Flag::CdrRead}, {&CopyDevice::capsRead, 1, Flag::CdrwRead},
    {&CopyDevice::capsRead, 3, Flag::DvdromRead}, {&CopyDevice::capsRead, 4, Flag::DvdrRead},
    {&CopyDevice::capsRead, 5, Flag::DvdramRead},
    {&CopyDevice::capsWrite, 0, Flag::CdrWrite}, {&CopyDevice::capsWrite, 1, Flag::CdrwWrite},
    {&CopyDevice::capsWrite, 4, Flag::DvdrWrite}, {&CopyDevice::capsWrite, 5, Flag::DvdramWrite},
};

}  // namespace

void ApplyCapabilities(CopyDevice& device, const Dravix::DeviceInfo& info) {
    for (const CapabilityBit& c : kCapabilityTable) {
        uint8_t& byte = device.*c.byte;
        // For bit 3 the mask is 0x08: a byte of 0x05 becomes 0x0D with the flag, and 0x0D goes
        // back to 0x05 without it. Bits missing from the table keep their value.
        uint8_t mask = uint8_t(1u << c.bit);
        byte = info.flags[c.flag] ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
    }
}

Dravix::DeviceAddress AddressOf(const CopyDevice& device) {
    return Dravix::DeviceAddress{device.address[0], device.address[1], device.address[2], device.address[3]};
}

CopyDriveEntry CopyDriveEntries::Build(const std::string& name, CopyDevice* device, const Dravix::DeviceInfo& info) {
    CopyDriveEntry entry;
    entry.name = name;
    entry.device = device;
    entry.writer = info.IsWriter();
    ApplyCapabilities(*device, info);
    return entry;
}

void CopyDriveEntries::Rebuild(const CopyDeviceManager& manager, Dravix::Devices& devices) {
    (void)kStrings;
    // A null device marks an entry as not seen in this pass; those still null after the loop are
    // erased below.
    for (CopyDriveEntry& entry : m_entries) entry.device = nullptr;
    for (uint32_t i = 0; i < manager.list.count; ++i) {
        CopyDevice* device = manager.list.devices[i];
        if (!device) continue;
        Dravix::DeviceInfo info;
        // A failed lookup goes on with a default record, whatever the call left in info.
        if (FAILED(devices.FindDevice(AddressOf(*device), info))) info = Dravix::DeviceInfo{};
        auto known = std::find_if(m_entries.begin(), m_entries.end(),
                                  [&](const CopyDriveEntry& e) { return e.name == info.strDisplayName; });
        // A known entry keeps its options and takes just the new pointer.
        if (known != m_entries.end()) known->device = device;
        else m_entries.push_back(Build(info.strDisplayName, device, info));
    }
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const CopyDriveEntry& e) { return !e.device; }),
                    m_entries.end());
}

CopyDriveEntry CopyDriveEntries::Find(const std::string& name) const {
    for (const CopyDriveEntry& entry : m_entries)
        if (entry.name == name) return entry;
    // Callers can tell this entry by its null device; its name is display text.
    CopyDriveEntry none;
    none.name = LoadStringResource(IDS_NO_DRIVE);
    return none;
}

// The address of a drive: host adapter, path, target and logical unit.
#pragma once

#include "platform/win/WinTypes.h"

namespace Dravix {

struct DeviceAddress {
    BYTE HostAdapter = 0xFF;
    BYTE Path = 0xFF;
    BYTE Target = 0xFF;
    BYTE Lun = 0xFF;
    bool operator==(const DeviceAddress&) const = default;
};

bool IsAddressSet(const DeviceAddress& address);
// Packed form: host adapter in the top byte, logical unit in the lowest.
DeviceAddress UnpackAddress(DWORD packed);
DWORD PackAddress(const DeviceAddress& address);

}  // namespace Dravix

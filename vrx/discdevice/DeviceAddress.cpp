/*
 * Tests and packs drive addresses; one with all four bytes 0xFF counts as not set.
 */
#include "vrx/discdevice/DeviceAddress.h"

namespace Dravix {

bool IsAddressSet(const DeviceAddress& address) {
    return !(address == DeviceAddress{});
}

// 0x01000200 gives adapter 1, path 0, target 2, unit 0.
DeviceAddress UnpackAddress(DWORD packed) {
    return DeviceAddress{BYTE(packed >> 24), BYTE(packed >> 16), BYTE(packed >> 8), BYTE(packed)};
}

DWORD PackAddress(const DeviceAddress& a) {
    return DWORD(a.HostAdapter) << 24 | DWORD(a.Path) << 16 | DWORD(a.Target) << 8 | DWORD(a.Lun);
}

}  // namespace Dravix

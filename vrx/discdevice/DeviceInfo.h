// The record of one drive: address, inquiry strings, display name, the drive's
// name (its device node or image path: there are no drive letters), sixteen
// capability flags and the speeds it accepts; and the query that fills it.
#pragma once

#include "vrx/discdevice/DravixWrap.h"

#include <string>
#include <vector>

namespace Dravix {

struct DeviceInfo {
    explicit DeviceInfo(AbortContext* context = nullptr) : pAbortContext(context) {}
    DeviceInfo(const DeviceAddress& a, AbortContext* context) : address(a), pAbortContext(context) {}

    enum Flag {
        CdrRead, CdrwRead, DvdromRead, DvdrRead, DvdramRead, DvdprRead, DvdprwRead, TestWrite,
        CdrWrite, CdrwWrite, DvdrWrite, DvdramWrite, DvdprWrite, DvdprwWrite, BupEnabled, BupSupported,
        FlagCount
    };

    DeviceAddress address;
    std::string strVendor;
    std::string strProduct;
    std::string strDisplayName;
    std::string strRevision;
    std::string strDriveLetter;  // the device node or image path
    bool flags[FlagCount] = {};
    std::vector<DWORD> readSpeeds;
    std::vector<DWORD> writeSpeeds;
    AbortContext* pAbortContext = nullptr;

    bool IsWriter() const;
    bool IsDvdDevice() const;
    bool IsCdDvdDevice() const;
    bool IsOpticalWriter() const { return IsCdDvdDevice() && IsWriter(); }
    bool IsDvdWriter() const { return IsDvdDevice() && IsWriter(); }
    bool HasAddress(const DeviceAddress& a) const { return address == a; }
    bool IsCancelled() const { return pAbortContext && pAbortContext->IsCancelled(); }
};

// The speed probing switches of the application base.
extern bool g_bProbeWriteSpeeds;
extern bool g_bProbeReadSpeeds;

HRESULT QueryDeviceInfo(bool resolveName, bool capabilities, bool underrunProtection, DeviceInfo& info);

}  // namespace Dravix

/*
 * Fills a drive's record by opening the drive for a query and asking it step by step.
 * QueryDeviceInfo needs the address set beforehand, then writes the name, the inquiry strings, the
 * flags and the speeds into the record. The flags come before the speeds because IsWriter decides
 * whether write speeds are probed. Cancellation is checked between the steps, so a failed query
 * can leave a record partly updated.
 */
#include "vrx/discdevice/DeviceInfo.h"

#include "vrx/discdevice/BurnerGrabber.h"

#include <functional>

namespace Dravix {

bool g_bProbeWriteSpeeds = true;
bool g_bProbeReadSpeeds = false;

bool DeviceInfo::IsWriter() const {
    for (int f : {CdrWrite, CdrwWrite, DvdrWrite, DvdramWrite, DvdprWrite, DvdprwWrite})
        if (flags[f]) return true;
    return false;
}

bool DeviceInfo::IsDvdDevice() const {
    for (int f : {DvdromRead, DvdrRead, DvdramRead, DvdprRead, DvdprwRead, DvdrWrite, DvdramWrite, DvdprWrite, DvdprwWrite})
        if (flags[f]) return true;
    return false;
}

// The test-write and buffer underrun flags alone do not make a drive count here.
bool DeviceInfo::IsCdDvdDevice() const {
    return flags[CdrRead] || flags[CdrwRead] || flags[CdrWrite] || flags[CdrwWrite] || IsDvdDevice();
}

namespace {

// Strips spaces only; a string of nothing but spaces becomes empty.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Steps the requested speed down until three answers in a row bring no new
// lower speed; set applies a request and returns the speed the drive took.
std::vector<DWORD> ProbeSpeeds(const std::function<DWORD(DWORD)>& set, const DeviceInfo& info) {
    std::vector<DWORD> speeds;
    DWORD request = 0xFFFF, last = 0xFFFF;
    int repeats = 0;
    // Each stored speed is lower than the one before, so the list is descending without duplicates
    // and the loop ends. After 8448 the next request is 7920; if the drive answers 8448 again,
    // 7744 is tried, and a third repeat in a row stops the probe.
    while (repeats < 3 && !info.IsCancelled()) {
        DWORD got = set(request);
        if (got >= last) {
            ++repeats;
            request = request > 176 ? request - 176 : 0;
        } else {
            repeats = 0;
            speeds.push_back(got);
            last = got;
            request = got > 2112 ? got - 528 : (got > 176 ? got - 176 : 0);
        }
    }
    return speeds;
}

}  // namespace

HRESULT QueryDeviceInfo(bool resolveName, bool capabilities, bool underrunProtection, DeviceInfo& info) {
    if (info.IsCancelled()) return E_FAIL;
    BurnerGrabber grabber(nullptr, info.pAbortContext);
    if (!grabber.Open(info.address, DRAVIX_OPEN_QUERY, false)) return E_FAIL;
    if (resolveName) {
        std::string name;
        grabber.GetDeviceName(info.address, name);
        info.strDriveLetter = name;
    }
    if (info.IsCancelled()) return E_FAIL;
    std::string vendor, product, revision;
    grabber.Inquiry(vendor, product, revision);
    info.strVendor = Trim(vendor);
    info.strProduct = Trim(product);
    info.strRevision = Trim(revision);
    // Uses the name already in the record when resolveName is false.
    info.strDisplayName = "(" + info.strDriveLetter + ") " + info.strVendor + " " + info.strProduct;
    if (capabilities && !info.IsCancelled()) {
        BYTE f[10] = {}, ex[4] = {};
        if (grabber.GetCapabilities(f)) {
            // The answer's order differs from the enum's: f[5] is TestWrite, which is flag 7. When
            // the call fails, the flags keep their earlier values.
            const int order[10] = {DeviceInfo::CdrRead, DeviceInfo::CdrwRead, DeviceInfo::DvdromRead, DeviceInfo::DvdrRead,
                                   DeviceInfo::DvdramRead, DeviceInfo::TestWrite, DeviceInfo::CdrWrite, DeviceInfo::CdrwWrite,
                                   DeviceInfo::DvdrWrite, DeviceInfo::DvdramWrite};
            for (int i = 0; i < 10; ++i) info.flags[order[i]] = f[i] != 0;
        }
        if (grabber.GetCapabilitiesEx(ex)) {
            const int order[4] = {DeviceInfo::DvdprRead, DeviceInfo::DvdprwRead, DeviceInfo::DvdprWrite, DeviceInfo::DvdprwWrite};
            for (int i = 0; i < 4; ++i) info.flags[order[i]] = ex[i] != 0;
        }
    }
    if (underrunProtection && !info.IsCancelled()) {
        BYTE enabled = 0, supported = 0;
        if (grabber.GetBufferUnderrunProtection(enabled, supported)) {
            info.flags[DeviceInfo::BupEnabled] = enabled != 0;
            info.flags[DeviceInfo::BupSupported] = supported != 0;
        }
    }
    if (info.IsCancelled()) return E_FAIL;
    DWORD read = 0, maxRead = 0, write = 0, maxWrite = 0;
    if (info.IsWriter() && g_bProbeWriteSpeeds) {
        info.writeSpeeds = ProbeSpeeds([&](DWORD request) {
            DWORD got = request;
            // If this call fails, the speed is set through SetSpeeds and read back with GetSpeeds.
            // A speed of 0 is replaced by maxWrite, which stays 0 until GetSpeeds has filled it.
            if (!grabber.SetWriteSpeed(got)) {
                grabber.SetSpeeds(0xFFFF, request);
                grabber.GetSpeeds(read, maxRead, write, maxWrite);
                got = write;
            }
            return got ? got : maxWrite;
        }, info);
        // The probe leaves the drive at one of its last, low requests; this puts back the value
        // the probe started from.
        grabber.SetSpeeds(0xFFFF, 0xFFFF);
    }
    if (g_bProbeReadSpeeds) {
        info.readSpeeds = ProbeSpeeds([&](DWORD request) {
            DWORD got = request;
            if (!grabber.SetReadSpeed(got)) {
                grabber.SetSpeeds(request, 0xFFFF);
                grabber.GetSpeeds(read, maxRead, write, maxWrite);
                got = read;
            }
            return got ? got : maxRead;
        }, info);
        grabber.SetSpeeds(0xFFFF, 0xFFFF);
    }
    // Cancelling cuts a probe short, so its incomplete speed list is reported as a failure.
    return info.IsCancelled() ? E_FAIL : S_OK;
}

}  // namespace Dravix

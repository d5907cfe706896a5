/*
 * Wraps the library's calls on one drive so that they run one at a time and can be aborted from
 * another thread. Open creates the handle, most methods pass a lambda to Call, and Close frees the
 * handle. The library writes its error details straight into the members, from which
 * FormatErrorLine and FullFileSystemFile build their texts, so these describe the latest call
 * only. The grabber's lock must be re-enterable, because Open and Erase call other locking methods
 * while holding it.
 */
#include "vrx/discdevice/BurnerGrabber.h"

#include "vrx/discdevice/FileTree.h"
#include "vrx/VRXTrace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Dravix {

// The leading arguments shared by most library calls: the handle, then the places where the
// library leaves its error text, system error and failure data.
#define DRAVIX_PREFIX m_hHandle, m_szET, int(sizeof m_szET), reinterpret_cast<uint32_t*>(&m_dwSE), &m_failure

BurnerGrabber::BurnerGrabber(CallbackObject* initialReceiver, AbortContext* abortContext)
    : CallbackObject(initialReceiver), m_info(abortContext), m_pAbortContext(abortContext) {}

BurnerGrabber::~BurnerGrabber() {
    Close();
}

void BurnerGrabber::ClearLastError() {
    m_nEN = 0;
    m_dwSE = 0;
    m_szET[0] = 0;
    std::memset(&m_failure, 0, sizeof m_failure);
}

template <typename F>
bool BurnerGrabber::Call(bool needsOpen, F call) {
    // The lock comes before the registration: a caller still waiting here must not be registered,
    // or an abort meant for it would hit the call another thread is running. If the context
    // already has something active, the scope registers nothing and leaves that entry in place
    // when it ends.
    CAutoLock lock(GetLock());
    AbortScope scope(m_pAbortContext, this);
    if (needsOpen && (!m_hHandle || !m_bOpen)) {
        m_nEN = EN_INVALID_INPUT_PARAMETER;
        return false;
    }
    // Cleared before the call, so that details of an earlier failure are not mixed with this
    // result.
    ClearLastError();
    m_nEN = call();
    return m_nEN == EN_SUCCESS;
}

HRESULT BurnerGrabber::Init(const DeviceAddress& address) {
    CAutoLock lock(GetLock());
    m_info.address = address;
    // Refreshed here because SetAbortContext changes only the grabber's own pointer, not the copy
    // in m_info.
    m_info.pAbortContext = m_pAbortContext;
    HRESULT hr = QueryDeviceInfo(true, true, true, m_info);
    if (FAILED(hr)) return ReportError(theTrace, ".\\DravixWrap.cpp", 412, hr);
    return hr;
}

bool BurnerGrabber::Open(const DeviceAddress& address, int mode, bool withQuery) {
    CAutoLock lock(GetLock());
    // Init is virtual, so a derived class can supply the device data in its own way.
    if (withQuery && FAILED(Init(address))) {
        m_bOpen = false;
        m_nEN = EN_FAILURE;
        return false;
    }
    AbortScope scope(m_pAbortContext, this);
    // Frees an earlier handle. It has to come before the creation, since it also clears the error
    // members that the creation fills.
    Close();
    m_address = address;
    // Created into a local, so m_handleLock is not held during the creation. Until the handle is
    // stored, Abort finds null and returns false.
    DRAVIX_HANDLE handle = nullptr;
    m_nEN = Dravix_CdvdBurnerGrabber_Create(&handle, m_szET, int(sizeof m_szET), reinterpret_cast<uint32_t*>(&m_dwSE),
                                            &m_failure, &CallbackObject::StaticEventCallback, static_cast<CallbackObject*>(this),
                                            address.HostAdapter, address.Path, address.Target, address.Lun, mode);
    {
        std::lock_guard<std::mutex> handleLock(m_handleLock);
        m_hHandle = handle;
    }
    m_bOpen = m_nEN == EN_SUCCESS;
    return m_bOpen;
}

bool BurnerGrabber::Close() {
    CAutoLock lock(GetLock());
    {
        // Waits for an Abort in progress, which uses the handle under this same lock. Do not enter
        // or leave an AbortScope while holding it: AbortContext::Abort takes the context's lock
        // first and this one second.
        std::lock_guard<std::mutex> handleLock(m_handleLock);
        if (m_hHandle) Dravix_Close(&m_hHandle);
        m_hHandle = nullptr;
    }
    m_bOpen = false;
    // Wipes the last error, so a caller who wants to report it must read it before closing.
    ClearLastError();
    return true;
}

bool BurnerGrabber::GetDeviceName(const DeviceAddress& a, std::string& name) {
    std::vector<char> buffer;
    // Works on the given address and needs no open drive. The first library call has no buffer and
    // is expected to answer EN_PATH_TOO_LONG with the size needed; the second fills the buffer.
    bool ok = Call(false, [&] {
        uint32_t size = 0;
        int en = Dravix_GetDeviceNameEx(a.HostAdapter, a.Path, a.Target, a.Lun, nullptr, &size);
        if (en != EN_PATH_TOO_LONG) return en;
        buffer.resize(size);
        return Dravix_GetDeviceNameEx(a.HostAdapter, a.Path, a.Target, a.Lun, buffer.data(), &size);
    });
    name = ok ? buffer.data() : "";
    return ok;
}

ULONGLONG BurnerGrabber::GetWAVSize(const std::string& path) {
    char et[1024];
    uint32_t se = 0, size = 0;
    // Static, so neither the lock nor the grabber's error members are involved. A result of 0
    // stands for failure, including a call that succeeds with se other than 1.
    if (Dravix_GetWAVSize(path.c_str(), et, sizeof et, &se, &size) != EN_SUCCESS || se != 1) return 0;
    return size;
}

bool BurnerGrabber::Inquiry(std::string& vendor, std::string& product, std::string& revision, int* type) {
    char v[1024] = {}, p[1024] = {}, r[1024] = {};
    int t = 0;
    // The lambda always reports success, so false means only that the drive was not open; the
    // outputs are then empty strings and 0.
    bool ok = Call(true, [&] { Dravix_CdvdBurnerGrabber_Inquiry(m_hHandle, v, p, r, &t); return int(EN_SUCCESS); });
    vendor = v;
    product = p;
    revision = r;
    if (type) *type = t;
    return ok;
}

// The array f must have room for ten bytes; it stays untouched when the drive is not open.
bool BurnerGrabber::GetCapabilities(BYTE* f) {
    if (!f) return false;
    return Call(true, [&] {
        Dravix_CdvdBurnerGrabber_GetCapabilities(m_hHandle, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9]);
        return int(EN_SUCCESS);
    });
}

// Here f needs four bytes, and the library's return value goes to supported rather than into the
// error number.
bool BurnerGrabber::GetCapabilitiesEx(BYTE* f, BYTE* supported) {
    if (!f) return false;
    return Call(true, [&] {
        BYTE s = Dravix_CdvdBurnerGrabber_GetCapabilitiesEx(m_hHandle, &f[0], &f[1], &f[2], &f[3]);
        if (supported) *supported = s;
        return int(EN_SUCCESS);
    });
}

bool BurnerGrabber::TestUnitReady() {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_TestUnitReady(DRAVIX_PREFIX); });
}

bool BurnerGrabber::GetBufferUnderrunProtection(BYTE& enabled, BYTE& supported) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_GetBufferUnderrunProtection(DRAVIX_PREFIX, &enabled, &supported); });
}

bool BurnerGrabber::SetBufferUnderrunProtection(BOOL on) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_SetBufferUnderrunProtection(DRAVIX_PREFIX, on); });
}

bool BurnerGrabber::SetSpeeds(DWORD read, DWORD write) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_SetSpeeds(DRAVIX_PREFIX, read, write); });
}

bool BurnerGrabber::SetReadSpeed(DWORD& read) {
    return Call(true, [&] {
        // Goes in as the wanted speed and comes back as the library left it, even when the call
        // fails.
        uint32_t speed = read;
        int en = Dravix_CdvdBurnerGrabber_SetReadSpeed(DRAVIX_PREFIX, &speed);
        read = speed;
        return en;
    });
}

bool BurnerGrabber::SetWriteSpeed(DWORD& write) {
    return Call(true, [&] {
        // The block is fetched, changed and sent back: one call for its size, one for its content,
        // then the speed is written over bytes 12 to 15.
        uint32_t size = 0;
        int en = Dravix_CdvdBurnerGrabber_GetWriteSpeedDescr(DRAVIX_PREFIX, &size, nullptr);
        if (en != EN_SUCCESS) return en;
        if (size == 0) return int(EN_INVALID_RESPONSE);
        // At least 16 bytes, so that the copy to offset 12 stays inside: a reported size of 8
        // still gives a block of 16.
        std::vector<uint8_t> block(std::max<uint32_t>(size, 16));
        en = Dravix_CdvdBurnerGrabber_GetWriteSpeedDescr(DRAVIX_PREFIX, &size, block.data());
        if (en != EN_SUCCESS) return en;
        uint32_t speed = write;
        std::memcpy(&block[12], &speed, 4);
        en = Dravix_CdvdBurnerGrabber_SetWriteSpeed(DRAVIX_PREFIX, block.data());
        // On success the caller gets the value the library left in the system error member; on
        // failure write keeps the requested speed.
        if (en == EN_SUCCESS) write = m_dwSE;
        return en;
    });
}

bool BurnerGrabber::GetSpeeds(DWORD& read, DWORD& maxRead, DWORD& write, DWORD& maxWrite) {
    return Call(true, [&] {
        // Copied out even after a failed call, as 0 wherever the library set nothing.
        uint32_t r = 0, mr = 0, w = 0, mw = 0;
        int en = Dravix_CdvdBurnerGrabber_GetSpeeds(DRAVIX_PREFIX, &r, &mr, &w, &mw);
        read = r, maxRead = mr, write = w, maxWrite = mw;
        return en;
    });
}

bool BurnerGrabber::SendOPC() {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_SendOPC(DRAVIX_PREFIX); });
}

bool BurnerGrabber::BurnTracksSessionAtOnce(const void* layout, int o1, int o2, int o3, int o4, int o5) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_BurnTracksSessionAtOnce(DRAVIX_PREFIX, layout, o1, o2, o3, o4, o5); });
}

// Options 1, 2, 3, 4, 5 reach the library as 3, 4, 5, 1, 2; the other burn methods keep their
// caller's order.
bool BurnerGrabber::BurnImage(const std::string& path, int o1, int o2, int o3, int o4, int o5) {
    // The library takes the options in the order path, fourth, fifth, sixth, second, third.
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_BurnImage(DRAVIX_PREFIX, path.c_str(), o3, o4, o5, o1, o2); });
}

// Only the grabber is registered for the abort, not the tree, and the tree must stay alive until
// the burn returns.
bool BurnerGrabber::BurnTreeTrackAtOnce(FileTree& tree, int o1, int o2, int o3, int o4, int o5) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_BurnTreeTrackAtOnce(DRAVIX_PREFIX, tree.GetHandle(), o1, o2, o3, o4, o5); });
}

bool BurnerGrabber::BurnFileTrackAtOnce(const std::string& path, int o1, int o2, int o3, int o4, int o5) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_BurnFileTrackAtOnce(DRAVIX_PREFIX, path.c_str(), o1, o2, o3, o4, o5); });
}

bool BurnerGrabber::BurnTracksDiscAtOncePQ(const TrackList& list, int o1, int o2, int o3, int o4, int o5, int o6) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(DRAVIX_PREFIX, list.GetData(), o1, o2, o3, o4, o5, o6); });
}

bool BurnerGrabber::BurnTracksDiscAtOnceRawPW(const TrackList& list, int o1, int o2, int o3, int o4, int o5, int o6) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOnceRawPW(DRAVIX_PREFIX, list.GetData(), o1, o2, o3, o4, o5, o6); });
}

bool BurnerGrabber::BurnTreeDiscAtOncePQ(FileTree& tree, int o1, int o2, int o3, int o4, int o5) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_BurnTreeDiscAtOncePQ(DRAVIX_PREFIX, tree.GetHandle(), o1, o2, o3, o4, o5); });
}

bool BurnerGrabber::BurnTreeDiscAtOnceRawPW(FileTree& tree, int o1, int o2, int o3, int o4, int o5) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_BurnTreeDiscAtOnceRawPW(DRAVIX_PREFIX, tree.GetHandle(), o1, o2, o3, o4, o5); });
}

bool BurnerGrabber::CloseSession() {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_CloseSession(DRAVIX_PREFIX); });
}

bool BurnerGrabber::Eject() {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_Eject(DRAVIX_PREFIX); });
}

bool BurnerGrabber::Erase(int mode) {
    CAutoLock lock(GetLock());
    if (!m_hHandle || !m_bOpen) {
        m_nEN = EN_INVALID_INPUT_PARAMETER;
        return false;
    }
    // The result is ignored and its error cleared below, so only the erase decides what is
    // reported. SetSpeeds registers in the abort context for its own length; the erase itself does
    // not.
    SetSpeeds(0xFFFF, 0xFFFF);
    ClearLastError();
    m_nEN = Dravix_CdvdBurnerGrabber_Erase(DRAVIX_PREFIX, mode);
    return m_nEN == EN_SUCCESS;
}

// No length is passed to the library, so the caller must supply a buffer of the full record size;
// the same holds for GetDiscInfo.
bool BurnerGrabber::GetTrackInfo(int track, BYTE* info) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_GetTrackInfo(DRAVIX_PREFIX, track, info); });
}

bool BurnerGrabber::GetDiscInfo(BYTE* info) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_GetDiscInfo(DRAVIX_PREFIX, info); });
}

bool BurnerGrabber::GrabImage(const std::string& path, int value, int o1, int o2, int o3, int o4) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_GrabImage(DRAVIX_PREFIX, path.c_str(), value, o1, o2, o3, o4); });
}

bool BurnerGrabber::GetWriteModes(BYTE& tao, BYTE& sao, BYTE& daoPQ, BYTE& daoRawPW) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_GetWriteModes(DRAVIX_PREFIX, &tao, &sao, &daoPQ, &daoRawPW); });
}

bool BurnerGrabber::SessionAtOnceVCDfromCUE(const std::string& cue, int o1, int o2, int o3) {
    return Call(true, [&] { return Dravix_CdvdBurnerGrabber_SessionAtOnceVCDfromCUE(DRAVIX_PREFIX, cue.c_str(), o1, o2, o3); });
}

// Also 0 when the drive is not open.
int BurnerGrabber::GetMediaType() {
    int type = 0;
    Call(true, [&] { type = Dravix_CdvdBurnerGrabber_GetMediaType(m_hHandle); return int(EN_SUCCESS); });
    return type;
}

bool BurnerGrabber::Abort() {
    // Held during the library call, so that Close cannot free the handle meanwhile. True means the
    // request was passed on, not that the running call has ended.
    std::lock_guard<std::mutex> handleLock(m_handleLock);
    if (!m_hHandle) return false;
    Dravix_CdvdBurnerGrabber_Abort(m_hHandle);
    return true;
}

std::string BurnerGrabber::FormatErrorLine() const {
    if (m_nEN == EN_SUCCESS) return "";
    std::string failure;
    if (m_nEN == EN_SCSI_CDB_FAILED && m_failure.valid) {
        // Two hex digits a byte, separated by blanks: 0x2A, 0x00 becomes "2A 00".
        auto dump = [](const uint8_t* bytes, size_t n) {
            std::string text;
            char hex[4];
            for (size_t i = 0; i < n; ++i) {
                std::snprintf(hex, sizeof hex, "%2.2X", bytes[i]);
                if (i) text += ' ';
                text += hex;
            }
            return text;
        };
        char head[160];
        std::snprintf(head, sizeof head, " CDB: TransportStatus:%d TargetStatus:%d HostAdapterStatus:%d",
                      m_failure.transportStatus, m_failure.targetStatus, m_failure.hostAdapterStatus);
        // The reported lengths are capped at 16 and 32 bytes, so a sense length of 40 prints 32.
        failure = std::string(head) + " CDB-Dump:'" + dump(m_failure.cdb, std::min<size_t>(m_failure.cdbLength, 16)) +
                  "' Sense-Dump:'" + dump(m_failure.sense, std::min<size_t>(m_failure.senseLength, 32)) + "'";
    }
    std::string line(64 + std::strlen(m_szET) + failure.size() + 200, '\0');
    int n = std::snprintf(line.data(), line.size(), "BurnerGrabber %p(%p) EN: '%s'(%d) SE: %lu ET: '%s'%s",
                          static_cast<const void*>(this), static_cast<const void*>(m_hHandle), ErrorNumberText(m_nEN).c_str(),
                          m_nEN, static_cast<unsigned long>(m_dwSE), m_szET, failure.c_str());
    // Drops the unused room at the end; a negative n, an output error, gives an empty line.
    line.resize(size_t(std::max(n, 0)));
    return line;
}

std::string BurnerGrabber::FullFileSystemFile() const {
    if (m_nEN != EN_SYSTEM_CALL_FAILED || m_dwSE != ENOSPC) return "";
    const std::string text = m_szET;
    // The file name is what stands before the system's reason: "/tmp/a.iso: No space left on
    // device" gives "/tmp/a.iso". The wording comes from strerror, so the library's text must use
    // the same one, or the result is empty.
    const size_t reason = text.find(std::string(": ") + std::strerror(ENOSPC));
    return reason == std::string::npos ? "" : text.substr(0, reason);
}

std::string FormatGrabberError(const BurnerGrabber* grabber) {
    return grabber ? grabber->FormatErrorLine() : "";
}

}  // namespace Dravix

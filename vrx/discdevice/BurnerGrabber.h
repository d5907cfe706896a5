// One opened drive of the disc-device library: one method per library call,
// each under the grabber's lock, with the last error of the call kept.
#pragma once

#include "vrx/discdevice/DeviceInfo.h"
#include "vrx/discdevice/DravixWrap.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Dravix {

class FileTree;

class BurnerGrabber : public CallbackObject, public VRX::ProtectedObj {
public:
    BurnerGrabber(CallbackObject* initialReceiver, AbortContext* abortContext);
    ~BurnerGrabber() override;

    virtual HRESULT Init(const DeviceAddress& address);

    bool Open(const DeviceAddress& address, int mode, bool withQuery);
    bool Close();
    bool IsOpen() const { return m_bOpen; }
    // The drive went away: the next user opens a new grabber.
    void MarkClosed() { m_bOpen = false; }
    bool GetDeviceName(const DeviceAddress& address, std::string& name);
    static ULONGLONG GetWAVSize(const std::string& path);

    bool Inquiry(std::string& vendor, std::string& product, std::string& revision, int* type = nullptr);
    bool GetCapabilities(BYTE* flags10);
    bool GetCapabilitiesEx(BYTE* flags4, BYTE* supported = nullptr);
    bool TestUnitReady();
    bool GetBufferUnderrunProtection(BYTE& enabled, BYTE& supported);
    bool SetBufferUnderrunProtection(BOOL on);
    bool SetSpeeds(DWORD read, DWORD write);
    bool SetReadSpeed(DWORD& read);
    bool SetWriteSpeed(DWORD& write);
    bool GetSpeeds(DWORD& read, DWORD& maxRead, DWORD& write, DWORD& maxWrite);
    bool SendOPC();
    bool BurnTracksSessionAtOnce(const void* layout, int o1, int o2, int o3, int o4, int o5);
    bool BurnImage(const std::string& path, int o1, int o2, int o3, int o4, int o5);
    bool BurnTreeTrackAtOnce(FileTree& tree, int o1, int o2, int o3, int o4, int o5);
    bool BurnFileTrackAtOnce(const std::string& path, int o1, int o2, int o3, int o4, int o5);
    bool BurnTracksDiscAtOncePQ(const TrackList& list, int o1, int o2, int o3, int o4, int o5, int o6);
    bool BurnTracksDiscAtOnceRawPW(const TrackList& list, int o1, int o2, int o3, int o4, int o5, int o6);
    bool BurnTreeDiscAtOncePQ(FileTree& tree, int o1, int o2, int o3, int o4, int o5);
    bool BurnTreeDiscAtOnceRawPW(FileTree& tree, int o1, int o2, int o3, int o4, int o5);
    bool CloseSession();
    bool Eject();
    bool Erase(int mode);
    bool GetTrackInfo(int track, BYTE* info28);
    bool GetDiscInfo(BYTE* info33);
    bool GrabImage(const std::string& pathWithoutExtension, int value, int o1, int o2, int o3, int o4);
    bool GetWriteModes(BYTE& tao, BYTE& sao, BYTE& daoPQ, BYTE& daoRawPW);
    bool SessionAtOnceVCDfromCUE(const std::string& cue, int o1, int o2, int o3);
    int GetMediaType();
    // Takes the handle lock only: the grabber's lock is held by the call it aborts.
    bool Abort();

    std::string FormatErrorLine() const;
    // The file the last call could not write for want of room on its file
    // system (the disc layer names it before the system's reason); empty
    // when the call failed otherwise or not at all.
    std::string FullFileSystemFile() const;
    const char* GetErrorText() const { return m_szET; }
    int GetEN() const { return m_nEN; }
    DWORD GetSE() const { return m_dwSE; }
    const CDB_FAILURE_INFORMATION& GetFailure() const { return m_failure; }
    const DeviceAddress& GetAddress() const { return m_address; }
    DeviceInfo& GetDeviceInfo() { return m_info; }
    AbortContext* GetAbortContext() const { return m_pAbortContext; }
    void SetAbortContext(AbortContext* context) { m_pAbortContext = context; }
    DRAVIX_HANDLE GetHandle() const { return m_hHandle; }

protected:
    void ClearLastError();
    // The wrapper pattern: lock, register in the abort context, check that the
    // drive is open, clear the error, call, keep EN.
    template <typename F>
    bool Call(bool needsOpen, F call);

    DeviceInfo m_info;
    std::atomic<bool> m_bOpen{false};
    DeviceAddress m_address;
    // Changed under both the grabber's lock and m_handleLock; Abort reads it
    // under m_handleLock alone, so Close never frees it under an abort.
    DRAVIX_HANDLE m_hHandle = nullptr;
    std::mutex m_handleLock;
    int m_nEN = 0;
    DWORD m_dwSE = 0;
    char m_szET[1024] = {};
    CDB_FAILURE_INFORMATION m_failure{};
    AbortContext* m_pAbortContext;
};

// Empty for a null grabber, else its error line.
std::string FormatGrabberError(const BurnerGrabber* grabber);

}  // namespace Dravix

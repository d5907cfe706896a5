// The one job that writes to an optical disc: an audio CD or a data CD or
// DVD from a file tree the burn form built, or, in its erase-only mode, the
// blanking of a rewritable disc. Runs on the worker of a task progress
// dialog and talks to the drive only through the disc-device wrappers.
#pragma once

#include "vrx/discdevice/Devices.h"
#include "vrx/discdevice/DravixTask.h"
#include "vrx/discdevice/FileTree.h"

#include <string>
#include <vector>

class TaskBurnCreatedTree : public Dravix::DravixTask {
public:
    explicit TaskBurnCreatedTree(Dravix::Devices& devices);
    ~TaskBurnCreatedTree() override;

    // 0 done, 0x41306 cancelled, E_FAIL failed.
    HRESULT Run() override;
    void OnPrepareProgress(int64_t done, int64_t total) override;
    void OnWriteProgress(int64_t done, int64_t total) override;

    // Seconds an erase takes by media type, full or quick, at the maximum
    // write speed in KB/s; 0 for a medium without an estimate.
    static int EraseEstimate(int mediaType, bool full, DWORD maxWriteSpeed);
    // Vendor, product and revision, each appended after a blank and trimmed.
    static std::string DriveLine(const std::string& vendor, const std::string& product, const std::string& revision);

    // The settings the forms fill before the task is added to its dialog.
    Dravix::FileTree m_fileTree;              // its handle moves to the run
    bool m_bAudioDisc = false;
    bool m_bBufferUnderrunProtection = true;
    bool m_bEjectWhenDone = true;
    bool m_bEraseOnly = false;
    bool m_bQuickErase = true;
    bool m_bSkipBlankCheck = false;
    int m_nPregapSeconds = 2;
    int m_nTrackCount = 0;
    std::string m_strVolumeName;
    std::string m_strApplicationText;
    DWORD m_dwTargetDrive = 0;                // packed device address
    int m_nWriteSpeed = -1;                   // KB/s; 0 keeps the drive's, -1 the maximum

private:
    // The steps of a run; S_OK to go on, else the run's result.
    HRESULT StepCheck(Dravix::BurnerGrabberEx& grabber);
    HRESULT WaitForDisc(Dravix::BurnerGrabberEx& grabber);
    HRESULT EnsureBlankDisc(Dravix::BurnerGrabberEx& grabber, int mediaType);
    HRESULT SetUpDrive(Dravix::BurnerGrabberEx& grabber);
    HRESULT SetUpUnderrunProtection(Dravix::BurnerGrabberEx& grabber, BYTE& enabled, BYTE& supported);
    HRESULT SetUpSpeed(Dravix::BurnerGrabberEx& grabber);
    HRESULT SendOPC(Dravix::BurnerGrabberEx& grabber);
    HRESULT Write(Dravix::BurnerGrabberEx& grabber, Dravix::FileTree& tree);
    HRESULT WriteAudio(Dravix::BurnerGrabberEx& grabber, Dravix::FileTree& tree, const BYTE modes[4]);
    HRESULT WriteData(Dravix::BurnerGrabberEx& grabber, Dravix::FileTree& tree, const BYTE modes[4], int mediaType);
    HRESULT WriteTrackAtOnce(Dravix::BurnerGrabberEx& grabber, const std::vector<std::string>& paths);
    HRESULT WriteDone(Dravix::BurnerGrabberEx& grabber, bool written, bool closeSession);
    HRESULT EjectDisc(Dravix::BurnerGrabberEx& grabber);
    HRESULT Fail(UINT id);
    HRESULT Fail(const std::string& line);
    // The source paths of the tree's items, in the tree's order; false with
    // a failure line when one cannot be read whole.
    bool CollectTracks(Dravix::FileTree& tree, std::vector<std::string>& paths);
    void ReportError(Dravix::BurnerGrabberEx& grabber, VRX::ReportKind kind);
    void ReportDisc(Dravix::BurnerGrabberEx& grabber, int mediaType);
    int Ask(const std::string& text, UINT type);

    Dravix::Devices& m_devices;
};

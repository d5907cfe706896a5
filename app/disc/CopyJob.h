// One copy of an audio CD through the copy engine, as the copy form runs it:
// the source read into the image, then the target made ready (a blank disc,
// or an erased rewritable one) and the image written to it. Questions and
// messages go to the form's message box; the engine's window shows the rest.
#pragma once

#include "app/disc/CopyDriveEntries.h"
#include "app/disc/CopyEngineModule.h"

#include <chrono>
#include <functional>
#include <string>

class CopyJob {
public:
    enum Result { Copied, Failed, Cancelled, Refused };
    // Shows a message (text, message-box type) and returns the button.
    using MessageBox = std::function<int(const std::string& text, UINT type)>;
    enum class Erased { Ready, NotReady, Failed, Cancelled };
    // Erases the target's disc and waits, for at most the wait, until its
    // drive is ready again; Failed when the erase itself fails (the copy then
    // tells the user and ends as failed).
    using EraseStep =
        std::function<Erased(CopyDevice& device, Dravix::BurnerGrabberEx& grabber, std::chrono::milliseconds wait)>;

    CopyJob(const CopyEngineModule& engine, Dravix::Devices& devices, MessageBox box)
        : m_engine(engine), m_devices(devices), m_box(std::move(box)) {}

    // busy: the application's disc-job busy flag, which the copy reads and
    // never changes.
    Result Run(const CopyDriveEntry& source, const CopyDriveEntry& target, const std::string& image, bool busy);
    // The engine procedures run since the last Run.
    int GetOperationCount() const { return m_operations; }
    // How long the target may take to come back after an erase.
    void SetEraseWait(std::chrono::milliseconds wait) { m_eraseWait = wait; }
    // How the erase runs; by default on the calling thread.
    void SetEraseStep(EraseStep step) { m_erase = std::move(step); }

private:
    enum class Target { Write, Failed, Cancelled };
    Result Read(const CopyDriveEntry& source, Dravix::BurnerGrabberEx& grabber, const std::string& image);
    Target MakeTargetReady(const CopyDriveEntry& target, Dravix::BurnerGrabberEx& grabber);
    Erased EraseHere(CopyDevice& device, Dravix::BurnerGrabberEx& grabber, std::chrono::milliseconds wait);
    Result Write(const std::string& image);
    bool RunProcedure(int mode, const std::string& image, CopyProcedure procedure);
    int Ask(const std::string& text, UINT type) { return m_box(text, type); }

    const CopyEngineModule& m_engine;
    Dravix::Devices& m_devices;
    MessageBox m_box;
    EraseStep m_erase; // none: EraseHere
    CopyOperation m_operation;
    int m_operations = 0;
    std::chrono::milliseconds m_eraseWait{std::chrono::minutes(5)};
};

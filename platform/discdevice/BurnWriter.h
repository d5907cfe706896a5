// Writes a libburn disc on a grabbed drive: polls libburn's progress into
// write-progress events and cancels the drive when the call is aborted.
#pragma once

#include "platform/discdevice/BurnLibrary.h"
#include "platform/discdevice/DravixObject.h"

#include <atomic>
#include <string>

class BurnWriter {
public:
    BurnWriter(burn::burn_drive* drive, const DravixEvents& events, const std::atomic<bool>& aborted)
        : m_drive(drive), m_events(events), m_aborted(aborted) {}

    // The drive or image file written, named before the system's reason
    // when the write fails on a system error (a full file system).
    std::string target;
    bool underrunProof = true;
    bool closeDisc = true;
    int blockBytes = 2048;

    int Write(burn::burn_disc* disc, DravixResult& r);

    // A disc of one session holding one data track from the source.
    static burn::burn_disc* DataDisc(burn::burn_source* source);

private:
    void Poll(int64_t total, int& lastTrack);

    burn::burn_drive* m_drive;
    const DravixEvents& m_events;
    const std::atomic<bool>& m_aborted;
};

// Releases a libburn disc with its sessions and tracks.
void FreeBurnDisc(burn::burn_disc* disc);

/*
 * Carries out one prepared burn_disc on a grabbed drive and turns the outcome into a status. Write
 * sets the options, lets libburn choose the write type and starts the burn, which runs in the
 * background while Poll turns its progress into events. The public fields must be set before
 * Write, and the disc stays the caller's to free.
 */
#include "platform/discdevice/BurnWriter.h"

#include "platform/win/ScopeGuard.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace burn;

// Builds a disc of one session with one Mode 1 data track, padded to a whole sector. The
// references to track and session are dropped here, while the caller still has to drop its own to
// source.
burn_disc* BurnWriter::DataDisc(burn::burn_source* source) {
    burn_disc* disc = burn_disc_create();
    burn_session* session = burn_session_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    burn_track* track = burn_track_create();
    burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    burn_track_set_source(track, source);
    burn_session_add_track(session, track, BURN_POS_END);
    burn_track_free(track);
    burn_session_free(session);
    return disc;
}

void FreeBurnDisc(burn_disc* disc) {
    if (disc) burn_disc_free(disc);
}

void BurnWriter::Poll(int64_t total, int& lastTrack) {
    burn_progress p{};
    burn_drive_get_status(m_drive, &p);
    if (p.track != lastTrack) {
        lastTrack = p.track;
        m_events.Raise(DRAVIX_EVENT_MARKER, nullptr, nullptr);
    }
    // Sectors become bytes: 100 sectors of 2,352 are 235,200.
    int64_t done = int64_t(p.sector) * blockBytes;
    if (p.sector > 0) m_events.Progress(DRAVIX_EVENT_WRITE_PROGRESS, done, total);
    if (p.buffer_capacity > 0) {
        // Libburn reports the free part of the buffer: 250 free of 1,000 is a fill of 750.
        uint32_t size = uint32_t(p.buffer_capacity), fill = uint32_t(p.buffer_capacity - p.buffer_available);
        m_events.Raise(DRAVIX_EVENT_BUFFER, &size, &fill);
    }
}

int BurnWriter::Write(burn_disc* disc, DravixResult& r) {
    // Clears messages left by earlier calls, so the error text below belongs to this write.
    BurnLibrary::TakeMessages();
    burn_write_opts* opts = burn_write_opts_new(m_drive);
    ScopeGuard freeOpts([opts] { burn_write_opts_free(opts); });
    burn_write_opts_set_perform_opc(opts, 0);
    burn_write_opts_set_underrun_proof(opts, underrunProof);
    burn_write_opts_set_multi(opts, closeDisc ? 0 : 1);
    // An image file is written like any other file: no fsync every 16 MB.
    burn_write_opts_set_stdio_fsync(opts, -1);
    char reasons[BURN_REASONS_LEN] = {};
    if (burn_write_opts_auto_write_type(opts, disc, reasons, 0) == BURN_WRITE_NONE)
        return r.Fail(EN_INVALID_STATE, std::string("the disc cannot take this write: ") + reasons);
    const int64_t total = int64_t(burn_disc_get_sectors(disc)) * blockBytes;
    burn_disc_write(opts, disc);
    while (burn_drive_get_status(m_drive, nullptr) == BURN_DRIVE_SPAWNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bool cancelled = false;
    // No track has this number, so the first poll raises a marker for track 0 as well.
    int lastTrack = -1;
    while (burn_drive_get_status(m_drive, nullptr) != BURN_DRIVE_IDLE) {
        // The cancel is sent once; the loop then goes on until the drive is idle, since the
        // options and the disc are in use until then.
        if (m_aborted && !cancelled) {
            burn_drive_cancel(m_drive);
            cancelled = true;
        }
        Poll(total, lastTrack);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int osErrno = 0;
    std::string messages = BurnLibrary::TakeMessages(&osErrno);
    // Checked before the result, so an aborted write is never reported as a success or as a drive
    // error.
    if (cancelled || m_aborted) return r.Fail(EN_USER_EXCEPTION, "the write was aborted");
    if (burn_drive_wrote_well(m_drive)) {
        m_events.Progress(DRAVIX_EVENT_WRITE_PROGRESS, total, total);
        return EN_SUCCESS;
    }
    // A system error (the file system of an image full) is named as the
    // other system calls' are: the target, then the system's reason.
    if (osErrno)
        return r.Fail(EN_SYSTEM_CALL_FAILED, target + ": " + std::strerror(osErrno) + " (" + messages + ")",
                      uint32_t(osErrno));
    return r.Fail(EN_FAILURE, messages.empty() ? "the write failed" : messages);
}

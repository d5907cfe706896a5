/*
 * Copies an audio disc, or a disc image file, into raw sectors plus a table of contents. Open
 * fills a Drive with the libcdio handles, TocOf turns the disc's absolute sector numbers into
 * positions counted from the first track's index 1, and Read adds that start back when it fetches
 * each batch. Batches come through paranoia for a drive and directly for an image file. The
 * sectors go to a CAtomicFile committed only after the last batch, and the table is written after
 * that commit, so this order decides what a failure leaves behind.
 */
#include "platform/cdcopy/CdImageReader.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/WriteBehind.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace CdImageReader {

namespace {

constexpr uint32_t kSectorBytes = CDIO_CD_FRAMESIZE_RAW;
constexpr uint32_t kBatch = 75;  // sectors written at once, one second of audio

// Frees from the top layer down, because paranoia reads through cdda and cdda through cdio. The
// cdda handle is closed by the variant that spares cdio, which is destroyed once, last. Null
// handles are skipped, so a half-opened Drive can simply go out of scope. Pass it by reference: a
// copy would free the handles twice.
struct Drive {
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* cdda = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    ~Drive() {
        if (paranoia) cdio_paranoia_free(paranoia);
        if (cdda) cdio_cddap_close_no_free_cdio(cdda);
        if (cdio) cdio_destroy(cdio);
    }
};

bool Open(const std::string& source, Drive& d, std::string& error) {
    // This is a libcdio global, so the setting holds for the whole process, not just for this
    // disc.
    cdio_loglevel_default = CDIO_LOG_ERROR;
    d.cdio = cdio_open(source.c_str(), DRIVER_UNKNOWN);
    if (!d.cdio) { error = source + ": not a disc libcdio can open"; return false; }
    d.cdda = cdio_cddap_identify_cdio(d.cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!d.cdda || cdio_cddap_open(d.cdda) != 0) { error = source + ": no audio disc"; return false; }
    return true;
}

// Example: with the first track at sector 32 and the second at 20032 with a pregap from 19882,
// track 2 gets index0 19850 and index1 20000, and track 1 gets 19850 sectors.
bool TocOf(CdIo_t* cdio, XmfToc& toc, uint32_t& firstSector, std::string& error) {
    track_t first = cdio_get_first_track_num(cdio), count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) { error = "the disc has no tracks"; return false; }
    lsn_t end = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    firstSector = uint32_t(cdio_get_track_lsn(cdio, first));
    toc = XmfToc{};
    toc.sectors = uint32_t(end) - firstSector;
    for (track_t t = first; t < first + count; ++t) {
        if (cdio_get_track_format(cdio, t) != TRACK_FORMAT_AUDIO) {
            error = "track " + std::to_string(t) + " is not audio: only audio CDs are copied";
            return false;
        }
        CopyImageTrack track{};
        // Numbers restart at 1 even when the disc's first track has a higher number.
        track.number = uint32_t(t - first + 1);
        track.index1 = uint32_t(cdio_get_track_lsn(cdio, t)) - firstSector;
        lsn_t pregap = cdio_get_track_pregap_lsn(cdio, t);
        // An unknown pregap, or one that begins before the first track's index 1, becomes index1.
        // Subtracting firstSector from it would wrap the unsigned position.
        track.index0 = pregap == CDIO_INVALID_LSN || pregap < lsn_t(firstSector) ? track.index1 : uint32_t(pregap) - firstSector;
        lsn_t next = t + 1 < first + count ? cdio_get_track_pregap_lsn(cdio, track_t(t + 1)) : CDIO_INVALID_LSN;
        // Without a known pregap the track runs to the next track's index 1, and the last track
        // runs to the lead-out.
        if (next == CDIO_INVALID_LSN) next = cdio_get_track_lsn(cdio, track_t(t + 1 < first + count ? t + 1 : CDIO_CDROM_LEADOUT_TRACK));
        track.sectors = uint32_t(next) - firstSector - track.index1;
        toc.tracks.push_back(track);
        // Pushed in step with toc.tracks, so both lists share an index.
        toc.trackTexts.push_back(CdText::OfTrack(cdio, t));
    }
    toc.discText = CdText::OfTrack(cdio, 0);
    return true;
}

// An image file has no scratches to read again: paranoia's checks only cost there.
bool IsImage(CdIo_t* cdio) {
    driver_id_t driver = cdio_get_driver_id(cdio);
    return driver == DRIVER_BINCUE || driver == DRIVER_CDRDAO || driver == DRIVER_NRG;
}

// The sectors as paranoia's reader reads them, at most a read's worth of the drive a call.
bool ReadStraight(cdrom_drive_t* cdda, uint32_t sector, uint32_t count, uint8_t* buffer) {
    for (uint32_t done = 0; done < count;) {
        // A call may return fewer sectors than asked, so the loop goes on from what arrived. With
        // nsectors 27, a batch of 75 is read as 27, 27 and 21. The lower bound of 1 keeps a
        // request from being empty.
        long n = cdio_cddap_read(cdda, buffer + size_t(done) * kSectorBytes, lsn_t(sector + done),
                                 std::min<long>(count - done, std::max(cdda->nsectors, 1)));
        if (n <= 0) return false;
        done += uint32_t(n);
    }
    return true;
}

// count sectors from sector on into the buffer: straight from an image,
// through paranoia (already at the sector) from a drive.
bool ReadBatch(Drive& d, uint32_t sector, uint32_t count, uint8_t* buffer) {
    // Only the straight path uses sector. Paranoia keeps its own position, so batches must be
    // asked for in order, without gaps, after the seek in Read.
    if (!d.paranoia) return ReadStraight(d.cdda, sector, count, buffer);
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t* samples = cdio_paranoia_read(d.paranoia, nullptr);
        if (!samples) return false;
        // Paranoia returns one sector in a buffer of its own, so it is copied out before the next
        // read.
        std::memcpy(buffer + size_t(i) * kSectorBytes, samples, kSectorBytes);
    }
    return true;
}

}  // namespace

bool ReadToc(const std::string& source, XmfToc& toc, uint32_t& firstSector, std::string& error) {
    Drive d;
    return Open(source, d, error) && TocOf(d.cdio, toc, firstSector, error);
}

bool Read(const std::string& source, const std::string& image, const Progress& progress,
          const std::atomic<bool>& cancel, std::string& error) {
    Drive d;
    XmfToc toc;
    uint32_t first = 0;
    if (!Open(source, d, error) || !TocOf(d.cdio, toc, first, error)) return false;
    if (!IsImage(d.cdio)) {
        d.paranoia = cdio_paranoia_init(d.cdda);
        if (!d.paranoia) { error = source + ": paranoia could not start"; return false; }
        // The full mode includes the NEVERSKIP bit and the exclusive or clears it: the checks stay
        // on, but paranoia may give up on a sector instead of retrying it without end.
        cdio_paranoia_modeset(d.paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        cdio_paranoia_seek(d.paranoia, int32_t(first), SEEK_SET);
    }
    CAtomicFile file;
    if (FAILED(file.OpenNoted(image))) { error = image + ": " + std::strerror(errno); return false; }
    std::vector<uint8_t> batch(kBatch * kSectorBytes);
    WriteBehind writeBehind; // the commit's sync then waits for the last few batches only
    for (uint32_t done = 0; done < toc.sectors;) {
        // Cancel is looked at once per batch, so up to 75 more sectors are read first. Returning
        // here skips the commit.
        if (cancel) { error = "cancelled"; return false; }
        uint32_t count = std::min(kBatch, toc.sectors - done);
        if (!ReadBatch(d, first + done, count, batch.data())) {
            error = source + ": sector " + std::to_string(first + done) + " cannot be read";
            return false;
        }
        // Counted before the write so that writeBehind and progress below both get the position
        // after this batch.
        done += count;
        if (!file.Write(batch.data(), size_t(count) * kSectorBytes)) { error = image + ": " + std::strerror(errno); return false; }
        writeBehind.Wrote(file.Descriptor(), int64_t(done) * kSectorBytes);
        if (progress) progress(done, toc.sectors);
    }
    std::string companion = XmfFile::CompanionOf(image);
    // The table comes after the commit, so a failed commit leaves the existing table untouched.
    if (FAILED(file.Commit())) { error = image + ": " + std::strerror(errno); return false; }
    if (XmfFile::Write(companion, toc, error)) return true;
    // An image is copied only with its table: without the new one neither stays.
    std::remove(image.c_str());
    std::remove(companion.c_str());
    return false;
}

}  // namespace CdImageReader

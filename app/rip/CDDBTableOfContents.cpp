// The table of contents and the disc id of the CDDB client, through libcdio.
#include "app/rip/CDDB.h"

#include <cdio/cdio.h>

#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool EndsWith(const std::string& path, const char* suffix)
{
    std::size_t n = std::strlen(suffix);
    // The size test comes first because the pointer would otherwise start before the string; a
    // path that is only the suffix does not match.
    return path.size() > n && ::strcasecmp(path.c_str() + path.size() - n, suffix) == 0;
}

// Opens the device node or image at the path or the nearest of its parents
// (empty: the default drive).
CdIo_t* OpenDisc(const std::string& path)
{
    if (path.empty())
        return cdio_open(nullptr, DRIVER_DEVICE);
    // Each round drops the last path component: "/music/a.cue/track01" is no file itself, so
    // "/music/a.cue" is tried next. The walk ends before the root, or at a relative name without a
    // slash.
    for (std::string source = path;;) {
        struct stat info;
        bool found = ::stat(source.c_str(), &info) == 0;
        if (found && S_ISBLK(info.st_mode))
            return cdio_open(source.c_str(), DRIVER_DEVICE);
        if (found && S_ISREG(info.st_mode) && EndsWith(source, ".cue"))
            return cdio_open_cue(source.c_str());
        if (found && S_ISREG(info.st_mode) && EndsWith(source, ".toc"))
            return cdio_open_cdrdao(source.c_str());
        std::size_t slash = source.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            break;
        source.erase(slash);
    }
    return nullptr;
}

// An absolute position (libcdio's LBA: the sector number + 150) in MSF form.
CCDDBTrackPosition PositionOf(lba_t lba)
{
    long frames = long(lba);
    // A minute has 60 * 75 = 4500 frames. Position 150 gives 0:02:00, and 16000 gives 3:33:25.
    return {int32_t(frames / 4500), int32_t((frames / 75) % 60), int32_t(frames % 75)};
}

bool HasAudioTrack(CdIo_t* cdio, track_t first, track_t last)
{
    for (track_t t = first; t <= last; ++t)
        if (cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO)
            return true;
    return false;
}

} // namespace

bool CCDDB::ReadTableOfContents(const std::string& drive, std::vector<CCDDBTrackPosition>& tracks)
{
    tracks.clear();
    CdIo_t* cdio = OpenDisc(drive);
    m_lastError = cdio ? 0 : 1;
    if (!cdio)
        return false;
    track_t first = cdio_get_first_track_num(cdio);
    track_t count = cdio_get_num_tracks(cdio);
    // The order matters: the track range is walked only after both numbers proved valid, and a
    // count of at least 1 keeps the last track from falling below the first.
    bool ok = first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK && count >= 1 &&
              HasAudioTrack(cdio, first, track_t(first + count - 1));
    // Data tracks are listed too, since the disc id counts every track.
    for (track_t t = first; ok && t < first + count; ++t) {
        lba_t lba = cdio_get_track_lba(cdio, t);
        ok = lba != CDIO_INVALID_LBA;
        // An invalid position is stored as well, but it ends the loop and the list is cleared
        // below.
        tracks.push_back(PositionOf(lba));
    }
    lba_t leadOut = cdio_get_track_lba(cdio, CDIO_CDROM_LEADOUT_TRACK);
    ok = ok && leadOut != CDIO_INVALID_LBA;
    // The lead-out had to be read before this, as the handle is gone afterwards on success and
    // failure alike.
    cdio_destroy(cdio);
    if (!ok) {
        tracks.clear();
        m_lastError = 1;
        return false;
    }
    tracks.push_back(PositionOf(leadOut));
    return true;
}

std::vector<std::size_t> CCDDB::AudioTrackIndexes(const std::string& drive)
{
    std::vector<std::size_t> indexes;
    CdIo_t* cdio = OpenDisc(drive);
    if (!cdio)
        return indexes;
    const track_t first = cdio_get_first_track_num(cdio), count = cdio_get_num_tracks(cdio);
    // Indexes count from the disc's first track number: with data on track 1 and audio on 2 and 3
    // the result is 1 and 2. Invalid track numbers give an empty list.
    for (track_t t = first; first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK && t < first + count; ++t)
        if (cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO)
            indexes.push_back(std::size_t(t - first));
    cdio_destroy(cdio);
    return indexes;
}

uint32_t CCDDB::ComputeDiscId(const std::vector<CCDDBTrackPosition>& tracks)
{
    // One track and the lead-out are the least an id can be built from; 0 stands for no id.
    if (tracks.size() < 2)
        return 0;
    std::size_t count = tracks.size() - 1;
    uint32_t checksum = 0;
    // Adds the decimal digits of each track's start in whole seconds: 3:33 is 213 seconds and adds
    // 2 + 1 + 3 = 6. The lead-out is left out.
    for (std::size_t i = 0; i < count; ++i)
        for (int seconds = tracks[i].minutes * 60 + tracks[i].seconds; seconds > 0; seconds /= 10)
            checksum += uint32_t(seconds % 10);
    const CCDDBTrackPosition& leadOut = tracks.back();
    // Frames are dropped from both positions before subtracting, so the length can differ from one
    // rounded after the subtraction.
    uint32_t length = uint32_t((leadOut.minutes * 60 + leadOut.seconds) - (tracks[0].minutes * 60 + tracks[0].seconds));
    // Tracks at 0:02 and 3:33 with the lead-out at 7:00 give checksum 8, length 418 (0x1A2) and
    // count 2, so the id is 0x0801A202.
    return ((checksum % 255) << 24) | (length << 8) | uint32_t(count);
}

bool CCDDB::GetDiscId(const std::string& drive, uint32_t& discId)
{
    std::vector<CCDDBTrackPosition> tracks;
    // On failure discId keeps the caller's value.
    if (!ReadTableOfContents(drive, tracks))
        return false;
    discId = ComputeDiscId(tracks);
    return true;
}

/*
 * Turns a path into an open audio CD or disc image and reads raw sectors from it. Open climbs the
 * path to the first usable source; OpenSource then sets up the libcdio handle, the drive on top of
 * it, the track list and, for a device only, the paranoia reader. Read goes through that reader if
 * it exists and straight to the drive otherwise. Each handle rests on the one before, so Close
 * frees them in reverse order.
 */
#include "platform/filters/CdAudioDisc.h"

#include "platform/dshow/DShowErrors.h"
#include "platform/win/FileIo.h"
#include "platform/win/ScopeGuard.h"
#include "platform/win/WinErrors.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Case is ignored, and something must precede the suffix: ".cue" alone fails, "a.CUE" passes.
bool HasSuffix(const std::string& path, const char* suffix)
{
    std::size_t n = std::strlen(suffix);
    return path.size() > n && ::strcasecmp(path.c_str() + path.size() - n, suffix) == 0;
}

bool IsImage(const std::string& path)
{
    return HasSuffix(path, ".cue") || HasSuffix(path, ".toc");
}

bool IsDevice(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode);
}

bool IsFile(const std::string& path)
{
    return IsReadableRegularFile(path);
}

// Whether the data files of an image exist: those it names (FILE "x" ...)
// and, for a cue, the bin named after it, which libcdio reads.
bool DataFilesPresent(const std::string& image)
{
    // For "/m/disc.cue" this asks for "/m/disc.bin", whatever the FILE lines name.
    if (HasSuffix(image, ".cue") && !IsFile(image.substr(0, image.size() - 4) + ".bin"))
        return false;
    // Without a slash, npos + 1 wraps to 0 and the folder is empty, so names are relative to the
    // working directory.
    std::string folder = image.substr(0, image.find_last_of('/') + 1);
    std::ifstream in(image);
    for (std::string line; std::getline(in, line);) {
        std::size_t key = line.find_first_not_of(" \t");
        if (key == std::string::npos || line.compare(key, 4, "FILE") != 0)
            continue;
        // If there is no opening quote, open + 1 wraps to 0; the check below then drops the line.
        std::size_t open = line.find('"', key), close = line.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::string name = line.substr(open + 1, close - open - 1);
        if (!IsFile(name.front() == '/' ? name : folder + name))
            return false;
    }
    return true;
}

} // namespace

CCdAudioDisc::~CCdAudioDisc()
{
    Close();
}

void CCdAudioDisc::Close()
{
    if (m_paranoia)
        cdio_paranoia_free(m_paranoia);
    // This variant leaves the libcdio handle alone, which is destroyed separately below; the plain
    // close would free it too.
    if (m_drive)
        cdio_cddap_close_no_free_cdio(m_drive);
    if (m_cdio)
        cdio_destroy(m_cdio);
    // Cleared pointers make a repeated Close harmless: Open, a failed OpenSource and the
    // destructor all call it.
    m_paranoia = nullptr;
    m_drive = nullptr;
    m_cdio = nullptr;
    m_tracks.clear();
    m_next = -1;
}

HRESULT CCdAudioDisc::Open(const std::string& path)
{
    Close();
    for (std::string source = path; !source.empty();) {
        bool image = IsImage(source) && IsFile(source);
        // The first match decides: if it fails to open, its error is returned and no parent is
        // tried.
        if (image || IsDevice(source))
            return OpenSource(source, image);
        std::size_t slash = source.find_last_of('/');
        // The search ends before the root: "/a/b" is followed by "/a", then it stops.
        if (slash == std::string::npos || slash == 0)
            break;
        source.erase(slash);
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT CCdAudioDisc::OpenSource(const std::string& source, bool image)
{
    // libcdio's image parsers keep their place in the file in static state
    // (strtok): discs are opened one at a time in the process.
    static std::mutex opening;
    std::lock_guard<std::mutex> lock(opening);
    if (!image)
        m_cdio = cdio_open(source.c_str(), DRIVER_DEVICE);
    else
        m_cdio = HasSuffix(source, ".cue") ? cdio_open_cue(source.c_str()) : cdio_open_cdrdao(source.c_str());
    // No guard is needed yet, as nothing is open; for an image, a missing data file is told apart
    // from an unusable format.
    if (!m_cdio)
        return image && !DataFilesPresent(source) ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                                                  : VFW_E_INVALID_FILE_FORMAT;
    // A failure closes what was opened and drops the tracks read so far.
    ScopeGuard closeOnFailure([this] { Close(); });
    m_drive = cdio_cddap_identify_cdio(m_cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!m_drive || cdio_cddap_open(m_drive) != 0)
        return VFW_E_INVALID_FILE_FORMAT;
    long leadout = cdio_get_track_lsn(m_cdio, CDIO_CDROM_LEADOUT_TRACK);
    const cdtext_t* text = cdio_get_cdtext(m_cdio);
    for (track_t t = 1; t <= cdio_cddap_tracks(m_drive); ++t) {
        // Data tracks are left out, so an index in m_tracks is not the track number: if track 1 is
        // data, track 2 has index 0.
        if (!cdio_cddap_track_audiop(m_drive, t))
            continue;
        Track track{t, cdio_cddap_track_firstsector(m_drive, t), cdio_cddap_track_lastsector(m_drive, t), {}};
        // The last sector is inclusive: with the lead-out at 1000, a track may end at 999 at most.
        if (track.last < track.first || track.last >= leadout)
            return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
        const char* title = text ? cdtext_get_const(text, CDTEXT_FIELD_TITLE, t) : nullptr;
        track.title = title ? title : "";
        m_tracks.push_back(std::move(track));
    }
    if (m_tracks.empty())
        return VFW_E_INVALID_FILE_FORMAT;
    // An image has nothing to verify: its sectors are read straight.
    if (!image) {
        m_paranoia = cdio_paranoia_init(m_drive);
        if (!m_paranoia)
            return E_OUTOFMEMORY;
        // FULL includes NEVERSKIP, so the XOR clears that bit: paranoia may give up on a bad
        // sector instead of retrying it without end.
        cdio_paranoia_modeset(m_paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    }
    closeOnFailure.Dismiss();
    return S_OK;
}

// As paranoia's reader reads, at most a read's worth of the drive a call.
HRESULT CCdAudioDisc::ReadStraight(long sector, int count, BYTE* buffer)
{
    for (int done = 0; done < count;) {
        // A call may return fewer sectors than asked, so the loop goes on from what arrived: 60
        // sectors with nsectors at 25 take at least three calls, of 25, 25 and 10. The lower bound
        // of 1 keeps the request from being empty.
        long n = cdio_cddap_read(m_drive, buffer + std::size_t(done) * kSectorBytes, sector + done,
                                 std::min(count - done, std::max(m_drive->nsectors, 1)));
        if (n <= 0)
            return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
        done += int(n);
    }
    return S_OK;
}

HRESULT CCdAudioDisc::Read(long sector, int count, BYTE* buffer)
{
    if (!m_drive)
        return E_UNEXPECTED;
    if (!m_paranoia)
        return ReadStraight(sector, count, buffer);
    // Reads that follow on need no seek: 10 sectors from 100 leave m_next at 110, where the next
    // read usually starts.
    if (sector != m_next) {
        cdio_paranoia_seek(m_paranoia, sector, SEEK_SET);
        m_next = sector;
    }
    for (int i = 0; i < count; ++i) {
        // At most 20 retries a sector. The samples lie in paranoia's own buffer, valid only until
        // its next call, so they are copied at once.
        int16_t* samples = cdio_paranoia_read_limited(m_paranoia, nullptr, 20);
        if (!samples) {
            // The reader's position no longer counts as known; -1 matches no real sector and
            // forces a seek at the next read.
            m_next = -1;
            return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
        }
        std::memcpy(buffer + std::size_t(i) * kSectorBytes, samples, kSectorBytes);
        ++m_next;
    }
    return S_OK;
}

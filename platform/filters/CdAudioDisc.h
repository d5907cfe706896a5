// An audio CD opened through libcdio: a drive or a cue/toc image found at a
// path or one of its parents, its audio tracks, CD-Text titles, and the
// sectors read through libcdio-paranoia (full paranoia on a drive; an image
// is read straight, many sectors a call).
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

struct _CdIo;
struct cdrom_drive_s;
struct cdrom_paranoia_s;

class CCdAudioDisc {
public:
    static constexpr int kSectorBytes = 2352;
    static constexpr int kSectorsPerSecond = 75;

    struct Track {
        int number; // on the disc, from 1
        long first; // sectors, first and last inclusive
        long last;
        std::string title; // CD-Text, UTF-8; empty without
    };

    CCdAudioDisc() = default;
    CCdAudioDisc(const CCdAudioDisc&) = delete;
    CCdAudioDisc& operator=(const CCdAudioDisc&) = delete;
    ~CCdAudioDisc();

    // Opens the path, dropping trailing components until libcdio opens a
    // device node or a ".cue"/".toc" image. A disc without audio tracks is
    // VFW_E_INVALID_FILE_FORMAT; an image whose data file is missing,
    // ERROR_FILE_NOT_FOUND; one whose data ends before its last track,
    // ERROR_HANDLE_EOF.
    HRESULT Open(const std::string& path);
    const std::vector<Track>& Tracks() const { return m_tracks; }

    // Reads `count` sectors from `sector` on into the buffer (kSectorBytes
    // each, little-endian 16-bit stereo).
    HRESULT Read(long sector, int count, BYTE* buffer);

private:
    HRESULT OpenSource(const std::string& source, bool image);
    HRESULT ReadStraight(long sector, int count, BYTE* buffer);
    void Close();

    _CdIo* m_cdio = nullptr;
    cdrom_drive_s* m_drive = nullptr;
    cdrom_paranoia_s* m_paranoia = nullptr;
    std::vector<Track> m_tracks;
    long m_next = -1; // the sector paranoia reads next (a drive only)
};

// Audio discs as cue/bin images: the table of contents through libcdio and a
// writer that decodes audio files into a bin file with its cue sheet.
#pragma once

#include "platform/discdevice/CdText.h"
#include "platform/discdevice/DiscDrive.h"

#include <atomic>
#include <string>
#include <vector>

struct CueTrack {
    uint32_t index0 = 0;   // first sector of the pregap
    uint32_t index1 = 0;   // first sector of the track
    uint32_t sectors = 0;  // from index 1 to the next track's pregap
    bool data = false;
    CdTextEntry text;
};

namespace CueBinImage {

constexpr uint32_t kSectorBytes = 2352;

// The tracks of a cue sheet (or any image libcdio opens), with their CD-Text
// and, when asked, the disc's; false with the reason.
bool ReadToc(const std::string& cue, std::vector<CueTrack>& tracks, std::string& error,
             CdTextEntry* discText = nullptr);

// Decodes the tracks into bin (replacing it, or appending to the tracks of an
// existing cue when append is set) and writes the cue sheet next to it, with
// CD-Text from the files' tags (the disc's as the first tracks gave it).
// Progress goes out as write-progress events; abort stops between blocks.
int Write(const std::string& bin, const std::string& cue, const std::vector<AudioTrack>& tracks, bool append,
          const DravixEvents& events, const std::atomic<bool>& aborted, DravixResult& r);

// Copies the audio tracks of a libcdio image (a cue sheet or a drive) into
// bin and cue, CD-Text included.
int Copy(const std::string& source, const std::string& bin, const std::string& cue,
         const DravixEvents& events, const std::atomic<bool>& aborted, DravixResult& r);

// The cue sheet text for tracks stored in the bin file of that name.
std::string CueText(const std::string& binName, const std::vector<CueTrack>& tracks,
                    const CdTextEntry& discText = {});

}  // namespace CueBinImage

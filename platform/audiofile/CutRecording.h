// A recording cut short (its program killed while it wrote) made whole as a
// stop at that moment would have left it: its head as written (the tags),
// its audio up to the last whole unit, the sizes its header gives made
// right. MP3 and MP2: MPEG audio frames after an ID3v2 tag; Ogg: whole
// pages; WAV: whole sample frames of the data chunk, the RIFF and data
// sizes written. The start's clean-up calls it (CUnfinishedFile's
// finisher) before it gives the file its name.
#pragma once

#include <string>

namespace audiofile {

// Through a descriptor opened for reading and writing; false when the file
// is not of the container (it is then left as it is) or cannot be changed.
bool FinishCutRecording(int fd, const std::string& container);

} // namespace audiofile

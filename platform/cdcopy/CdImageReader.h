// Reads an audio CD (a drive's device node or a cue sheet) with
// libcdio-paranoia into a ".xmd" image of 2352-byte sectors, from the first
// track's start to the disc's end, and its ".xmf" table of contents. A drive
// is read with full paranoia; an image file, which has nothing to verify,
// straight.
#pragma once

#include "platform/cdcopy/XmfFile.h"

#include <atomic>
#include <functional>
#include <string>

namespace CdImageReader {

// done and total sectors, now and then and once at the end.
using Progress = std::function<void(uint32_t done, uint32_t total)>;

// False with the reason; a failed or cancelled read leaves no image and no
// table behind (and an existing pair as it was, unless only the table failed
// once the new image had taken its place: then neither stays).
bool Read(const std::string& source, const std::string& image, const Progress& progress,
          const std::atomic<bool>& cancel, std::string& error);

// The table of contents of a disc, positions from its first track's start.
bool ReadToc(const std::string& source, XmfToc& toc, uint32_t& firstSector, std::string& error);

}  // namespace CdImageReader

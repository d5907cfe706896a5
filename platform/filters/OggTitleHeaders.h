// The header pages an Ogg Vorbis recording opens with: its chain link's
// identification and setup headers, and a comment header of its own that
// names the recorded title (ARTIST, TITLE, ALBUM) in place of the link's,
// keeping the link's vendor and other comments.
#pragma once

#include "platform/filters/RadioRecorder.h"

#include <cstdint>
#include <vector>

// The link's header pages with the title's comments; the pages as they
// came when they do not hold the three Vorbis headers, or the title is
// empty.
std::vector<std::uint8_t> OggHeadersWithTitle(const std::vector<std::uint8_t>& headerPages, const TitleParts& title);

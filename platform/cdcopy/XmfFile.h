// The ".xmf" companion of a ".xmd" image: the table of contents of the
// sectors the image holds (format in docs/cd-copy.md).
#pragma once

#include "platform/cdcopy/CopyEngine.h"
#include "platform/discdevice/CdText.h"

#include <string>
#include <vector>

struct XmfToc {
    uint32_t sectors = 0;                  // in the image
    std::vector<CopyImageTrack> tracks;    // positions from the image's start
    CdTextEntry discText;                  // the disc's CD-Text
    std::vector<CdTextEntry> trackTexts;   // each track's, as many as tracks
};

namespace XmfFile {

// The companion's path: the image's with ".xmd" (any case) replaced by
// ".xmf", or ".xmf" appended.
std::string CompanionOf(const std::string& image);
std::string Format(const XmfToc& toc);
// False with the reason for a text that is not a consistent table.
bool Parse(const std::string& text, XmfToc& toc, std::string& error);
bool Read(const std::string& path, XmfToc& toc, std::string& error);
// Written whole or not at all.
bool Write(const std::string& path, const XmfToc& toc, std::string& error);

}  // namespace XmfFile

// The ID3v2.3 tag a recorded MP3 file opens with: its title, artist and
// album as text frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TitleParts;

// Empty when every part is empty. Texts are UTF-8; a frame is written in
// ISO-8859-1 when its text fits, else in UTF-16 with a byte-order mark.
std::vector<std::uint8_t> MakeId3Tag(const TitleParts& parts);

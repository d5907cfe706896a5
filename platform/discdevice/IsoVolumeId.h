// The volume name of a data disc in ISO 9660's primary descriptor. libisofs
// writes the one name it is given both there and in the Joliet descriptor;
// in the primary one it keeps only ISO 9660's d-characters and drops
// every other letter. The image stream is read through a source that puts
// the name made here into the primary descriptor, so Joliet keeps the whole
// name and ISO 9660 gets its nearest spelling.
#pragma once

#include <string>

namespace burn {
struct burn_source;
}

// The name in d-characters: letters with accents become their base letter
// ("ú" U, "ß" SS), lower case becomes upper case, every other character
// that is no letter A to Z, digit or "_" becomes "_"; at most 32 characters.
std::string IsoVolumeId(const std::string& utf8);

// A source that reads the inner one (and frees it with itself) and writes
// the volume identifier into the primary volume descriptor as it passes.
burn::burn_source* WithPrimaryVolumeId(burn::burn_source* inner, const std::string& volumeId);

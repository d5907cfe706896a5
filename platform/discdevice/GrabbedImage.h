// A data disc's image as a grab writes it: chunks read from the drive go
// into a file that takes the image's name only once it is whole and on the
// disk. A grab that fails, runs out of room or is aborted leaves no part of
// its image, and an image that stood at the name before stays as it was.
#pragma once

#include "platform/discdevice/DravixObject.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace GrabbedImage {

// Reads up to want bytes from offset on into the buffer and sets got;
// EN_SUCCESS, or the failure set in r.
using ReadChunk = std::function<int(int64_t offset, char* buffer, int64_t want, int64_t& got, DravixResult& r)>;

// Reads the total bytes chunk by chunk into the image at path, raising a
// progress event after each; EN_SUCCESS or the failure set in r.
int Write(const std::string& path, int64_t total, int64_t chunk, const ReadChunk& read, const DravixEvents& events,
          const std::atomic<bool>& aborted, DravixResult& r);

}  // namespace GrabbedImage

// Writes a ".xmd" image with its ".xmf" table of contents to a writer of the
// disc-device layer (a file-backed writer gets a cue/bin image), and erases
// a writer's disc.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace CdImageWriter {

// done and total bytes of the write.
using Progress = std::function<void(int64_t done, int64_t total)>;

// False with the reason. The image stays as it is.
bool Write(const std::string& image, const uint8_t address[4], const Progress& progress,
           const std::atomic<bool>& cancel, std::string& error);

// Erases the disc of the writer at the address; false with the reason.
bool Erase(const uint8_t address[4], bool quick, std::string& error);

}  // namespace CdImageWriter

// A file that an encoder writes and seeks in, which its owner opened and
// closes: the caller's own, or a FileSink.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audiofile {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Put(const uint8_t* data, std::size_t size) = 0;
    // fseek's whence; the position after the seek, negative on failure.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    virtual int64_t Size() const = 0;
};

} // namespace audiofile

// The file a path names as a ByteSink, written through its descriptor; its
// close puts the file on the disk, so that a file reported written is there.
#pragma once

#include "platform/audiofile/ByteSink.h"

#include <string>

namespace audiofile {

class FileSink : public ByteSink {
public:
    // Creates (or empties) the file; IsOpen() tells whether it could.
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Put(const uint8_t* data, std::size_t size) override;
    int64_t Seek(int64_t offset, int whence) override;
    int64_t Size() const override;
    // Syncs and closes the file; false when the disk refused either.
    bool Close();

private:
    int m_fd;
};

} // namespace audiofile

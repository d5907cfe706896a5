// Archives over real files in a temporary folder: store through an archive
// and get the file's bytes, or load from a file holding given bytes.
#pragma once

#include "platform/win/Archive.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

// A string of the given byte values.
inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

class ArchiveFile {
public:
    template <typename Write> std::string Store(Write write, UINT bufferSize = CArchive::kDefaultBufferSize)
    {
        std::string path = NextPath();
        Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        CArchive ar(file.fd, CArchive::store, bufferSize);
        write(ar);
        ar.Close();
        return ReadWholeFile(path);
    }

    template <typename Read>
    void Load(const std::string& bytes, Read read, UINT bufferSize = CArchive::kDefaultBufferSize)
    {
        std::string path = NextPath();
        std::ofstream(path, std::ios::binary) << bytes;
        Descriptor file(::open(path.c_str(), O_RDONLY));
        CArchive ar(file.fd, CArchive::load, bufferSize);
        read(ar);
    }

private:
    struct Descriptor {
        explicit Descriptor(int f) : fd(f) {}
        ~Descriptor() { ::close(fd); }
        int fd;
    };

    std::string NextPath() { return m_dir.file("archive" + std::to_string(++m_files)); }

    TempDir m_dir;
    int m_files = 0;
};

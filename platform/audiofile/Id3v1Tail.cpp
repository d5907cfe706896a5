#include "platform/audiofile/Id3v1Tail.h"

#include <cstring>
#include <fstream>

Id3v1Tail Id3v1Tail::Read(const std::string& path)
{
    Id3v1Tail tail;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() < static_cast<std::streamoff>(kSize))
        return tail;
    in.seekg(-static_cast<std::streamoff>(kSize), std::ios::end);
    std::array<std::uint8_t, kSize> read{};
    if (in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(kSize)))
        tail.bytes = read;
    return tail;
}

bool Id3v1Tail::IsTag() const
{
    return std::memcmp(bytes.data(), "TAG", 3) == 0;
}

bool Id3v1Tail::AppendTo(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::ate);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(kSize));
    return static_cast<bool>(out.flush());
}

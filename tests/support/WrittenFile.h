// What a writer has written of a file so far. A recording is written
// beside its name, under a temporary one ("<name>.tmp-XXXXXX"), until it
// is whole; then it stands under its name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The bytes under the file's name, or while it is written, beside it; 0
// when neither is there.
inline std::uintmax_t WrittenBytes(const std::string& target)
{
    std::error_code ec;
    const std::uintmax_t whole = std::filesystem::file_size(target, ec);
    if (!ec)
        return whole;
    const std::filesystem::path path(target);
    const std::string prefix = path.filename().string() + ".tmp-";
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            const std::uintmax_t written = std::filesystem::file_size(entry.path(), ec);
            return ec ? 0 : written;
        }
    return 0;
}

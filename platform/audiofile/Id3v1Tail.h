// The last 128 bytes of an audio file: an ID3v1 tag when they begin with
// "TAG". An MP3 written from such a file gets them appended again, so the
// tag survives the encoder, which writes none.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct Id3v1Tail {
    static constexpr std::size_t kSize = 128;
    std::array<std::uint8_t, kSize> bytes{};

    // The file's last 128 bytes; all zero when it cannot be read or is shorter.
    static Id3v1Tail Read(const std::string& path);
    bool IsTag() const;
    // Appends the bytes at the end of an existing regular file and syncs it;
    // false with errno when it cannot be opened, written or synced (the file
    // then keeps its length).
    bool AppendTo(const std::string& path) const;
};

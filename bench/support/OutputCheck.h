// The checks of the benchmarks' outputs, read back by peers where a codec
// is involved: the PCM of a WAVE file, and the frames ffmpeg decodes from
// a compressed file.
#pragma once

#include "bench/support/ProcessCost.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// The bytes of the WAVE file's "data" chunk; empty when it has none.
inline std::string PcmOfWave(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto le32 = [&](std::size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::string();
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::size_t size = le32(at + 4);
        if (bytes.compare(at, 4, "data") == 0)
            return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return std::string();
}

// The stereo frames ffmpeg decodes from the file; -1 when it cannot.
inline long long DecodedFrames(const std::string& path)
{
    std::string command = "ffmpeg -v error -i " + Quoted(path) + " -f s16le -ac 2 - 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long long bytes = 0;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        bytes += (long long)n;
    return pclose(pipe) == 0 ? bytes / 4 : -1;
}

// Whether the file decodes to the frames expected, give or take an MP3
// frame (1152) of encoder delay or padding left in.
inline bool DecodesToLength(const std::string& path, long long expected)
{
    long long frames = DecodedFrames(path);
    bool ok = frames >= 0 && frames >= expected - 1152 && frames <= expected + 1152;
    if (!ok)
        std::fprintf(stderr, "%s: %lld frames decoded, %lld expected\n", path.c_str(), frames, expected);
    return ok;
}

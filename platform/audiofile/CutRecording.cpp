#include "platform/audiofile/CutRecording.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audiofile {

namespace {

// Reads what the file holds at an offset: as many bytes as are there.
std::vector<std::uint8_t> ReadAt(int fd, std::uint64_t offset, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, off_t(offset + got));
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

bool WriteAt(int fd, std::uint64_t offset, const void* data, std::size_t size)
{
    return ::pwrite(fd, data, size, off_t(offset)) == ssize_t(size);
}

std::uint64_t SizeOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}

// ---- MPEG audio

// The length of the frame whose header this is; 0 when it is none.
std::size_t MpegFrameLength(const std::uint8_t* h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (h[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // 2 and 2.5, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // 2 and 2.5, II and III
    };
    static const int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : layer == 3 ? 3 : 4;
    const long bitrate = kBitrates[table][bitrateIndex] * 1000L;
    const long rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 3)
        return std::size_t((12 * bitrate / rate + padding) * 4);
    const long factor = layer == 1 && !mpeg1 ? 72 : 144;
    return std::size_t(factor * bitrate / rate + padding);
}

// Where the frames begin: after an ID3v2 tag.
std::uint64_t AfterId3v2(int fd)
{
    const std::vector<std::uint8_t> h = ReadAt(fd, 0, 10);
    if (h.size() < 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3')
        return 0;
    const std::uint64_t size =
        std::uint64_t(h[6] & 0x7F) << 21 | std::uint64_t(h[7] & 0x7F) << 14 | std::uint64_t(h[8] & 0x7F) << 7 |
        std::uint64_t(h[9] & 0x7F);
    return 10 + size + ((h[5] & 0x10) ? 10 : 0);
}

// The end of the last whole frame, 0 when there is none: frames are walked
// from the first, and bytes between them that are no frame are passed over.
std::uint64_t MpegWholeEnd(int fd)
{
    const std::uint64_t size = SizeOf(fd);
    std::uint64_t at = AfterId3v2(fd), end = 0;
    constexpr std::size_t kBlock = 1 << 16;
    std::vector<std::uint8_t> block;
    std::uint64_t blockAt = 0;
    auto bytesAt = [&](std::uint64_t offset, std::size_t count) -> const std::uint8_t* {
        if (offset < blockAt || offset + count > blockAt + block.size()) {
            blockAt = offset;
            block = ReadAt(fd, offset, kBlock);
        }
        return offset + count <= blockAt + block.size() ? block.data() + (offset - blockAt) : nullptr;
    };
    while (at + 4 <= size) {
        const std::uint8_t* header = bytesAt(at, 4);
        const std::size_t length = header ? MpegFrameLength(header) : 0;
        if (length == 0) {
            ++at;
            continue;
        }
        if (at + length > size)
            break; // the frame the cut went through
        at += length;
        end = at;
    }
    return end;
}

bool FinishMpeg(int fd)
{
    const std::uint64_t end = MpegWholeEnd(fd);
    return end > 0 && ::ftruncate(fd, off_t(end)) == 0;
}

// ---- Ogg

// Where the next "OggS" begins after offset, or size when there is none:
// damaged bytes (zeros left by a power cut) are searched a block a read.
std::uint64_t NextPageMark(int fd, std::uint64_t offset, std::uint64_t size)
{
    constexpr std::size_t kBlock = 1 << 16;
    static const std::array<std::uint8_t, 4> kMark = {'O', 'g', 'g', 'S'};
    for (std::uint64_t from = offset + 1; from + kMark.size() <= size; from += kBlock - (kMark.size() - 1)) {
        const std::vector<std::uint8_t> block = ReadAt(fd, from, kBlock);
        const auto found = std::search(block.begin(), block.end(), kMark.begin(), kMark.end());
        if (found != block.end())
            return from + std::uint64_t(found - block.begin());
        if (block.size() < kBlock)
            break;
    }
    return size;
}

std::uint64_t OggWholeEnd(int fd)
{
    const std::uint64_t size = SizeOf(fd);
    std::uint64_t at = 0, end = 0;
    while (at + 27 <= size) {
        const std::vector<std::uint8_t> head = ReadAt(fd, at, 27 + 255);
        if (head.size() < 27 || head[0] != 'O' || head[1] != 'g' || head[2] != 'g' || head[3] != 'S' ||
            head[4] != 0) {
            at = NextPageMark(fd, at, size); // no page here: the next one is looked for
            continue;
        }
        const std::size_t segments = head[26];
        if (head.size() < 27 + segments)
            break;
        std::uint64_t length = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i)
            length += head[27 + i];
        if (at + length > size)
            break;
        at += length;
        end = at;
    }
    return end;
}

bool FinishOgg(int fd)
{
    const std::uint64_t end = OggWholeEnd(fd);
    return end > 0 && ::ftruncate(fd, off_t(end)) == 0;
}

// ---- WAV

bool FinishWav(int fd)
{
    const std::uint64_t size = SizeOf(fd);
    const std::vector<std::uint8_t> riff = ReadAt(fd, 0, 12);
    if (riff.size() < 12 || std::string(riff.begin(), riff.begin() + 4) != "RIFF" ||
        std::string(riff.begin() + 8, riff.end()) != "WAVE")
        return false;
    std::uint64_t at = 12;
    unsigned blockAlign = 0;
    while (at + 8 <= size) {
        std::vector<std::uint8_t> chunk = ReadAt(fd, at, 8);
        const std::string id(chunk.begin(), chunk.begin() + 4);
        const std::uint32_t length = Le32(chunk.data() + 4);
        if (id == "fmt ") {
            const std::vector<std::uint8_t> format = ReadAt(fd, at + 8, 16);
            if (format.size() < 16)
                return false;
            blockAlign = unsigned(format[12]) | unsigned(format[13]) << 8;
        } else if (id == "data") {
            if (blockAlign == 0)
                return false;
            // The data the writer got out before the cut, in whole frames.
            std::uint64_t data = (size - (at + 8)) / blockAlign * blockAlign;
            data = std::min<std::uint64_t>(data, (0xFFFFFFFFull - 36) / blockAlign * blockAlign);
            const std::uint64_t end = at + 8 + data;
            std::uint8_t sizes[4];
            PutLe32(sizes, std::uint32_t(data));
            if (!WriteAt(fd, at + 4, sizes, 4))
                return false;
            PutLe32(sizes, std::uint32_t(end - 8));
            return WriteAt(fd, 4, sizes, 4) && ::ftruncate(fd, off_t(end)) == 0;
        }
        at += 8 + std::uint64_t(length) + (length & 1);
    }
    return false;
}

} // namespace

bool FinishCutRecording(int fd, const std::string& container)
{
    if (container == "mp3" || container == "mp2")
        return FinishMpeg(fd);
    if (container == "ogg")
        return FinishOgg(fd);
    if (container == "wav")
        return FinishWav(fd);
    return false;
}

} // namespace audiofile

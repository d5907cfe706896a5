#include "platform/audiofile/CutRecording.h"

#include "platform/audiofile/WavHeader.h"
#include "platform/formats/MpegFrameHeader.h"
#include "platform/formats/OggPage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

bool PutLe32At(int fd, std::uint64_t offset, std::uint32_t value)
{
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = std::uint8_t(value >> (8 * i));
    return WriteAt(fd, offset, bytes, sizeof bytes);
}

// ---- Where the audio ends

// The end of the last extent that holds data: the holes of a sparse file
// are skipped by the file system, never read.
std::uint64_t EndOfExtents(int fd, std::uint64_t size)
{
    std::uint64_t end = 0;
    for (off_t at = 0;;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? end : size; // no more data, or no such search
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            return size;
        end = std::uint64_t(hole);
        at = hole;
    }
}

// A block of MPEG frames or Ogg pages always holds a byte that is not zero
// (a frame's sync, a page's "OggS"): a block of zeros lies in the tail.
constexpr std::uint64_t kZeroProbe = 1 << 16;
static_assert(kZeroProbe > formats::kMaxOggPageBytes + 4 && kZeroProbe > formats::kMaxMpegFrameBytes + 4);

bool IsZeros(const std::vector<std::uint8_t>& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Where the tail of zeros a power cut can leave begins, at or after `from`
// (the size when there is none): the first block of zeros is found by
// halving, so that the zeros cost a few reads however many there are.
std::uint64_t StartOfZeroTail(int fd, std::uint64_t from, std::uint64_t size)
{
    const std::uint64_t end = EndOfExtents(fd, size);
    if (end <= from)
        return from;
    const auto blockAt = [&](std::uint64_t i) { return ReadAt(fd, from + i * kZeroProbe, kZeroProbe); };
    std::uint64_t lo = 0, hi = (end - from + kZeroProbe - 1) / kZeroProbe;
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (IsZeros(blockAt(mid)))
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo == 0)
        return from;
    const std::vector<std::uint8_t> last = blockAt(lo - 1);
    const auto nonZero = std::find_if(last.rbegin(), last.rend(), [](std::uint8_t b) { return b != 0; });
    return from + (lo - 1) * kZeroProbe + std::uint64_t(last.rend() - nonZero);
}

// Where the audio before the cut ends, for the rule of its units.
struct AudioSpan {
    std::uint64_t from;     // where the first unit may begin
    std::uint64_t dataEnd;  // where the tail of zeros begins
    std::uint64_t fileEnd;
};

// The end of the unit that begins at `at` (the file's bytes from there, as
// many as `available`), 0 when none begins there.
using UnitEnd = std::uint64_t (*)(const std::uint8_t* at, std::size_t available, std::uint64_t offset,
                                  const AudioSpan& span);

// The end of the last whole unit, 0 when there is none: units are looked
// for from the end of the data backwards, so that the search costs what
// the damage after the last unit holds, not the file.
std::uint64_t LastUnitEnd(int fd, const AudioSpan& span, std::size_t longestUnit, UnitEnd unitEnd)
{
    constexpr std::uint64_t kBlock = 1 << 20;
    for (std::uint64_t top = span.dataEnd; top > span.from;) {
        const std::uint64_t at = top - std::min(top - span.from, kBlock);
        const std::vector<std::uint8_t> bytes = ReadAt(fd, at, std::size_t(top - at) + longestUnit);
        for (std::uint64_t p = std::min<std::uint64_t>(top, at + bytes.size()); p-- > at;) {
            const std::size_t i = std::size_t(p - at);
            if (const std::uint64_t end = unitEnd(bytes.data() + i, bytes.size() - i, p, span))
                return end;
        }
        top = at;
    }
    return 0;
}

bool CutAfterLastUnit(int fd, const AudioSpan& span, std::size_t longestUnit, UnitEnd unitEnd)
{
    const std::uint64_t end = LastUnitEnd(fd, span, longestUnit, unitEnd);
    return end > 0 && ::ftruncate(fd, off_t(end)) == 0;
}

AudioSpan SpanOf(int fd, std::uint64_t from)
{
    const std::uint64_t size = SizeOf(fd);
    return {from, StartOfZeroTail(fd, from, size), size};
}

// ---- MPEG audio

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

// A frame counts when the next frame's header follows it, or when the
// audio ends exactly with it (at the file's end or where the zeros begin).
std::uint64_t MpegFrameEnd(const std::uint8_t* at, std::size_t available, std::uint64_t offset, const AudioSpan& span)
{
    if (available < formats::kMpegHeaderBytes)
        return 0;
    const auto header = formats::ParseMpegFrameHeader(at);
    if (!header)
        return 0;
    const std::uint64_t end = offset + header->length;
    const bool follows =
        available >= header->length + formats::kMpegHeaderBytes && formats::NextMpegHeaderFollows(at, *header);
    return follows || end == span.fileEnd || end == span.dataEnd ? end : 0;
}

bool FinishMpeg(int fd)
{
    return CutAfterLastUnit(fd, SpanOf(fd, AfterId3v2(fd)), formats::kMaxMpegFrameBytes + formats::kMpegHeaderBytes,
                            &MpegFrameEnd);
}

// ---- Ogg

std::uint64_t OggPageEnd(const std::uint8_t* at, std::size_t available, std::uint64_t offset, const AudioSpan&)
{
    const std::size_t length = formats::WholeOggPage(at, available);
    return length ? offset + length : 0;
}

bool FinishOgg(int fd)
{
    return CutAfterLastUnit(fd, SpanOf(fd, 0), formats::kMaxOggPageBytes, &OggPageEnd);
}

// ---- WAV

// As a stop: the data written kept in whole sample frames, the header's
// sizes the most that 32 bits can say of it.
bool FinishWav(int fd)
{
    const std::uint64_t size = SizeOf(fd);
    unsigned blockAlign = 0;
    std::uint64_t data = 0; // where the data chunk's body begins
    const bool riff = WalkWavChunks(fd, int64_t(size), [&](const unsigned char* id, int64_t body, uint32_t) {
        if (std::memcmp(id, "fmt ", 4) == 0 && blockAlign == 0) {
            const std::vector<std::uint8_t> format = ReadAt(fd, std::uint64_t(body), 16);
            blockAlign = format.size() == 16 ? unsigned(format[12]) | unsigned(format[13]) << 8 : 0;
            return blockAlign != 0;
        }
        if (std::memcmp(id, "data", 4) == 0)
            data = std::uint64_t(body);
        return data == 0;
    });
    if (!riff || blockAlign == 0 || data == 0)
        return false;
    const std::uint64_t audio = (size - data) / blockAlign * blockAlign;
    const std::uint64_t said = std::min<std::uint64_t>(audio, (0xFFFFFFFFull - data) / blockAlign * blockAlign);
    return PutLe32At(fd, data - 4, std::uint32_t(said)) && PutLe32At(fd, 4, std::uint32_t(data - 8 + said)) &&
           ::ftruncate(fd, off_t(data + audio)) == 0;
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

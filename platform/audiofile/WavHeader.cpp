#include "platform/audiofile/WavHeader.h"

#include <array>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audiofile {

namespace {

// More chunks than any real header holds: past them the file is left to FFmpeg.
constexpr int kMaxChunks = 1024;
// A LIST chunk larger than this is left to FFmpeg.
constexpr int64_t kMaxInfoList = 1 << 20;
// FFmpeg looks for S/PDIF bursts in the first 64 KiB of integer samples.
constexpr int64_t kSpdifProbeBytes = 1 << 16;
constexpr uint16_t kFormatPcm = 1, kFormatFloat = 3, kFormatExtensible = 0xFFFE;
// The last twelve bytes of KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT, whose
// first four are the format tag.
constexpr unsigned char kSubtypeTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Le16(const unsigned char* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool ReadAt(int fd, int64_t at, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, off_t(at + int64_t(done)));
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool Is(const unsigned char* id, const char* name)
{
    return std::memcmp(id, name, 4) == 0;
}

// av_rescale's rounding: to the nearest, halves away from zero.
int64_t Rescale(int64_t value, int64_t times, int64_t over)
{
    return int64_t((__int128(value) * times + over / 2) / over);
}

// The fmt chunk's samples; false for a codec or layout left to FFmpeg.
bool ParseFormat(const std::vector<unsigned char>& fmt, WavHeader* header)
{
    if (fmt.size() < 16)
        return false;
    uint16_t tag = Le16(&fmt[0]);
    const int channels = Le16(&fmt[2]), bits = Le16(&fmt[14]), blockAlign = Le16(&fmt[12]);
    header->rate = int(Le32(&fmt[4]));
    header->byteRate = Le32(&fmt[8]);
    header->channels = channels;
    header->mask = kUnorderedChannels;
    if (tag == kFormatExtensible) {
        if (fmt.size() < 40 || Le16(&fmt[16]) < 22)
            return false;
        const int valid = Le16(&fmt[18]);
        const uint32_t mask = Le32(&fmt[20]);
        const unsigned char* subtype = &fmt[24];
        if ((valid != 0 && valid != bits) || std::memcmp(subtype + 4, kSubtypeTail, 12) != 0 ||
            Le16(subtype + 2) != 0)
            return false;
        tag = Le16(subtype);
        const uint32_t usual = channels == 1 ? 0x4 : channels == 2 ? 0x3 : 0;
        if (mask != 0 && (usual == 0 || mask != usual))
            return false;
        header->mask = mask == 0 ? kUnorderedChannels : 0;
    }
    if (channels < 1 || channels > 8 || header->rate <= 0 || blockAlign != channels * (bits / 8))
        return false;
    header->bytesPerSample = bits / 8;
    if (tag == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        header->type = bits == 8 ? SampleType::U8 : bits == 16 ? SampleType::S16 : SampleType::S32;
        return true;
    }
    if (tag == kFormatFloat && (bits == 32 || bits == 64)) {
        header->type = bits == 32 ? SampleType::Float : SampleType::Double;
        return true;
    }
    return false;
}

// A data chunk's size that a writer never filled in.
bool DataRunsToTheEnd(uint32_t size)
{
    return size == 0 || size == 0xFFFFFFFF;
}

// The field a RIFF INFO text gives, as libavformat names them.
bool InfoField(const unsigned char* id, TagField* field)
{
    static const std::array<std::pair<const char*, TagField>, 8> kFields = {{
        {"INAM", TagField::Title},
        {"IART", TagField::Artist},
        {"IPRD", TagField::Album},
        {"ICRD", TagField::Year},
        {"ICMT", TagField::Comment},
        {"IPRT", TagField::Track},
        {"ITRK", TagField::Track},
        {"IGNR", TagField::Genre},
    }};
    for (const auto& [name, value] : kFields)
        if (Is(id, name)) {
            *field = value;
            return true;
        }
    return false;
}

// The texts of a LIST "INFO" body (after its type), each up to its first
// zero byte; a later text of a field replaces an earlier one.
void ReadInfo(const std::vector<unsigned char>& list, AudioTags* tags)
{
    std::size_t at = 0;
    while (at + 8 <= list.size()) {
        const std::size_t size = Le32(&list[at + 4]);
        if (size > list.size() - at - 8)
            return;
        const std::size_t padded = std::min(size + (size & 1), list.size() - at - 8);
        TagField field;
        if (InfoField(&list[at], &field)) {
            const auto* text = reinterpret_cast<const char*>(&list[at + 8]);
            tags->Set(field, std::string(text, strnlen(text, padded)));
        }
        at += 8 + padded;
    }
}

// Whether the bytes hold an IEC 61937 burst's sync words (AC-3 or DTS sent
// as PCM), which FFmpeg then decodes.
bool HasSpdifSync(const std::vector<unsigned char>& bytes)
{
    static constexpr unsigned char kSync[4] = {0x72, 0xF8, 0x1F, 0x4E};
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], kSync, 4) == 0)
            return true;
    return false;
}

struct Walk {
    bool gotFormat = false;
    int dataChunks = 0;
    uint32_t dataSize = 0; // as the chunk says
    uint32_t factFrames = 0;
};

// One chunk of the walk; false when the file is left to FFmpeg.
bool Visit(int fd, const unsigned char* id, int64_t body, uint32_t size, WavHeader* header, Walk* walk)
{
    if (Is(id, "fmt ") && !walk->gotFormat) {
        std::vector<unsigned char> fmt(std::min<uint32_t>(size, 64));
        walk->gotFormat = true;
        return size >= 16 && ReadAt(fd, body, fmt.data(), fmt.size()) && ParseFormat(fmt, header);
    }
    if (Is(id, "data")) {
        header->dataStart = body;
        walk->dataSize = size;
        header->dataEnd = DataRunsToTheEnd(size) ? std::numeric_limits<int64_t>::max() : body + size;
        return ++walk->dataChunks == 1;
    }
    if (Is(id, "fact") && walk->factFrames == 0) {
        unsigned char count[4] = {};
        ReadAt(fd, body, count, 4);
        walk->factFrames = Le32(count);
        return true;
    }
    if (Is(id, "LIST") || Is(id, "list")) {
        if (size < 4 || size > kMaxInfoList)
            return false;
        std::vector<unsigned char> list(size);
        if (!ReadAt(fd, body, list.data(), list.size()))
            return false;
        if (Is(list.data(), "INFO"))
            ReadInfo(std::vector<unsigned char>(list.begin() + 4, list.end()), &header->tags);
        return true;
    }
    for (const char* theirs : {"id3 ", "ID3 ", "bext", "SMV0", "axml", "iXML"})
        if (Is(id, theirs))
            return false;
    return true;
}

// The length as libavformat gives it: the data chunk's size when the file
// holds it, else the fact chunk's count, else the bytes after the data's
// start at the header's byte rate.
int64_t LengthOf(const WavHeader& header, const Walk& walk)
{
    const int64_t bits = header.bytesPerSample * 8;
    const bool sized = walk.dataSize != 0 && walk.dataSize != 0xFFFFFFFF;
    if (sized && header.dataEnd <= header.fileSize)
        return int64_t(walk.dataSize) * 8 / (header.channels * bits);
    int64_t fact = walk.factFrames;
    if (sized && fact && (int64_t(walk.dataSize) * 8) / fact / header.channels > bits + 1)
        fact = 0;
    if (fact)
        return fact;
    if (header.byteRate == 0 || header.fileSize <= header.dataStart)
        return 0;
    return Rescale(header.fileSize - header.dataStart, int64_t(header.rate) * 8, int64_t(header.byteRate) * 8);
}

} // namespace

const char* WavHeader::CodecName() const
{
    switch (type) {
    case SampleType::U8: return "PCM unsigned 8-bit";
    case SampleType::S16: return "PCM signed 16-bit little-endian";
    case SampleType::S32:
        return bytesPerSample == 3 ? "PCM signed 24-bit little-endian" : "PCM signed 32-bit little-endian";
    case SampleType::Float: return "PCM 32-bit floating point little-endian";
    case SampleType::Double: return "PCM 64-bit floating point little-endian";
    }
    return "audio";
}

int64_t WavHeader::FileBitRate() const
{
    const int64_t micros = Rescale(lengthFrames, 1000000, rate);
    if (micros <= 0)
        return 0;
    return int64_t(double(fileSize) * 8.0 * 1000000.0 / double(micros));
}

bool WalkWavChunks(int fd, int64_t fileSize, const WavChunkVisit& visit)
{
    unsigned char riff[12];
    if (!ReadAt(fd, 0, riff, sizeof riff) || !Is(riff, "RIFF") || !Is(riff + 8, "WAVE"))
        return false;
    int64_t at = 12;
    for (int n = 0; n < kMaxChunks; ++n) {
        unsigned char chunk[8];
        if (at + 8 > fileSize || !ReadAt(fd, at, chunk, sizeof chunk))
            break;
        const uint32_t size = Le32(chunk + 4);
        if (!visit(chunk, at + 8, size))
            break;
        const bool toTheEnd = Is(chunk, "data") && DataRunsToTheEnd(size);
        const int64_t next = at + 8 + size;
        if (toTheEnd || next >= fileSize)
            break;
        at = next + (next & 1);
    }
    return true;
}

bool ReadWavHeader(int fd, WavHeader* header)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    *header = WavHeader{};
    header->fileSize = info.st_size;
    Walk walk;
    bool taken = true;
    if (!WalkWavChunks(fd, header->fileSize, [&](const unsigned char* id, int64_t body, uint32_t size) {
            return taken = Visit(fd, id, body, size, header, &walk);
        }) ||
        !taken)
        return false;
    if (!walk.gotFormat || walk.dataChunks != 1 || header->channels < 1)
        return false;
    if (header->type != SampleType::Float && header->type != SampleType::Double) {
        std::vector<unsigned char> head(std::size_t(
            std::max<int64_t>(0, std::min<int64_t>(kSpdifProbeBytes, header->fileSize - header->dataStart))));
        if (!ReadAt(fd, header->dataStart, head.data(), head.size()) || HasSpdifSync(head))
            return false;
    }
    header->lengthFrames = LengthOf(*header, walk);
    return true;
}

} // namespace audiofile

// The finishing of a recording cut short (FinishCutRecording) on files the
// encoders wrote, cut at a byte inside a unit or at its end and followed
// by what a cut can leave: nothing, zeros (written, or a hole of a sparse
// file), random bytes. It keeps every whole unit and nothing else.
#include "platform/audiofile/CutRecording.h"
#include "platform/formats/OggPage.h"
#include "support/CommandOutput.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Finish(const std::string& path, const std::string& container)
{
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0)
        return false;
    const bool finished = audiofile::FinishCutRecording(fd, container);
    ::close(fd);
    return finished;
}

std::uint64_t SizeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

// Where each unit of the file begins, and the file's end last: MPEG
// frames (MP3 and MP2) as ffprobe reads them, Ogg pages.
std::vector<std::uint64_t> UnitStarts(const std::string& path, const std::string& container)
{
    std::vector<std::uint64_t> starts;
    if (container != "ogg") {
        std::istringstream lines(
            CommandOutput("ffprobe -v error -show_entries packet=pos -of default=nw=1:nk=1 '" + path + "'"));
        for (std::string line; std::getline(lines, line);)
            starts.push_back(std::stoull(line));
    } else {
        const std::string bytes = ReadWholeFile(path);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        for (std::size_t at = 0, length; at < bytes.size() && (length = formats::WholeOggPage(data + at, bytes.size() - at));
             at += length)
            starts.push_back(at);
    }
    starts.push_back(SizeOf(path));
    return starts;
}

std::string RandomBytes(std::size_t size)
{
    std::mt19937 random(20240611);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = char(random());
    return bytes;
}

struct Recording {
    std::string path;
    std::string container;
    std::vector<std::uint64_t> units;
};

class CutRecordingTest : public ::testing::Test {
protected:
    // Twenty seconds of a tone, with a title, as ffmpeg's encoders write it.
    Recording Encoded(const std::string& container, const std::string& codec)
    {
        const std::string path = dir.file("toma." + container);
        CommandOutput("ffmpeg -v error -f lavfi -i 'sine=f=440:d=20' -ac 2 -c:a " + codec +
                      " -metadata title='Toma cortada' '" + path + "'");
        return {path, container, UnitStarts(path, container)};
    }

    TempDir dir;
};

TEST_F(CutRecordingTest, KeepsEveryWholeUnitAndNothingOfWhatTheCutLeft)
{
    enum Tail { None, Zeros, Sparse, Random };
    const struct {
        const char* name;
        bool insideTheUnit;
        Tail tail;
        std::uint64_t tailBytes;
    } cases[] = {
        {"at a unit's end", false, None, 0},
        {"inside a unit", true, None, 0},
        {"inside a unit, zeros", true, Zeros, 8 << 20},
        {"at a unit's end, zeros", false, Zeros, 300000},
        {"inside a unit, a hole of gigabytes", true, Sparse, 6ull << 30},
        {"inside a unit, random bytes", true, Random, 1 << 20},
    };
    for (const Recording& recording :
         {Encoded("mp3", "libmp3lame -b:a 128k"), Encoded("mp2", "mp2 -b:a 192k"), Encoded("ogg", "libvorbis")}) {
        ASSERT_GT(recording.units.size(), 10u) << recording.path;
        const std::string whole = ReadWholeFile(recording.path);
        // A unit well inside the file, and its end.
        const std::uint64_t unit = recording.units[recording.units.size() - 4],
                            unitEnd = recording.units[recording.units.size() - 3];
        for (const auto& c : cases) {
            if (c.tail == Zeros && !c.insideTheUnit && recording.container != "ogg")
                continue; // a frame's own last bytes may be zeros: the page's CRC tells, a frame cannot
            SCOPED_TRACE(recording.container + ", cut " + c.name);
            const std::string cut = dir.file("cortada." + recording.container);
            const std::uint64_t kept = c.insideTheUnit ? unit + (unitEnd - unit) / 2 : unitEnd;
            std::ofstream(cut, std::ios::binary | std::ios::trunc)
                << whole.substr(0, kept) << (c.tail == Zeros ? std::string(c.tailBytes, '\0') : "")
                << (c.tail == Random ? RandomBytes(c.tailBytes) : "");
            if (c.tail == Sparse) {
                ASSERT_EQ(::truncate(cut.c_str(), off_t(kept + c.tailBytes)), 0);
            }
            EXPECT_TRUE(Finish(cut, recording.container));
            EXPECT_EQ(SizeOf(cut), c.insideTheUnit ? unit : unitEnd);
            if (SizeOf(cut) < (1 << 30)) {
                EXPECT_TRUE(ReadWholeFile(cut) == whole.substr(0, SizeOf(cut))) << "what was kept changed";
            }
        }
    }
}

std::uint32_t Le32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A WAV cut short keeps its data in whole sample frames, as a stop does,
// more than 4 GiB of it too; the header's sizes say the data (the most 32
// bits can say), read back from the header's own bytes, as ffprobe takes a
// wrong RIFF size.
TEST_F(CutRecordingTest, AWavKeepsItsDataInWholeFramesAndItsHeaderSaysIt)
{
    const std::string path = dir.file("toma.wav");
    CommandOutput("ffmpeg -v error -f lavfi -i 'sine=f=440:d=2' -ac 2 -c:a pcm_s16le -metadata title='Toma' '" + path +
                  "'");
    const std::string whole = ReadWholeFile(path);
    const std::size_t data = whole.find("data") + 8;
    ASSERT_GT(data, 8u);
    ASSERT_LT(data, 1000u);
    const struct {
        const char* name;
        std::uint64_t size;
        std::uint64_t kept;
        std::uint32_t said;
    } cases[] = {
        {"inside a sample", whole.size() - 333, whole.size() - 336, std::uint32_t(whole.size() - 336 - data)},
        {"past 4 GiB", 4500000001ull, data + (4500000001ull - data) / 4 * 4, std::uint32_t((0xFFFFFFFFull - data) / 4 * 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cut = dir.file("cortada.wav");
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, std::min<std::uint64_t>(c.size, whole.size()));
        ASSERT_EQ(::truncate(cut.c_str(), off_t(c.size)), 0);
        EXPECT_TRUE(Finish(cut, "wav"));
        EXPECT_EQ(SizeOf(cut), c.kept);
        std::string header(data, '\0');
        std::ifstream(cut, std::ios::binary).read(header.data(), std::streamsize(data));
        EXPECT_EQ(Le32At(header, data - 4), c.said) << "the data chunk's size";
        EXPECT_EQ(Le32At(header, 4), data - 8 + c.said) << "the RIFF size";
        EXPECT_EQ(header.substr(8, data - 16), whole.substr(8, data - 16)) << "the rest of the header changed";
    }
}

} // namespace

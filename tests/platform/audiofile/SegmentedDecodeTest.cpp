// An MP3 file read on all cores gives exactly the samples a read on one
// core gives, whatever the rate, channels, bit rate mode and tags, for a
// file shorter than a segment, for one longer than the segments decoded
// ahead and for one with a damaged frame; the files made by sox and lame.
// What is decoded ahead stays within its bound whatever the cores. A
// segment whose decode fails fails the read.
#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/AudioFileReader.h"
#include "platform/audiofile/SegmentedDecoder.h"
#include "support/CommandOutput.h"
#include "support/TempDir.h"
#include "support/StartedThreads.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The samples of the whole file; the most threads that ran beside this one
// between two reads, if asked.
std::vector<int16_t> ReadWhole(const std::string& path, bool onAllCores, long* mostThreads = nullptr)
{
    const StartedThreads threads;
    audiofile::AudioFileReader reader;
    EXPECT_EQ(reader.Open(path, onAllCores), 0);
    std::vector<int16_t> samples;
    for (std::span<const int16_t> block; reader.Read(44100, &block) == 0 && !block.empty();) {
        samples.insert(samples.end(), block.begin(), block.end());
        if (mostThreads)
            *mostThreads = std::max(*mostThreads, long(threads.Running()));
    }
    return samples;
}

// Overwrites bytes at that fraction of the file: a frame there is damaged.
void Damage(const std::string& path, double at)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekp(std::streamoff(double(size) * at));
    file << std::string(300, char(0xA5));
}

// FFmpeg's bound on what one allocation may take (av_max_alloc), set in
// the libavutil the FFmpeg module loaded, until the end of the scope.
class FFmpegAllocationBound {
public:
    explicit FFmpegAllocationBound(std::size_t bound)
    {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; m_set == nullptr && std::getline(maps, line);) {
            const std::size_t path = line.find('/');
            if (path != std::string::npos && line.find("/libavutil.so", path) != std::string::npos)
                m_library = dlopen(line.substr(path).c_str(), RTLD_NOW | RTLD_NOLOAD);
            if (m_library)
                m_set = reinterpret_cast<void (*)(std::size_t)>(dlsym(m_library, "av_max_alloc"));
        }
        if (m_set)
            m_set(bound);
    }
    ~FFmpegAllocationBound()
    {
        if (m_set)
            m_set(INT_MAX);
        if (m_library)
            dlclose(m_library);
    }
    bool Set() const { return m_set != nullptr; }

private:
    void* m_library = nullptr;
    void (*m_set)(std::size_t) = nullptr;
};

struct Case {
    const char* name;
    int rate;
    int channels;
    double seconds;
    const char* lame; // the encoder's options
    double damagedAt = 0; // a fraction of the file, 0 for none
    const char* sound = nullptr; // sox's synth options for the same sound each run; random noise without
};

class SegmentedDecodeTest : public ::testing::TestWithParam<Case> {};

TEST_P(SegmentedDecodeTest, GivesTheSamplesOfOneDecode)
{
    const Case& c = GetParam();
    TempDir dir;
    const std::string wav = dir.file("in.wav"), mp3 = dir.file("in.mp3");
    CommandOutput(std::string("sox ") + (c.sound ? "-R" : "") + " -n -r " + std::to_string(c.rate) + " -c " +
                  std::to_string(c.channels) + " -b 16 '" + wav + "' synth " + std::to_string(c.seconds) + " " +
                  (c.sound ? c.sound : "pinknoise sine 300-3000 gain -8") + " 2>&1");
    CommandOutput(std::string("lame --quiet ") + c.lame + " '" + wav + "' '" + mp3 + "' 2>&1");
    if (c.damagedAt > 0)
        Damage(mp3, c.damagedAt);
    const std::vector<int16_t> serial = ReadWhole(mp3, false);
    ASSERT_GT(serial.size(), std::size_t(c.rate * c.channels) * std::size_t(c.seconds * 0.9));
    long mostThreads = 0;
    const std::vector<int16_t> segmented = ReadWhole(mp3, true, &mostThreads);
    // A segment's thread that handed its samples over may not have gone yet.
    EXPECT_LE(mostThreads, audiofile::SegmentedDecoder::kMostInFlight + 1);
    ASSERT_EQ(segmented.size(), serial.size());
    std::size_t firstDifference = 0;
    while (firstDifference < serial.size() && serial[firstDifference] == segmented[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, serial.size()) << "the samples differ from sample " << firstDifference;
}

INSTANTIATE_TEST_SUITE_P(
    Mp3Files, SegmentedDecodeTest,
    ::testing::Values(Case{"CbrStereo44k", 44100, 2, 20, "-b 192"},
                      Case{"VbrStereo48k", 48000, 2, 20, "-V 2"},
                      Case{"CbrMono32kLowRate", 32000, 1, 30, "-b 32 --resample 32"},
                      Case{"VbrMono44kId3v2", 44100, 1, 20, "-V 6 --add-id3v2 --tt Canción --ta Autora"},
                      Case{"CbrStereo48kNoLameTag", 48000, 2, 20, "-b 128 -t"},
                      Case{"VbrStereo32kNoLameTag", 32000, 2, 25, "-V 4 -t --id3v2-only --tt Título"},
                      Case{"ShorterThanASegment", 44100, 2, 3, "-b 160"},
                      // twelve segments, most of them decoded once one before has been taken
                      Case{"LongerThanTheReadAhead", 44100, 2, 80, "-b 128"},
                      Case{"DamagedFrameNearTheEnd", 44100, 2, 80, "-b 128", 0.97},
                      Case{"DamagedFrameInTheMiddle", 44100, 2, 20, "-b 128", 0.5},
                      // frame 508 of 769, in the lead-in the third segment decodes first;
                      // the frames after it fail too, as far as the segment's first, for
                      // these sounds
                      Case{"DamagedFrameInALeadIn", 44100, 2, 20, "-b 128", 0.661},
                      Case{"DamagedFramesToTheEndOfALeadIn", 44100, 2, 20, "-b 128", 0.661,
                           "pinknoise sine 400-4000 gain -9"},
                      Case{"DamagedFramesToTheEndOfAQuieterLeadIn", 44100, 2, 20, "-b 128", 0.661,
                           "pinknoise sine 400-4000 gain -10"},
                      Case{"DamagedFramesToTheEndOfALaterLeadIn", 44100, 2, 20, "-b 128", 0.664,
                           "brownnoise sine 300-3000 gain -8"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Once the file is open, FFmpeg may allocate no more than a few
// kilobytes at once: no segment's decoder can be made. Each segment's
// decode fails, and so does the read, at its first block; none is taken as
// a segment without samples.
TEST(SegmentedDecoderFailure, ASegmentWhoseDecodeFailsFailsTheRead)
{
    TempDir dir;
    const std::string wav = dir.file("in.wav"), mp3 = dir.file("in.mp3");
    CommandOutput("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 20 pinknoise gain -8 2>&1");
    CommandOutput("lame --quiet -b 128 '" + wav + "' '" + mp3 + "' 2>&1");
    audiofile::AudioFileReader reader;
    ASSERT_EQ(reader.Open(mp3, true), 0);
    const FFmpegAllocationBound bound(8192);
    ASSERT_TRUE(bound.Set()) << "libavutil is not loaded";
    std::span<const int16_t> block;
    EXPECT_EQ(reader.Read(44100, &block), kAudioFileDamaged);
    EXPECT_TRUE(block.empty());
}

} // namespace

// WAV files of plain samples are read straight, giving what the FFmpeg
// path gives for them to the last sample; what the straight reader leaves
// alone FFmpeg reads; converting a WAV file to MP3 or Ogg Vorbis maps no
// FFmpeg.
#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/AudioFilePtr.h"
#include "platform/audiofile/AudioFileReader.h"
#include "platform/audiofile/FFmpegAudioModule.h"
#include "platform/audiofile/WavFileDecoder.h"
#include "platform/com/Apartment.h"
#include "platform/com/SafeArray.h"
#include "platform/win/WideText.h"
#include "support/CommandOutput.h"
#include "support/FreshProcess.h"
#include "support/MappedLibraries.h"
#include "support/TaggedAudio.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

using namespace audiofile;

// What a decoder gives of a file, read in blocks of a tenth of a second.
struct Decoded {
    int rate = 0, channels = 0;
    int64_t frames = 0;
    std::string name;
    AudioTags tags;
    std::vector<int16_t> samples;
};

Decoded DecodeAll(AudioFileDecoder& decoder, int rate, int channels)
{
    Decoded d{decoder.FileRate(), decoder.FileChannels(), 0, decoder.FormatName(), decoder.Tags(), {}};
    EXPECT_EQ(decoder.SetTransferFormat(rate, channels), kAudioFileOk);
    d.frames = decoder.Frames();
    for (int guard = 0; guard < 100000; ++guard) {
        std::span<const int16_t> block;
        EXPECT_EQ(decoder.Read(std::size_t(rate / 10 * channels), &block), kAudioFileOk);
        if (block.empty())
            break;
        d.samples.insert(d.samples.end(), block.begin(), block.end());
    }
    return d;
}

void ExpectSame(const Decoded& straight, const Decoded& ffmpeg)
{
    EXPECT_EQ(straight.rate, ffmpeg.rate);
    EXPECT_EQ(straight.channels, ffmpeg.channels);
    EXPECT_EQ(straight.frames, ffmpeg.frames);
    EXPECT_EQ(straight.name, ffmpeg.name);
    EXPECT_EQ(straight.tags.values, ffmpeg.tags.values);
    ASSERT_EQ(straight.samples.size(), ffmpeg.samples.size());
    EXPECT_TRUE(straight.samples == ffmpeg.samples) << "the samples differ";
}

class WavFileDecoderTest : public ::testing::Test {
protected:
    std::string Sox(const std::string& name, const std::string& options, const std::string& effects = "")
    {
        const std::string path = dir.file(name);
        CommandOutput("sox -n " + options + " '" + path + "' synth 1.37 sine 440 sine 1250 " + effects + " 2>&1");
        return path;
    }

    // Both readers of the file, in its own format and in another; the file
    // must be one the straight reader takes.
    void ExpectBothReadersAgree(const std::string& path)
    {
        SCOPED_TRACE(path);
        for (int pass = 0; pass < 2; ++pass) {
            std::unique_ptr<AudioFileDecoder> straight = WavFileDecoder::Open(path);
            long error = -100;
            std::unique_ptr<AudioFileDecoder> ffmpeg = ffmpeg::OpenFile(path, false, &error);
            ASSERT_TRUE(straight) << "the straight reader left the file to FFmpeg";
            ASSERT_TRUE(ffmpeg) << error;
            const int rate = pass == 0 ? straight->FileRate() : 32000;
            const int channels = pass == 0 ? straight->FileChannels() : 1;
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
            const Decoded mine = DecodeAll(*straight, rate, channels);
            ExpectSame(mine, DecodeAll(*ffmpeg, rate, channels));
            EXPECT_GT(mine.samples.size(), 1000u);
        }
    }

    // The file with the four bytes at the offset replaced.
    std::string Patched(const std::string& from, const std::string& name, std::size_t at, uint32_t value)
    {
        std::string bytes = ReadWholeFile(from);
        for (int i = 0; i < 4; ++i)
            bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string Cut(const std::string& from, const std::string& name, std::size_t bytes)
    {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << ReadWholeFile(from).substr(0, bytes);
        return path;
    }

    TempDir dir;
};

TEST_F(WavFileDecoderTest, EverySampleFormatGivesTheSamplesOfTheFFmpegPath)
{
    const std::string formats[][2] = {
        {"u8.wav", "-r 22050 -c 1 -b 8 -e unsigned-integer"},
        {"s16.wav", "-r 44100 -c 2 -b 16"},
        {"s24.wav", "-r 48000 -c 2 -b 24"},        // WAVE_FORMAT_EXTENSIBLE
        {"s24-plain.wav", "-r 48000 -c 1 -b 24 -t wavpcm"},
        {"s32.wav", "-r 44100 -c 2 -b 32"},
        {"f32.wav", "-r 44100 -c 2 -b 32 -e floating-point"},
        {"f64.wav", "-r 8000 -c 1 -b 64 -e floating-point"},
        {"six.wav", "-r 44100 -c 6 -b 16 -t wavpcm"},
    };
    for (const auto& [name, options] : formats)
        ExpectBothReadersAgree(Sox(name, options));
    // Floats beyond full scale are clipped alike.
    ExpectBothReadersAgree(Sox("loud.wav", "-r 44100 -c 2 -b 32 -e floating-point", "gain 9"));
}

// A file cut inside a sample reads up to the cut; a data size never filled
// in (0 or 0xFFFFFFFF) runs to the file's end; the RIFF INFO tags are read.
TEST_F(WavFileDecoderTest, CutUnsizedAndTaggedFilesReadAsThroughFFmpeg)
{
    const std::string s24 = Sox("whole.wav", "-r 44100 -c 2 -b 24 -t wavpcm");
    const std::string s16 = Sox("plain.wav", "-r 44100 -c 2 -b 16");
    ExpectBothReadersAgree(Cut(s24, "cut.wav", 44 + 6 * 30001 + 4));
    ExpectBothReadersAgree(Patched(s16, "unsized.wav", 40, 0xFFFFFFFF));
    ExpectBothReadersAgree(Patched(s16, "zero.wav", 40, 0));
    const std::string tagged = dir.file("tagged.wav");
    ASSERT_TRUE(tagged::Make(tagged));
    ExpectBothReadersAgree(tagged);
    EXPECT_EQ(WavFileDecoder::Open(tagged)->Tags().values, tagged::Values());
}

TEST_F(WavFileDecoderTest, OtherWavCodecsAndFilesAreLeftToFFmpeg)
{
    const std::string adpcm = Sox("adpcm.wav", "-r 22050 -c 1 -e ima-adpcm");
    const std::string six = Sox("six-speakers.wav", "-r 44100 -c 6 -b 16"); // a channel mask of 5.1
    const std::string mp3 = dir.file("tone.mp3");
    CommandOutput("lame --quiet '" + Sox("source.wav", "-r 44100 -c 2 -b 16") + "' '" + mp3 + "'");
    for (const std::string& path : {adpcm, six, mp3, Cut(adpcm, "header.wav", 40)}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(WavFileDecoder::Open(path));
    }
    for (const std::string& path : {adpcm, six, mp3}) {
        SCOPED_TRACE(path);
        AudioFileReader reader;
        ASSERT_EQ(reader.Open(path), kAudioFileOk);
        std::span<const int16_t> block;
        ASSERT_EQ(reader.Read(4410 * std::size_t(reader.Channels()), &block), kAudioFileOk);
        EXPECT_FALSE(block.empty());
    }
}

// The converter form's path, a WAV file to MP3 and to Ogg Vorbis in its
// own format, maps no FFmpeg; an MP3 read then loads the module.
TEST_F(WavFileDecoderTest, ConvertingAWavFileToMp3OrOggVorbisMapsNoFFmpeg)
{
    CHECK_MAPS_IN_FRESH_PROCESS();
    ASSERT_FALSE(IsMapped("libavcodec")) << "the test program itself links FFmpeg";
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterAudioFile();
    const std::string wav = Sox("source.wav", "-r 44100 -c 2 -b 16");
    for (const char* out : {"out.mp3", "out.ogg"}) {
        SCOPED_TRACE(out);
        CAudioFilePtr reader, writer;
        reader.CreateInstance();
        writer.CreateInstance();
        reader.OpenRead(wav, 0, 1);
        writer.Create(dir.file(out), 0);
        for (;;) {
            SAFEARRAY* block = reader.ReadSamples(44100 * 2);
            const bool end = block->rgsabound[0].cElements == 0;
            if (!end)
                writer.WriteSamples(&block);
            SafeArrayDestroy(block);
            if (end)
                break;
        }
        writer.Close();
        // MP3: LAME's info frame first, which gives decoders the length.
        if (std::string(out) == "out.mp3") {
            const std::string head = ReadWholeFile(dir.file(out)).substr(0, 418);
            EXPECT_NE(head.find("Info"), std::string::npos);
            EXPECT_NE(head.find("LAME"), std::string::npos);
        }
        EXPECT_EQ(std::stol(CommandOutput("ffmpeg -v error -i '" + dir.file(out) +
                                          "' -f s16le - 2>/dev/null | wc -c")) / 4,
                  long(1.37 * 44100 + 0.5));
    }
    EXPECT_FALSE(IsMapped("libavcodec"));
    EXPECT_FALSE(IsMapped("libavformat"));
    EXPECT_FALSE(IsMapped("libswresample"));
    EXPECT_FALSE(IsMapped(kAudioFileFFmpegModule));

    AudioFileReader mp3;
    EXPECT_EQ(mp3.Open(dir.file("out.mp3")), kAudioFileOk);
    EXPECT_TRUE(IsMapped(kAudioFileFFmpegModule));
    EXPECT_TRUE(IsMapped("libavformat"));
    CoUninitialize();
}

} // namespace

namespace {

// A header claiming a rate no sound is sampled at (1 Hz: 176 KB of samples
// would convert to 24.5 hours) is refused as damaged, by the straight
// reader and by FFmpeg (A-law); from 1000 Hz on the file is read.
TEST_F(WavFileDecoderTest, ARateNoSoundHasIsRefused)
{
    const std::string plain = Sox("plain.wav", "-r 8000 -c 1 -b 16");
    const std::string alaw = Sox("alaw.wav", "-r 8000 -c 1 -e a-law");
    const struct {
        const std::string& from;
        uint32_t rate;
        long opened;
    } cases[] = {{plain, 1, kAudioFileDamaged},  {plain, 999, kAudioFileDamaged}, {plain, 1000, kAudioFileOk},
                 {alaw, 1, kAudioFileDamaged},   {alaw, 1000, kAudioFileOk}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.rate) + "-" + std::filesystem::path(c.from).filename().string();
        SCOPED_TRACE(name);
        const int bytesPerSecond = c.from == plain ? 2 : 1;
        const std::string path =
            Patched(Patched(c.from, name, 24, c.rate), name, 28, c.rate * uint32_t(bytesPerSecond));
        AudioFileReader reader;
        EXPECT_EQ(reader.Open(path), c.opened);
        EXPECT_EQ(reader.IsOpen(), c.opened == kAudioFileOk);
    }
}

} // namespace

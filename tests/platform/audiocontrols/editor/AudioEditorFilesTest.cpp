// The editor's files: what ffmpeg and sox make opens with their length,
// what the editor writes is read back by ffprobe and sox.
#include "platform/audiocontrols/AudioEditorFiles.h"
#include "platform/audiofile/AudioFile.h"
#include "platform/com/Apartment.h"
#include "support/ChannelTones.h"
#include "support/CommandOutput.h"
#include "support/FailingReads.h"
#include "platform/win/UnfinishedFiles.h"
#include "support/FailingCommit.h"
#include "support/FreshProcess.h"
#include "support/MappedLibraries.h"
#include "support/RefusedNotes.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/StartedThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Every change of the process's umask in this program is counted: a save
// must make none, since a file another thread creates meanwhile would get
// the mode of the umask of that moment.
static std::atomic<int> g_umaskCalls{0};
extern "C" mode_t umask(mode_t mask)
{
    ++g_umaskCalls;
    return mode_t(::syscall(SYS_umask, mask));
}

namespace {

using namespace audioeditor;

const Progress kQuiet = [](int) {};

// A file read whole, for the checks.
struct Loaded {
    AudioContent content;
    std::vector<int16_t> samples;
};

Loaded Load(const std::string& path, const OutputSettings& settings)
{
    Loaded loaded;
    loaded.content = LoadAudio(path, settings, kQuiet, [&](const int16_t* samples, std::size_t count) {
        loaded.samples.insert(loaded.samples.end(), samples, samples + count);
    });
    return loaded;
}

std::string Save(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples,
                 const OutputSettings& settings, const Progress& progress = kQuiet)
{
    auto read = std::make_shared<std::size_t>(0);
    const SampleSource source{samples.size(), [&samples, read](int16_t* to, std::size_t room) {
                                  const std::size_t count = std::min(room, samples.size() - *read);
                                  std::copy_n(samples.begin() + long(*read), count, to);
                                  *read += count;
                                  return count;
                              }};
    return SaveAudio(path, rate, channels, source, {}, settings, progress);
}

// Frames a peer decodes from a file (its own rate; mono or stereo given).
long PeerFrames(const std::string& input, int channels)
{
    const std::string pcm = CommandOutput("ffmpeg -v error " + input + " -f s16le -acodec pcm_s16le - 2>/dev/null");
    return long(pcm.size() / (2 * std::size_t(channels)));
}

std::string Probe(const std::string& path, const std::string& entry)
{
    std::string out = CommandOutput("ffprobe -v error -select_streams a:0 -show_entries " + entry +
                                    " -of default=nw=1:nk=1 '" + path + "' 2>/dev/null");
    return out.substr(0, out.find('\n'));
}

// A value of sox's "stat" report.
double StatValue(const std::string& report, const std::string& label)
{
    const std::size_t at = report.find(label);
    return at == std::string::npos ? -1.0 : std::atof(report.c_str() + at + label.size());
}

class AudioEditorFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        tone = dir->file("tone.wav");
        std::system(("sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 1 sine 440 gain -3 2>/dev/null").c_str());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override
    {
        audiofile::HideMp3Encoder(false);
        CoUninitialize();
    }

    static std::vector<int16_t> Tone(int rate, int channels, int frames)
    {
        std::vector<int16_t> samples;
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back(int16_t(12000 * std::sin(2 * M_PI * 440 * i / rate)));
        return samples;
    }

    static TempDir* dir;
    static std::string tone;
};

TempDir* AudioEditorFilesTest::dir = nullptr;
std::string AudioEditorFilesTest::tone;

TEST_F(AudioEditorFilesTest, PeerMadeFilesOpenWithThePeersLength)
{
    struct Case {
        const char* name;
        const char* make; // IN and OUT replaced
        const char* peerInput; // how ffmpeg reads it back
        int channels;
        long slack; // frames
    };
    const Case cases[] = {
        {"a.mp3", "ffmpeg -v error -i IN -c:a libmp3lame -b:a 128k OUT", "-i OUT", 2, 1152},
        {"a.mp2", "ffmpeg -v error -i IN -c:a mp2 OUT", "-i OUT", 2, 1152},
        {"a.ogg", "ffmpeg -v error -i IN -c:a libvorbis OUT", "-i OUT", 2, 1024},
        {"a.wma", "ffmpeg -v error -i IN -c:a wmav2 OUT", "-i OUT", 2, 2048},
        {"a.wav", "sox IN OUT", "-i OUT", 2, 0},
        {"a.avi", "ffmpeg -v error -i IN -c:a pcm_s16le OUT", "-i OUT", 2, 0},
        {"a.g726", "ffmpeg -v error -i IN -ar 8000 -ac 1 -c:a g726le -b:a 32k -f g726le OUT",
         "-f g726le -code_size 4 -sample_rate 8000 -i OUT", 1, 8},
        {"a.g723", "ffmpeg -v error -i IN -ar 8000 -ac 1 -c:a g726le -b:a 24k -f g726le OUT",
         "-f g726le -code_size 3 -sample_rate 8000 -i OUT", 1, 8},
        {"a.vox", "sox IN -r 8000 -c 1 OUT", "-f s16le -ar 8000 -ac 1 -i PCM", 1, 2},
        {"a.raw", "sox IN -t raw -e signed -b 16 OUT", "-f s16le -ar 44100 -ac 2 -i OUT", 2, 0},
    };
    for (const Case& c : cases) {
        const std::string out = dir->file(c.name);
        auto fill = [&](std::string text) {
            for (auto [key, value] : {std::pair{"IN", tone}, {"OUT", out}, {"PCM", out + ".s16"}})
                for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                    text.replace(at, std::string(key).size(), "'" + value + "'");
            return text;
        };
        ASSERT_EQ(std::system((fill(c.make) + " 2>/dev/null").c_str()), 0) << c.name;
        if (std::string(c.name) == "a.vox")
            std::system(("sox -r 8000 -c 1 '" + out + "' -t raw -e signed -b 16 '" + out + ".s16'").c_str());
        const Loaded loaded = Load(out, {});
        const AudioContent& content = loaded.content;
        EXPECT_EQ(content.channels, c.channels) << c.name;
        const long frames = long(loaded.samples.size()) / content.channels;
        EXPECT_NEAR(frames, PeerFrames(fill(c.peerInput), c.channels), c.slack) << c.name;
        EXPECT_FALSE(content.formatName.empty()) << c.name;
    }
}

TEST_F(AudioEditorFilesTest, EachSaveFormatIsReadBackByAPeer)
{
    struct Case {
        const char* name;
        const char* codec;   // ffprobe's codec name, or empty for a headerless file
        const char* peer;    // for headerless files: a sox input that reads PATH
        double seconds;
    };
    const Case cases[] = {
        {"s.mp3", "mp3", "", 1.0},      {"s.mp2", "mp2", "", 1.0},        {"s.ogg", "vorbis", "", 1.0},
        {"s.wma", "wmav2", "", 1.0},    {"s.wav", "pcm_s16le", "", 1.0},
        {"s.g721", "", "ffmpeg -v error -f g726le -code_size 4 -sample_rate 8000 -i PATH -f s16le - | sox -t raw -r 8000 -c 1 -e signed -b 16 -", 1.0},
        {"s.g723", "", "ffmpeg -v error -f g726le -code_size 3 -sample_rate 8000 -i PATH -f s16le - | sox -t raw -r 8000 -c 1 -e signed -b 16 -", 1.0},
        {"s.vox", "", "sox -t vox -r 8000 -c 1 PATH", 1.0},
        {"s.raw", "", "sox -t raw -r 44100 -c 2 -e signed -b 16 PATH", 1.0},
    };
    const auto samples = Tone(44100, 2, 44100);
    for (const Case& c : cases) {
        const std::string path = dir->file(c.name);
        int lastPercent = -1;
        const std::string name = Save(path, 44100, 2, samples, {}, [&](int p) { lastPercent = p; });
        EXPECT_FALSE(name.empty()) << c.name;
        EXPECT_EQ(lastPercent, 100) << c.name;
        if (*c.codec) {
            EXPECT_EQ(Probe(path, "stream=codec_name"), c.codec) << c.name;
            EXPECT_NEAR(std::stod(Probe(path, "format=duration")), c.seconds, 0.1) << c.name;
        } else {
            std::string peer = c.peer;
            peer.replace(peer.find("PATH"), 4, "'" + path + "'");
            const std::string stat = CommandOutput(peer + " -n stat 2>&1");
            EXPECT_NEAR(StatValue(stat, "Length (seconds):"), c.seconds, 0.01) << c.name << stat;
            EXPECT_NEAR(StatValue(stat, "Maximum amplitude:"), 12000.0 / 32768, 0.03) << c.name << stat;
        }
    }
}

// The editor keeps a stereo file's channels in their order when it opens
// what peers made and when it saves (ffmpeg decodes what it wrote).
TEST_F(AudioEditorFilesTest, StereoChannelsKeepTheirOrderThroughOpenAndSave)
{
    const std::string in = dir->file("tones.wav");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + in + "' synth 2 sine 440 sine 1000 gain -6 2>/dev/null")
                              .c_str()),
              0);
    const struct {
        const char* name;
        const char* make; // IN and OUT replaced
    } opened[] = {
        {"o.wav", "sox IN OUT"},
        {"o.mp3", "ffmpeg -v error -i IN -c:a libmp3lame -b:a 192k OUT"},
        {"o.mp2", "ffmpeg -v error -i IN -c:a mp2 -b:a 256k OUT"},
        {"o.ogg", "ffmpeg -v error -i IN -c:a libvorbis OUT"},
        {"o.wma", "ffmpeg -v error -i IN -c:a wmav2 -b:a 128k OUT"},
        {"o.avi", "ffmpeg -v error -i IN -c:a pcm_s16le OUT"},
    };
    for (const auto& c : opened) {
        SCOPED_TRACE(c.name);
        const std::string out = dir->file(c.name);
        std::string make = c.make;
        make.replace(make.find("IN"), 2, "'" + in + "'");
        make.replace(make.find("OUT"), 3, "'" + out + "'");
        ASSERT_EQ(std::system((make + " 2>/dev/null").c_str()), 0);
        const Loaded loaded = Load(out, {});
        const AudioContent& content = loaded.content;
        ASSERT_EQ(2, content.channels);
        ExpectToneInEachChannel(loaded.samples, content.rate);
    }
    const std::vector<int16_t> samples = ChannelTonesSamples(44100, 0, 2 * 44100);
    for (const char* name : {"t.wav", "t.mp3", "t.mp2", "t.ogg", "t.wma"}) {
        SCOPED_TRACE(name);
        const std::string path = dir->file(name);
        Save(path, 44100, 2, samples, {});
        const std::string rate = Probe(path, "stream=sample_rate");
        ASSERT_FALSE(rate.empty());
        ExpectToneInEachChannel(
            PcmSamples(CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le -acodec pcm_s16le - 2>/dev/null")),
            std::stoi(rate));
    }
}

// A save goes through the atomic writer: when its sync or rename fails, the
// file before it stays whole and nothing else is left in its folder.
TEST_F(AudioEditorFilesTest, ASaveThatFailsAtTheLastStepKeepsTheOldFile)
{
    TempDir folder;
    const std::string path = folder.file("kept.wav");
    Save(path, 44100, 2, Tone(44100, 2, 4410), {});
    const std::string before = FileBytes(path);
    for (FailingCommit::Step step : FailingCommit::kSteps) {
        SCOPED_TRACE(FailingCommit::Name(step));
        {
            FailingCommit failing(step);
            EXPECT_THROW(Save(path, 44100, 2, Tone(44100, 2, 44100), {}), FileError);
            EXPECT_EQ(1, failing.Attempts());
        }
        EXPECT_TRUE(KeptWhole(path, before));
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder.path()), {}))
            << "a temporary file was left";
    }
}

// A save whose file cannot be noted fails, and keeps the old file with
// nothing beside it: whether no note can be written from the start, or no
// longer once the writer has its file; through the audio-file component
// (MP3) and the editor's own writers (headerless PCM) alike.
TEST_F(AudioEditorFilesTest, ASaveWhoseNoteCannotBeWrittenFailsAndKeepsTheOldFile)
{
    for (const char* name : {"kept.mp3", "kept.raw"}) {
        TempDir folder;
        const std::string path = folder.file(name);
        Save(path, 44100, 2, Tone(44100, 2, 4410), {});
        const std::string before = FileBytes(path);
        for (const bool whileWriting : {false, true}) {
            SCOPED_TRACE(std::string(name) + (whileWriting ? ", refused while it writes" : ", refused from the start"));
            RefusedNotes notes;
            if (!whileWriting)
                notes.Refuse();
            try {
                Save(path, 44100, 2, Tone(44100, 2, 44100), {}, [&](int) { notes.Refuse(); });
                ADD_FAILURE() << "the save ran un-noted";
            } catch (const FileError& e) {
                EXPECT_EQ(e.Code(), kErrorWriteFailed) << e.what();
            }
            EXPECT_TRUE(KeptWhole(path, before));
            EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder.path()), {}))
                << "a file was left beside the old one";
        }
    }
}

// A save killed midway (its process ends at once, as SIGKILL ends it):
// the next start's clean-up leaves the old file and nothing beside it, not
// the hidden file the save was writing into, nor the writer's own.
TEST_F(AudioEditorFilesTest, ASaveKilledMidwayLeavesOnlyTheOldFileAfterTheNextStart)
{
    TempDir folder;
    ScopedEnvironment state("XDG_STATE_HOME", folder.file("state"));
    const std::string path = folder.file("kept.mp3");
    Save(path, 44100, 2, Tone(44100, 2, 4410), {});
    const std::string before = FileBytes(path);
    const pid_t save = ::fork();
    if (save == 0) {
        Save(path, 44100, 2, Tone(44100, 2, 44100 * 20), {}, [](int percent) {
            if (percent >= 30)
                ::_exit(0);
        });
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(save, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was not cut midway";
    CUnfinishedFile::RemoveLeftovers();
    EXPECT_TRUE(KeptWhole(path, before));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.mp3", "state"}));
}

// The saved file has the mode a new file gets under the umask, and the
// umask is never changed on the way, not even for a moment.
TEST_F(AudioEditorFilesTest, ASaveGetsTheUmasksModeWithoutChangingIt)
{
    TempDir folder;
    const mode_t before = ::umask(027);
    g_umaskCalls = 0;
    for (const char* name : {"new.wav", "new.wav", "new.raw"})
        Save(folder.file(name), 44100, 2, Tone(44100, 2, 441), {});
    EXPECT_EQ(g_umaskCalls, 0);
    ::umask(before);
    for (const char* name : {"new.wav", "new.raw"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.file(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
    }
}

TEST_F(AudioEditorFilesTest, G726OfTheEditorIsReadByFfmpeg)
{
    const std::string path = dir->file("f.g726");
    Save(path, 8000, 1, Tone(8000, 1, 8000), {});
    EXPECT_NEAR(PeerFrames("-f g726le -code_size 4 -sample_rate 8000 -i '" + path + "'", 1), 8000, 8);
}

// libavcodec comes with the editor's first G.72x file, not before.
TEST_F(AudioEditorFilesTest, LibavcodecComesWithTheFirstG726File)
{
    CHECK_MAPS_IN_FRESH_PROCESS();
    EXPECT_FALSE(IsMapped("libavcodec"));
    Save(dir->file("f.g726"), 8000, 1, Tone(8000, 1, 800), {});
    EXPECT_TRUE(IsMapped("libavcodec"));
}

TEST_F(AudioEditorFilesTest, TheOutputSettingsChooseWavAndWmaFormats)
{
    OutputSettings settings;
    settings.pcm = {22050, 1, 16};
    settings.wmaKbits = 48;
    const auto samples = Tone(44100, 2, 44100);
    Save(dir->file("o.wav"), 44100, 2, samples, settings);
    EXPECT_EQ(Probe(dir->file("o.wav"), "stream=sample_rate"), "22050");
    EXPECT_EQ(Probe(dir->file("o.wav"), "stream=channels"), "1");
    Save(dir->file("o.wma"), 44100, 2, samples, settings);
    EXPECT_EQ(Probe(dir->file("o.wma"), "stream=bit_rate"), "48000");
}

// An MP3 of a minute opens on several cores: the percent rises to the end, and
// an open the sink stops (as a full disk stops it) ends there, with no
// decoding thread left behind.
TEST_F(AudioEditorFilesTest, AnMp3OpenOnSeveralCoresRisesAndStopsAtOnce)
{
    const std::string wav = dir->file("minute.wav"), mp3 = dir->file("minute.mp3");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 60 pinknoise gain -8 && lame --quiet -b 128 '" +
                           wav + "' '" + mp3 + "'")
                              .c_str()),
              0);
    std::vector<int> percents;
    std::size_t samples = 0;
    LoadAudio(mp3, {}, [&](int percent) { percents.push_back(percent); },
              [&](const int16_t*, std::size_t count) { samples += count; });
    EXPECT_EQ(long(samples / 2), PeerFrames("-i '" + mp3 + "'", 2));
    ASSERT_GT(percents.size(), 20u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.back(), 95); // the control itself says 100 at the end

    const StartedThreads threads;
    struct Stopped {};
    std::size_t blocks = 0;
    EXPECT_THROW(LoadAudio(mp3, {}, kQuiet,
                           [&](const int16_t*, std::size_t) {
                               if (++blocks == 3)
                                   throw Stopped{};
                           }),
                 Stopped);
    EXPECT_EQ(blocks, 3u);
    EXPECT_TRUE(threads.AllJoined()) << "a decoding thread outlived the open";
}

// A file whose reads fail part-way (EIO after its first 160,000 bytes, as
// on a damaged disk) is refused with the component's code for a stream
// that cannot be read whole, where its first part opened as the whole.
TEST_F(AudioEditorFilesTest, AFileThatFailsToReadPartWayIsRefused)
{
    std::string folder;
    if (!WithReadsFailingAfter("160000", folder))
        return;
    std::filesystem::create_directories(folder + "/src");
    struct Made {
        const char* name;
        const char* codec; // ffmpeg's options
    };
    for (const Made& made : {Made{"damaged.mp3", "-b:a 128k"}, Made{"damaged.wav", "-c:a pcm_s16le"}}) {
        const std::string name = made.name, file = folder + "/src/" + name;
        ASSERT_EQ(CommandOutput("env -u LD_PRELOAD ffmpeg -v error -f lavfi -i sine=frequency=440:duration=20 -ac 2 " +
                                std::string(made.codec) + " '" + file + "' 2>&1"),
                  "");
        long code = 0;
        std::size_t samples = 0;
        try {
            samples = Load(file, {}).samples.size();
        } catch (const FileError& e) {
            code = e.Code();
        }
        EXPECT_EQ(code, kAudioFileDamaged) << name << " opened with " << samples << " samples";
    }
}

TEST_F(AudioEditorFilesTest, FailuresCarryTheirCodes)
{
    const auto samples = Tone(44100, 2, 4410);
    auto codeOf = [](auto call) {
        try {
            call();
        } catch (const FileError& e) {
            return e.Code();
        }
        return 0L;
    };
    EXPECT_EQ(codeOf([&] { Save(dir->file("x.cda"), 44100, 2, samples, {}); }), kErrorNotSupported);
    EXPECT_EQ(codeOf([&] { Save(dir->file("x.avi"), 44100, 2, samples, {}); }), kErrorNotSupported);
    EXPECT_EQ(codeOf([&] { Load(dir->file("x.cda"), {}); }), kErrorNotSupported);
    audiofile::HideMp3Encoder(true);
    EXPECT_EQ(codeOf([&] { Save(dir->file("x.mp3"), 44100, 2, samples, {}); }), kErrorNoCodec);
    EXPECT_FALSE(std::filesystem::exists(dir->file("x.mp3"))) << "no half-written file stays";
    for (const auto& entry : std::filesystem::directory_iterator(dir->path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "no temporary file stays: " << entry.path();

    std::ofstream(dir->file("bad.mp3")) << std::string(4000, 'x');
    EXPECT_LT(codeOf([&] { Load(dir->file("bad.mp3"), {}); }), 0);
    EXPECT_LT(codeOf([&] { Load(dir->file("missing.wav"), {}); }), 0);
    // The G.726 module's failures come back with their codes.
    EXPECT_EQ(codeOf([&] { Load(dir->file("missing.g726"), {}); }), kErrorCannotOpen);
    std::ofstream(dir->file("empty.g726"));
    EXPECT_EQ(codeOf([&] { Load(dir->file("empty.g726"), {}); }), kErrorBadData);
}

} // namespace

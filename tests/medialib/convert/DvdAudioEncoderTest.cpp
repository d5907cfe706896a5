// The conversion engine on the disc fixtures: every output format from a
// CD track and a DVD title, read back by ffprobe and ogginfo; one file of
// two segments; tasks of one disc; the transformer's rate and channels;
// refused formats, progress, errors and the run's codes and life.
#include "medialib/DSLibDvdAudioEncoder.h"
#include "medialib/DSLibFiltersManager.h"
#include "platform/com/Module.h"
#include "platform/dshow/StockClasses.h"
#include "platform/filters/WmaEncoderModule.h"
#include "platform/win/WinErrors.h"
#include "support/ChannelTones.h"
#include "support/CommandOutput.h"
#include "support/FailingSync.h"
#include "support/FileSizeLimit.h"
#include "support/FreshProcess.h"
#include "support/MappedLibraries.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr LONGLONG kSecond = 10000000;

// What the callbacks saw.
struct RunLog {
    std::mutex mutex;
    std::vector<DvdAudioProgress> progress;
    std::vector<DvdAudioError> errors;
    int errorResult = 0;
    int endResult = -100;
    bool ended = false;
    bool acmLoaded = false;
};

int OnProgress(DvdAudioProgress progress, void* context)
{
    auto* log = static_cast<RunLog*>(context);
    std::string acm = com::ProgramFolder() + "../app/VxAcmMp3Wrapper.ax";
    void* module = ::dlopen(acm.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->progress.push_back(progress);
    if (module) {
        log->acmLoaded = true;
        ::dlclose(module);
    }
    return 0;
}

int OnError(DvdAudioError error, void* context)
{
    auto* log = static_cast<RunLog*>(context);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->errors.push_back(error);
    return log->errorResult;
}

int OnEnd(int result, void* context)
{
    auto* log = static_cast<RunLog*>(context);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->endResult = result;
    log->ended = true;
    return result;
}

const char* const kTagNames[] = {"title", "artist", "album", "year", "comment"};
const char* const kTagValues[] = {"Tono Größe", "Melodara Band", "Tone Album", "2024", "ripped"};

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The tasks a run left out, each with whether it was begun (cut short).
std::vector<std::pair<int, bool>> LeftOut(CDSLibDvdAudioEncoder& engine)
{
    std::vector<DvdAudioLeftOut> tasks;
    EXPECT_EQ(S_OK, engine.GetLeftOutTasks(&tasks));
    std::vector<std::pair<int, bool>> named;
    for (const DvdAudioLeftOut& task : tasks)
        named.emplace_back(task.task, task.begun);
    return named;
}

DvdAudioTask Task(const std::string& file, const GUID& format, LONG kbits, LONG channels, LONG rate)
{
    DvdAudioTask task;
    task.SetOutputFile(file.c_str());
    task.outputFormat = format;
    task.SetAudioFormat(kbits, channels, rate);
    for (int i = 0; i < 5; ++i)
        task.tags.SetComment(kTagNames[i], kTagValues[i]);
    return task;
}

// A track of the audio-CD fixture (0-based) and its length in seconds.
DvdAudioSegment CdTrack(LONG track, double seconds, const std::string& cue = "disc.cue")
{
    DvdAudioSegment segment;
    segment.SetSourcePath(DiscFile(cue).c_str());
    segment.sourceKind = kAudioCdSegmentSource;
    segment.title = 0;
    segment.AddChapter(track);
    segment.start = 0;
    segment.end = LONGLONG(seconds * kSecond);
    return segment;
}

// The LPCM title (title 2) of the DVD fixture.
DvdAudioSegment DvdTitle(const std::string& folder = "dvd")
{
    DvdAudioSegment segment;
    segment.SetSourcePath(DiscFile(folder).c_str());
    segment.sourceKind = kDvdSegmentSource;
    segment.title = 1;
    segment.audioPinIndex = 0;
    segment.start = 0;
    segment.end = 4 * kSecond;
    return segment;
}

// ffprobe's stream and format fields ("codec_name", "TAG:title", ...).
std::map<std::string, std::string> Probe(const std::string& file)
{
    std::string text = CommandOutput("ffprobe -v error -show_entries "
                                     "stream=codec_name,sample_rate,channels:format=duration,size:format_tags "
                                     "-of default=nw=1 '" + file + "' 2>&1");
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        auto eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

// The tag values a reader lists for the file, by our tag names.
std::map<std::string, std::string> TagsRead(const std::string& file, const GUID& format)
{
    std::map<std::string, std::string> tags;
    if (format == kOutputFormatOgg) {
        std::istringstream lines(CommandOutput("ogginfo '" + file + "' 2>&1"));
        const std::map<std::string, std::string> names = {
            {"TITLE", "title"}, {"ARTIST", "artist"}, {"ALBUM", "album"}, {"DATE", "year"}, {"COMMENT", "comment"}};
        for (std::string line; std::getline(lines, line);) {
            auto eq = line.find('=');
            std::string key = eq == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t"), eq - line.find_first_not_of(" \t"));
            if (names.count(key))
                tags[names.at(key)] = line.substr(eq + 1);
        }
        return tags;
    }
    auto fields = Probe(file);
    const std::map<std::string, std::string> names = {{"TAG:title", "title"},   {"TAG:artist", "artist"},
                                                      {"TAG:album", "album"},   {"TAG:date", "year"},
                                                      {"TAG:comment", "comment"}, {"TAG:WM/Year", "year"}};
    for (const auto& [key, value] : fields)
        if (names.count(key))
            tags[names.at(key)] = value;
    return tags;
}

std::string Bytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string PcmOf(const std::string& wav)
{
    std::string data = Bytes(wav);
    return data.size() > 44 ? data.substr(44) : std::string();
}

class DvdAudioEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(DiscFile("disc.cue").empty()) << "the disc fixtures could not be made";
        CDSLibFiltersManager::SetProgramFolder(com::ProgramFolder() + "../app/");
        dshow::RegisterStockClasses();
        dshow::SetConnectCandidates(dshow::StockConnectCandidates());
        CDSLibDvdAudioEncoder::SetLameLibraryName("libmp3lame.so.0");
        engine = std::make_unique<CDSLibDvdAudioEncoder>();
        engine->SetProgressCallback(&OnProgress, &log);
        engine->SetErrorCallback(&OnError, &log);
        engine->SetEndCallback(&OnEnd, &log);
        engine->SetPollInterval(1);
    }
    void TearDown() override
    {
        engine.reset();
        CDSLibDvdAudioEncoder::SetLameLibraryName("libmp3lame.so.0");
    }

    // Starts the tasks and waits for the end callback; its result.
    int Convert(const std::vector<DvdAudioTask>& tasks)
    {
        engine->ClearTasks();
        for (const DvdAudioTask& task : tasks)
            EXPECT_EQ(S_OK, engine->AddTask(task));
        EXPECT_EQ(S_OK, engine->Start());
        EXPECT_TRUE(WaitUntil([&] { return Ended(); }, 120000ms));
        engine->Stop();
        return log.endResult;
    }
    bool Ended()
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        return log.ended;
    }
    std::string ErrorsText()
    {
        std::ostringstream text;
        for (const DvdAudioError& e : log.errors)
            text << std::hex << e.hr << " " << e.message << " " << e.errorText << "; ";
        return text.str();
    }

    RunLog log;
    std::unique_ptr<CDSLibDvdAudioEncoder> engine;
    TempDir dir;
};

TEST_F(DvdAudioEncoderTest, EveryFormatFromACdTrackAndADvdTitleReadsBackWithItsTags)
{
    struct Format {
        const char* name;
        GUID guid;
        const char* codec;
        LONG kbits;
        double longerBy; // what the encoder may add (its delay and padding, WMA's last frame)
        double shorterBy;
        LONG vbrMode = 0;
    } formats[] = {{"wav", kOutputFormatWav, "pcm_s16le", 0, 0.001, 0.001},
                   {"mp3", kOutputFormatMp3, "mp3", 192, 0.1, 0.001},
                   {"vbr.mp3", kOutputFormatMp3, "mp3", 192, 0.05, 0.001, 3}, // its length from the info frame
                   {"ogg", kOutputFormatOgg, "vorbis", 160, 0.001, 0.001},
                   {"vbr.ogg", kOutputFormatOgg, "vorbis", 160, 0.001, 0.001, 1},
                   {"wma", kOutputFormatWma, "wmav2", 128, 2048.0 / 44100, 2048.0 / 44100}};
    struct Source {
        const char* name;
        DvdAudioSegment segment;
        LONG rate;
        double seconds;
    } sources[] = {{"cd", CdTrack(2, 2.0), 44100, 2.0}, {"dvd", DvdTitle(), 48000, 4.0}};
    for (const Source& source : sources) {
        for (const Format& format : formats) {
            SCOPED_TRACE(std::string(source.name) + " to " + format.name);
            std::string file = dir.file(std::string(source.name) + "." + format.name);
            DvdAudioTask task = Task(file, format.guid, format.kbits, 2, source.rate);
            task.vbrMode = format.vbrMode;
            task.AddSegment(source.segment);
            log.ended = false;
            ASSERT_EQ(0, Convert({task})) << ErrorsText();
            auto probe = Probe(file);
            EXPECT_EQ(format.codec, probe["codec_name"]);
            EXPECT_EQ(std::to_string(source.rate), probe["sample_rate"]);
            EXPECT_EQ("2", probe["channels"]);
            double duration = std::atof(probe["duration"].c_str());
            EXPECT_LE(duration, source.seconds + format.longerBy);
            EXPECT_GE(duration, source.seconds - format.shorterBy);
            if (format.guid == kOutputFormatWav)
                continue;
            auto tags = TagsRead(file, format.guid);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(kTagValues[i], tags[kTagNames[i]]) << kTagNames[i];
        }
    }
}

TEST_F(DvdAudioEncoderTest, TwoSegmentsMakeOneFileWhosePcmIsBothTracksInOrder)
{
    std::string file = dir.file("both.wav"), rip = dir.file("rip.wav");
    DvdAudioTask task = Task(file, kOutputFormatWav, 0, 2, 44100);
    task.AddSegment(CdTrack(1, 3.0));
    task.AddSegment(CdTrack(2, 2.0));
    ASSERT_EQ(0, Convert({task})) << ErrorsText();
    CommandOutput("cd-paranoia -q -d '" + DiscFile("disc.cue") + "' 2-3 '" + rip + "' 2>/dev/null");
    std::string ours = PcmOf(file), theirs = PcmOf(rip);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(theirs.size(), ours.size());
    EXPECT_TRUE(ours == theirs);
    // An MP3 of the same two segments is one stream as long as both.
    std::string mp3 = dir.file("both.mp3");
    task.SetOutputFile(mp3.c_str());
    task.outputFormat = kOutputFormatMp3;
    task.SetAudioFormat(192, 2, 44100);
    log.ended = false;
    ASSERT_EQ(0, Convert({task})) << ErrorsText();
    double duration = std::atof(Probe(mp3)["duration"].c_str());
    EXPECT_NEAR(double(ours.size()) / 176400 + 0.05, duration, 0.06);
}

// FFmpeg comes with the first WMA file: a rip to WAV never maps it. Earlier
// tests of this program map FFmpeg, so it runs in a process of its own.
TEST_F(DvdAudioEncoderTest, ARipToWavMapsNoFFmpegAndAWmaFileLoadsItsEncoderModule)
{
    CHECK_MAPS_IN_FRESH_PROCESS();
    ASSERT_FALSE(IsMapped("libavcodec")) << "the test program itself links FFmpeg";
    DvdAudioTask wav = Task(dir.file("track.wav"), kOutputFormatWav, 0, 2, 44100);
    wav.AddSegment(CdTrack(0, 1.0));
    ASSERT_EQ(0, Convert({wav})) << ErrorsText();
    EXPECT_FALSE(IsMapped("libavcodec"));
    EXPECT_FALSE(IsMapped("libavformat"));
    EXPECT_FALSE(IsMapped(wma::kWmaEncoderModule));

    DvdAudioTask wma = Task(dir.file("track.wma"), kOutputFormatWma, 128, 2, 44100);
    wma.AddSegment(CdTrack(0, 1.0));
    log.ended = false;
    ASSERT_EQ(0, Convert({wma})) << ErrorsText();
    EXPECT_EQ("wmav2", Probe(dir.file("track.wma"))["codec_name"]);
    EXPECT_TRUE(IsMapped(wma::kWmaEncoderModule));
    EXPECT_TRUE(IsMapped("libavcodec"));
}

// Left and right keep their places through every encoder the engine builds
// and through the transformer: the first track holds 440 Hz on the left and
// 660 Hz on the right.
TEST_F(DvdAudioEncoderTest, LeftAndRightKeepTheirPlacesThroughEveryEncoderAndTheTransformer)
{
    const double tones[2] = {440.0, 660.0};
    const struct {
        const char* name;
        GUID guid;
        LONG kbits;
        LONG rate;
    } outputs[] = {{"wav", kOutputFormatWav, 0, 44100},   {"mp3", kOutputFormatMp3, 192, 44100},
                   {"ogg", kOutputFormatOgg, 160, 44100}, {"wma", kOutputFormatWma, 128, 44100},
                   {"48k.wav", kOutputFormatWav, 0, 48000}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        const std::string file = dir.file(std::string("channels.") + output.name);
        DvdAudioTask task = Task(file, output.guid, output.kbits, 2, output.rate);
        task.AddSegment(CdTrack(0, 2.0));
        log.ended = false;
        ASSERT_EQ(0, Convert({task})) << ErrorsText();
        const std::vector<int16_t> samples = PcmSamples(CommandOutput(
            "ffmpeg -v error -i '" + file + "' -f s16le -acodec pcm_s16le -ac 2 - 2>/dev/null"));
        ASSERT_GT(samples.size(), std::size_t(output.rate));
        for (int channel = 0; channel < 2; ++channel) {
            const double own = ChannelPower(samples, 2, channel, tones[channel], output.rate);
            const double other = ChannelPower(samples, 2, channel, tones[1 - channel], output.rate);
            EXPECT_GT(own, 100 * other) << "channel " << channel;
            EXPECT_GT(own, 1e-3) << "channel " << channel << " holds its tone";
        }
    }
}

// The tasks of a run share the disc's source: each still gets its own track.
TEST_F(DvdAudioEncoderTest, TasksOfOneDiscEachGetTheirOwnTrack)
{
    const int tracks[] = {3, 1, 2};
    std::vector<DvdAudioTask> tasks;
    for (int track : tracks) {
        DvdAudioTask task = Task(dir.file("t" + std::to_string(track) + ".wav"), kOutputFormatWav, 0, 2, 44100);
        task.AddSegment(CdTrack(track - 1, 2.0));
        tasks.push_back(task);
    }
    ASSERT_EQ(0, Convert(tasks)) << ErrorsText();
    for (int track : tracks) {
        std::string rip = dir.file("rip" + std::to_string(track) + ".wav");
        CommandOutput("cd-paranoia -q -d '" + DiscFile("disc.cue") + "' " + std::to_string(track) + " '" + rip +
                      "' 2>/dev/null");
        std::string theirs = PcmOf(rip);
        ASSERT_FALSE(theirs.empty());
        EXPECT_TRUE(PcmOf(dir.file("t" + std::to_string(track) + ".wav")) == theirs) << "track " << track;
    }
}

// Encoded tasks run several at once: each file is the one a run of that
// task alone makes (an MP3 byte for byte, an Ogg Vorbis file, whose stream
// has a serial number of its own, sample for sample with the same tags),
// and the progress goes from task to task in the run's order (passing over
// a task that finished while an earlier one still ran).
TEST_F(DvdAudioEncoderTest, TasksThatEncodeRunAtOnceAndMakeTheFilesOfOneTaskAtATime)
{
    std::vector<DvdAudioTask> tasks;
    for (const GUID* format : {&kOutputFormatMp3, &kOutputFormatOgg}) {
        for (int track = 0; track < 3; ++track) {
            const std::string name = std::string(format == &kOutputFormatMp3 ? "m" : "o") + std::to_string(track);
            tasks.push_back(Task(dir.file(name + (format == &kOutputFormatMp3 ? ".mp3" : ".ogg")), *format, 160, 2,
                                 44100));
            tasks.back().AddSegment(CdTrack(track, 2.0));
        }
    }
    ASSERT_EQ(0, Convert(tasks)) << ErrorsText();
    for (std::size_t i = 1; i < log.progress.size(); ++i)
        ASSERT_LE(log.progress[i - 1].taskIndex, log.progress[i].taskIndex) << "progress " << i;
    ASSERT_FALSE(log.progress.empty());
    for (DvdAudioTask alone : tasks) {
        SCOPED_TRACE(alone.outputFile);
        const std::string together = alone.outputFile;
        alone.SetOutputFile(dir.file("alone-" + std::filesystem::path(together).filename().string()).c_str());
        log.ended = false;
        ASSERT_EQ(0, Convert({alone})) << ErrorsText();
        if (alone.outputFormat == kOutputFormatMp3) {
            EXPECT_TRUE(Bytes(together) == Bytes(alone.outputFile));
            continue;
        }
        auto pcm = [&](const std::string& file) {
            return CommandOutput("ffmpeg -v error -i '" + file + "' -f s16le - | md5sum");
        };
        EXPECT_EQ(pcm(alone.outputFile), pcm(together));
        EXPECT_EQ(TagsRead(alone.outputFile, kOutputFormatOgg), TagsRead(together, kOutputFormatOgg));
    }
}

// A task that fails later than the one after it is still reported first;
// a report that stops the run keeps the files finished before it, also
// those of tasks after its own, and the failure of a task after it is not
// reported: that task is left out.
TEST_F(DvdAudioEncoderTest, FailuresComeInTheRunsOrderAndAStopEndsItThere)
{
    DvdAudioSegment rejected = CdTrack(1, 1.0);
    rejected.rejected = 1;
    std::vector<DvdAudioTask> tasks;
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(Task(dir.file("f" + std::to_string(i) + ".mp3"), kOutputFormatMp3, 128, 2, 44100));
        tasks.back().AddSegment(CdTrack(2, 2.0));
    }
    for (int i = 0; i < 6; ++i)
        tasks[1].AddSegment(CdTrack(0, 4.0)); // the long one fails last
    tasks[1].AddSegment(rejected);
    tasks[3].segments.insert(tasks[3].segments.begin(), rejected);
    ASSERT_EQ(0, Convert(tasks));
    ASSERT_EQ(2u, log.errors.size()) << ErrorsText();
    EXPECT_EQ(1, log.errors[0].taskIndex);
    EXPECT_EQ(3, log.errors[1].taskIndex);

    log.ended = false;
    log.errors.clear();
    log.errorResult = -1;
    for (const DvdAudioTask& task : tasks)
        std::filesystem::remove(task.outputFile);
    EXPECT_EQ(1, Convert(tasks));
    ASSERT_EQ(1u, log.errors.size()) << ErrorsText();
    EXPECT_EQ(1, log.errors[0].taskIndex);
    for (int i : {0, 2})
        EXPECT_NEAR(2.0, std::atof(Probe(tasks[i].outputFile)["duration"].c_str()), 0.1) << i;
    EXPECT_EQ("mp3", Probe(tasks[1].outputFile)["codec_name"]); // what it made before the failure
    EXPECT_FALSE(std::filesystem::exists(tasks[3].outputFile));
    EXPECT_EQ(LeftOut(*engine), (std::vector<std::pair<int, bool>>{{3, true}}));
}

TEST_F(DvdAudioEncoderTest, ARateAndChannelsTheSourceLacksGoThroughTheTransformer)
{
    for (const GUID& format : {kOutputFormatWav, kOutputFormatMp3}) {
        std::string file = dir.file(format == kOutputFormatWav ? "mono.wav" : "mono.mp3");
        DvdAudioTask task = Task(file, format, 64, 1, 22050);
        task.AddSegment(CdTrack(2, 2.0));
        log.ended = false;
        ASSERT_EQ(0, Convert({task})) << ErrorsText();
        auto probe = Probe(file);
        EXPECT_EQ("22050", probe["sample_rate"]);
        EXPECT_EQ("1", probe["channels"]);
        EXPECT_NEAR(2.0, std::atof(probe["duration"].c_str()), 0.1);
    }
}

TEST_F(DvdAudioEncoderTest, AFormatTheEncoderRefusesFallsBackTo128kbitStereo48k)
{
    std::string file = dir.file("refused.mp3");
    DvdAudioTask task = Task(file, kOutputFormatMp3, 192, 2, 12345);
    task.AddSegment(CdTrack(2, 2.0));
    ASSERT_EQ(0, Convert({task})) << ErrorsText();
    DvdAudioTask stored;
    ASSERT_EQ(S_OK, engine->GetTask(0, &stored));
    LONG kbits = 0, channels = 0, rate = 0;
    stored.GetAudioFormat(&kbits, &channels, &rate);
    EXPECT_EQ(128, kbits);
    EXPECT_EQ(2, channels);
    EXPECT_EQ(48000, rate);
    EXPECT_EQ("48000", Probe(file)["sample_rate"]);
    // A bit rate MP3 lacks is adjusted to the nearest one.
    task.SetAudioFormat(200, 2, 44100);
    log.ended = false;
    ASSERT_EQ(0, Convert({task})) << ErrorsText();
    engine->GetTask(0, &stored);
    EXPECT_EQ(192, stored.bitRate);
}

TEST_F(DvdAudioEncoderTest, ProgressReachesTheEndAndTheFileSize)
{
    std::string file = dir.file("progress.wav"), unknown = dir.file("unknown.wav");
    DvdAudioTask task = Task(file, kOutputFormatWav, 0, 2, 44100);
    task.AddSegment(CdTrack(2, 2.0));
    ASSERT_EQ(0, Convert({task})) << ErrorsText();
    ASSERT_FALSE(log.progress.empty());
    const DvdAudioProgress& last = log.progress.back();
    EXPECT_EQ(1000, last.segment);
    EXPECT_EQ(1000, last.overall);
    EXPECT_EQ(1, last.taskCount);
    EXPECT_EQ(LONGLONG(std::filesystem::file_size(file)), last.taskBytes);
    EXPECT_EQ(last.taskBytes, last.allBytes);
    EXPECT_STREQ(file.c_str(), last.outputFile);
    DvdAudioTask stored;
    engine->GetTask(0, &stored);
    EXPECT_EQ(last.taskBytes, stored.bytesWritten);
    // A task of unknown length: the overall figure stays 0.
    DvdAudioSegment open = CdTrack(2, 2.0);
    open.start = open.end = -1;
    DvdAudioTask second = Task(unknown, kOutputFormatWav, 0, 2, 44100);
    second.AddSegment(open);
    DvdAudioTask withUnknown = second;
    withUnknown.totalDuration = -1;
    log.ended = false;
    log.progress.clear();
    ASSERT_EQ(0, Convert({task, withUnknown})) << ErrorsText();
    for (const DvdAudioProgress& p : log.progress)
        EXPECT_EQ(0, p.overall);
    EXPECT_EQ(1000, log.progress.back().segment);
    EXPECT_EQ(1, log.progress.back().taskIndex);
    EXPECT_EQ(LONGLONG(std::filesystem::file_size(file) + std::filesystem::file_size(unknown)),
              log.progress.back().allBytes);
}

TEST_F(DvdAudioEncoderTest, AnErrorCallbackThatStopsEndsTheRunWithTheFileFinished)
{
    std::string file = dir.file("cut.wav"), never = dir.file("never.wav");
    DvdAudioTask task = Task(file, kOutputFormatWav, 0, 2, 44100);
    task.AddSegment(CdTrack(2, 2.0));
    DvdAudioSegment rejected = CdTrack(1, 3.0);
    rejected.rejected = 1;
    task.AddSegment(rejected);
    DvdAudioTask next = Task(never, kOutputFormatWav, 0, 2, 44100);
    next.AddSegment(CdTrack(2, 2.0));
    log.errorResult = -1;
    EXPECT_EQ(1, Convert({task, next}));
    ASSERT_EQ(1u, log.errors.size());
    EXPECT_EQ(E_FAIL, log.errors[0].hr);
    EXPECT_STREQ("Can't open segments source part segment...", log.errors[0].message);
    EXPECT_EQ(1, log.errors[0].segmentIndex);
    EXPECT_EQ(1, log.errors[0].rejected);
    EXPECT_NEAR(2.0, std::atof(Probe(file)["duration"].c_str()), 0.001); // the first segment, finished
    EXPECT_FALSE(std::filesystem::exists(never));
}

TEST_F(DvdAudioEncoderTest, StartStopAndTaskCodesFollowTheRun)
{
    int state = 0;
    EXPECT_EQ(S_FALSE, engine->Stop());
    engine->GetState(&state);
    EXPECT_EQ(-1, state);
    EXPECT_EQ(E_INVALIDARG, engine->Start());
    DvdAudioTask task = Task(dir.file("long.mp3"), kOutputFormatMp3, 192, 2, 44100);
    for (int i = 0; i < 30; ++i)
        task.AddSegment(CdTrack(0, 4.0));
    ASSERT_EQ(S_OK, engine->AddTask(task));
    ASSERT_EQ(S_OK, engine->Start());
    EXPECT_EQ(E_ACCESSDENIED, engine->Start());
    EXPECT_EQ(E_ACCESSDENIED, engine->AddTask(task));
    EXPECT_EQ(E_ACCESSDENIED, engine->ClearTasks());
    engine->GetState(&state);
    EXPECT_EQ(13, state);
    DvdAudioTask out;
    EXPECT_EQ(E_INVALIDARG, engine->GetTask(1, &out));
    EXPECT_EQ(E_POINTER, engine->GetTask(0, nullptr));
    std::vector<DvdAudioLeftOut> leftOut;
    EXPECT_EQ(E_ACCESSDENIED, engine->GetLeftOutTasks(&leftOut));
    EXPECT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> l(log.mutex); return !log.progress.empty(); }));
    EXPECT_EQ(S_OK, engine->Stop());
    EXPECT_TRUE(Ended()); // the end callback ran before Stop returned
    EXPECT_EQ(1, log.endResult);
    engine->GetState(&state);
    EXPECT_EQ(11, state);
    EXPECT_EQ(S_FALSE, engine->Stop());
    // The file the stop cut short is not kept, and the engine names its task.
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(LeftOut(*engine), (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(S_OK, engine->ClearTasks());
}

TEST_F(DvdAudioEncoderTest, DestroyingARunningEngineStopsItFirst)
{
    DvdAudioTask task = Task(dir.file("destroyed.wav"), kOutputFormatWav, 0, 2, 44100);
    for (int i = 0; i < 30; ++i)
        task.AddSegment(CdTrack(0, 4.0));
    engine->AddTask(task);
    ASSERT_EQ(S_OK, engine->Start());
    EXPECT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> l(log.mutex); return !log.progress.empty(); }));
    engine.reset();
    EXPECT_TRUE(log.ended);
    EXPECT_EQ(1, log.endResult);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{}) << "the file under way stayed";
}

// A stop while the second task runs, one task after another: the first
// file stays whole, the second and those after leave nothing, and the
// engine names the second as cut short and the third as never begun; a
// run worked through names none.
TEST_F(DvdAudioEncoderTest, AStopLeavesOutTheTaskUnderWayAndThoseAfterItAndNamesThem)
{
    auto shortTask = [&](const std::string& name) {
        DvdAudioTask task = Task(dir.file(name), kOutputFormatWav, 0, 2, 44100);
        task.AddSegment(CdTrack(0, 1.0));
        return task;
    };
    DvdAudioTask second = Task(dir.file("02.wav"), kOutputFormatWav, 0, 2, 44100);
    for (int i = 0; i < 30; ++i)
        second.AddSegment(CdTrack(0, 4.0));
    for (const DvdAudioTask& task : {shortTask("01.wav"), second, shortTask("03.wav")})
        ASSERT_EQ(S_OK, engine->AddTask(task));
    ASSERT_EQ(S_OK, engine->Start());
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> l(log.mutex);
        return !log.progress.empty() && log.progress.back().taskIndex == 1;
    }));
    EXPECT_EQ(S_OK, engine->Stop());
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"01.wav"});
    EXPECT_EQ("pcm_s16le", Probe(dir.file("01.wav"))["codec_name"]);
    EXPECT_EQ(LeftOut(*engine), (std::vector<std::pair<int, bool>>{{1, true}, {2, false}}));

    {
        std::lock_guard<std::mutex> l(log.mutex);
        log.ended = false;
    }
    EXPECT_EQ(0, Convert({shortTask("04.wav")}));
    EXPECT_EQ(LeftOut(*engine), (std::vector<std::pair<int, bool>>{}));
}

// Tasks that encode run side by side: a stop while the first and the last
// (long ones) are under way, after the short ones between are finished,
// keeps each finished file byte for byte; the long ones leave nothing, and
// what stands under the last one's name (a file of the user's) stays as it
// was.
TEST_F(DvdAudioEncoderTest, AStopKeepsTheFilesFinishedAfterTheTaskItCutShort)
{
    auto task = [&](const std::string& name, int segments, LONG track, double seconds) {
        DvdAudioTask made = Task(dir.file(name), kOutputFormatMp3, 128, 2, 44100);
        for (int i = 0; i < segments; ++i)
            made.AddSegment(CdTrack(track, seconds));
        return made;
    };
    const std::vector<DvdAudioTask> tasks{task("01.mp3", 100, 0, 4.0), task("02.mp3", 1, 2, 2.0),
                                          task("03.mp3", 1, 2, 2.0), task("04.mp3", 100, 0, 4.0)};
    std::ofstream(tasks[3].outputFile) << "el fichero del usuario";
    for (const DvdAudioTask& each : tasks)
        ASSERT_EQ(S_OK, engine->AddTask(each));
    ASSERT_EQ(S_OK, engine->Start());
    ASSERT_TRUE(WaitUntil([&] {
        return std::filesystem::exists(tasks[1].outputFile) && std::filesystem::exists(tasks[2].outputFile);
    }, 60000ms));
    const std::string finished[] = {Bytes(tasks[1].outputFile), Bytes(tasks[2].outputFile)};
    EXPECT_EQ(S_OK, engine->Stop());
    EXPECT_EQ(1, log.endResult);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"02.mp3", "03.mp3", "04.mp3"}));
    for (int i : {1, 2})
        EXPECT_TRUE(Bytes(tasks[std::size_t(i)].outputFile) == finished[i - 1]) << i;
    EXPECT_EQ(Bytes(tasks[3].outputFile), "el fichero del usuario");
    EXPECT_EQ(LeftOut(*engine), (std::vector<std::pair<int, bool>>{{0, true}, {3, true}}));
}

TEST_F(DvdAudioEncoderTest, FailuresReachTheErrorCallbackWithAClearCode)
{
    struct Case {
        const char* name;
        DvdAudioSegment segment;
        std::string output;
        HRESULT hr;
        const char* message;
    } cases[] = {
        {"unwritable folder", CdTrack(2, 2.0), dir.file("absent/out.wav"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
         "Can't set up output..."},
        {"short bin", CdTrack(2, 2.0, "short.cue"), dir.file("short.wav"), HRESULT_FROM_WIN32(ERROR_HANDLE_EOF),
         "Can't open segments source part segment..."},
        {"missing bin", CdTrack(2, 2.0, "nobin.cue"), dir.file("nobin.wav"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         "Can't open segments source part segment..."},
        {"track past the end", CdTrack(2, 2.0), dir.file("past.wav"), E_INVALIDARG,
         "Can't open segments source part segment..."},
        {"VIDEO_TS without VOBs", DvdTitle("novob"), dir.file("novob.wav"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         "Can't open segments source part segment..."},
        {"title past the end", DvdTitle(), dir.file("title.wav"), E_FAIL, "Can't open segments source part segment..."},
        {"full disk", CdTrack(2, 2.0), "/dev/full", HRESULT_FROM_WIN32(112), "Can't start convertion..."},
    };
    cases[3].segment.chapters = {0, 1, 2, 3};
    cases[5].segment.title = 2;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        DvdAudioTask task = Task(c.output, kOutputFormatWav, 0, 2, c.segment.IsDvd() ? 48000 : 44100);
        task.AddSegment(c.segment);
        log.ended = false;
        log.errors.clear();
        EXPECT_EQ(0, Convert({task})); // the callback asks to go on
        ASSERT_EQ(1u, log.errors.size());
        EXPECT_EQ(c.hr, log.errors[0].hr) << std::hex << log.errors[0].hr;
        EXPECT_STREQ(c.message, log.errors[0].message);
        EXPECT_STREQ(c.output.c_str(), log.errors[0].outputFile);
    }
}

// Records the files synced through the sync hook, by path, and how long the
// run's last file was at each sync.
class RecordingSync {
public:
    explicit RecordingSync(std::string lastFile) : m_before(SetSyncCall(&Record))
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lastFile = std::move(lastFile);
        s_synced.clear();
        s_lastFileSizes.clear();
    }
    ~RecordingSync() { SetSyncCall(m_before); }
    RecordingSync(const RecordingSync&) = delete;
    RecordingSync& operator=(const RecordingSync&) = delete;

    static std::vector<std::string> Synced()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_synced;
    }
    static std::vector<std::uintmax_t> LastFileSizes()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_lastFileSizes;
    }

private:
    static int Record(int fd)
    {
        std::error_code ec;
        std::string path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
        std::lock_guard<std::mutex> lock(s_mutex);
        s_synced.push_back(path);
        s_lastFileSizes.push_back(std::filesystem::file_size(s_lastFile, ec));
        return ::fsync(fd);
    }

    static inline std::mutex s_mutex;
    static inline std::string s_lastFile;
    static inline std::vector<std::string> s_synced;
    static inline std::vector<std::uintmax_t> s_lastFileSizes;
    SyncCall m_before;
};

// A run waits for the disk once, at its end, not between its tracks: every
// file is synced exactly once, and only after the last one was finished.
TEST_F(DvdAudioEncoderTest, ARunSyncsEachOfItsFilesOnceAtItsEnd)
{
    std::vector<DvdAudioTask> tasks;
    std::vector<std::string> files;
    for (int track : {1, 2, 3}) {
        files.push_back(dir.file("s" + std::to_string(track) + ".wav"));
        tasks.push_back(Task(files.back(), kOutputFormatWav, 0, 2, 44100));
        tasks.back().AddSegment(CdTrack(track - 1, 1.0));
    }
    RecordingSync recording(files.back());
    ASSERT_EQ(0, Convert(tasks)) << ErrorsText();
    std::vector<std::string> synced;
    std::vector<std::uintmax_t> lastSizes;
    const std::vector<std::string> all = RecordingSync::Synced();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].rfind(dir.path() + "/", 0) == 0) {
            synced.push_back(all[i]);
            lastSizes.push_back(RecordingSync::LastFileSizes()[i]);
        }
    }
    EXPECT_EQ(files, synced);
    const std::uintmax_t whole = std::filesystem::file_size(files.back());
    for (std::uintmax_t size : lastSizes)
        EXPECT_EQ(whole, size) << "a file was synced before the run's last file was finished";
}

// A disk that cannot keep the files fails each task's file with its own
// report; the files are still there, and the run goes on to its end.
TEST_F(DvdAudioEncoderTest, AFileTheDiskCannotKeepIsReportedAtTheRunsEnd)
{
    std::vector<DvdAudioTask> tasks;
    for (int track : {1, 2}) {
        tasks.push_back(Task(dir.file("k" + std::to_string(track) + ".wav"), kOutputFormatWav, 0, 2, 44100));
        tasks.back().AddSegment(CdTrack(track - 1, 1.0));
    }
    FailingSync failing;
    ASSERT_EQ(0, Convert(tasks));
    ASSERT_EQ(2u, log.errors.size()) << ErrorsText();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(FAILED(log.errors[i].hr)) << std::hex << log.errors[i].hr;
        EXPECT_STREQ("Can't finish output file...", log.errors[i].message);
        EXPECT_EQ(i, log.errors[i].taskIndex);
        EXPECT_STREQ(tasks[i].outputFile.c_str(), log.errors[i].outputFile);
        EXPECT_FALSE(PcmOf(tasks[i].outputFile).empty());
    }
}

// A disk that fills up within a file's last bytes (an Ogg Vorbis file's last
// page goes out as the file is finished): the task is reported failed, with
// its file and last segment, and the run goes on to the next task, which
// fits; an error callback that stops ends the run there, keeping what was
// finished.
TEST_F(DvdAudioEncoderTest, AFileThatCannotBeFinishedIsReportedAsAFailedWrite)
{
    DvdAudioTask first = Task(dir.file("unfinished.ogg"), kOutputFormatOgg, 160, 2, 44100);
    first.AddSegment(CdTrack(2, 2.0));
    first.AddSegment(CdTrack(2, 2.0));
    DvdAudioTask second = Task(dir.file("next.ogg"), kOutputFormatOgg, 160, 2, 44100);
    second.AddSegment(CdTrack(2, 2.0));
    ASSERT_EQ(0, Convert({first})) << ErrorsText();
    const auto whole = std::filesystem::file_size(first.outputFile);
    {
        FileSizeLimit disk(whole - 1);
        log.ended = false;
        EXPECT_EQ(0, Convert({first, second}));
    }
    ASSERT_EQ(1u, log.errors.size()) << ErrorsText();
    const DvdAudioError& error = log.errors[0];
    EXPECT_TRUE(FAILED(error.hr)) << std::hex << error.hr;
    EXPECT_STREQ("Can't finish output file...", error.message);
    EXPECT_EQ(0, error.taskIndex);
    EXPECT_EQ(1, error.segmentIndex);
    EXPECT_STREQ(first.outputFile.c_str(), error.outputFile);
    EXPECT_STREQ(DiscFile("disc.cue").c_str(), error.sourcePath);
    EXPECT_EQ("vorbis", Probe(second.outputFile)["codec_name"]);

    std::filesystem::remove(second.outputFile);
    log.ended = false;
    log.errors.clear();
    log.errorResult = -1;
    FileSizeLimit disk(whole - 1);
    EXPECT_EQ(1, Convert({first, second}));
    EXPECT_EQ(1u, log.errors.size());
    // The second, encoded beside the first, stays whole when it was done
    // before the answer ended the run; else it is left out, cut short.
    if (std::filesystem::exists(second.outputFile)) {
        EXPECT_NEAR(2.0, std::atof(Probe(second.outputFile)["duration"].c_str()), 0.1);
        EXPECT_EQ(LeftOut(*engine), (std::vector<std::pair<int, bool>>{}));
    } else {
        EXPECT_EQ(LeftOut(*engine), (std::vector<std::pair<int, bool>>{{1, true}}));
    }
}

TEST_F(DvdAudioEncoderTest, WithoutLameTheMp3TaskUsesTheAcmEncoder)
{
    CDSLibDvdAudioEncoder::SetLameLibraryName("libmp3lame-absent.so");
    std::string file = dir.file("acm.mp3");
    DvdAudioTask task = Task(file, kOutputFormatMp3, 128, 2, 44100);
    task.AddSegment(CdTrack(2, 2.0));
    ASSERT_EQ(0, Convert({task})) << ErrorsText();
    EXPECT_TRUE(log.acmLoaded);
    EXPECT_EQ("mp3", Probe(file)["codec_name"]);
}

} // namespace

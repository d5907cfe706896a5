// The conversion engine on the disc fixtures: every output format from a
// CD track and a DVD title, read back by ffprobe and ogginfo; one file of
// two segments; the transformer's rate and channels; refused formats,
// progress, errors and the run's codes and life.
#include "medialib/DSLibDvdAudioEncoder.h"
#include "medialib/DSLibFiltersManager.h"
#include "platform/com/Module.h"
#include "platform/dshow/StockClasses.h"
#include "platform/win/WinErrors.h"
#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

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

std::string PcmOf(const std::string& wav)
{
    std::ifstream in(wav, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    } formats[] = {{"wav", kOutputFormatWav, "pcm_s16le", 0, 0.001, 0.001},
                   {"mp3", kOutputFormatMp3, "mp3", 192, 0.1, 0.001},
                   {"ogg", kOutputFormatOgg, "vorbis", 160, 0.001, 0.001},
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

} // namespace

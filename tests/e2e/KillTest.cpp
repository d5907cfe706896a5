// Each long job killed (SIGKILL) while it writes, then the program started
// again as a user starts it. No file under a finished name is incomplete;
// the next start removes what the killed run itself made (temporary files,
// the folders made for them, the shared block) and nothing else: files of
// the user's planted after the kill (named like temporary files beside a
// target, copied onto a target's or a noted path, a symlink at a noted
// path) stay as they were. A recording cannot be made again: the next start
// keeps it, playable, under its name (numbered when the user took the name
// meanwhile). Whole files are read back by ffprobe and cd-info.
#include "e2e/support/Jobs.h"

#include "platform/win/RuntimeDir.h"
#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

namespace e2e {

namespace {

namespace fs = std::filesystem;

double Seconds(const std::string& file)
{
    const std::string text =
        CommandText({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file});
    return text.empty() ? 0 : std::atof(text.c_str());
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsTemporary(const std::string& path)
{
    return fs::path(path).filename().string().find(".tmp-") != std::string::npos;
}

// Whether a job's temporary file lies below the folder: its file under way.
bool AnyTemporary(const std::string& folder)
{
    const std::vector<std::string> files = FilesBelow(folder);
    return std::any_of(files.begin(), files.end(), [](const std::string& file) { return IsTemporary(file); });
}

// The target of a temporary file ("x.mp3.tmp-AbC123": "x.mp3").
std::string TargetOf(const std::string& temporary)
{
    return temporary.substr(0, temporary.rfind(".tmp-"));
}

// What each job may leave under a finished name once it was killed. The
// rip keeps its log as it goes, beside the tracks.
bool TrackOfAMinute(const std::string& file)
{
    return EndsWith(file, "/log.txt") || (EndsWith(file, ".mp3") && std::abs(Seconds(file) - 60) < 0.5);
}
bool TheWholeSource(const std::string& file)
{
    return EndsWith(file, "/larga.mp3") && std::abs(Seconds(file) - 600) < 0.5;
}
bool Nothing(const std::string&)
{
    return false;
}
// A disc image that reads back whole: a cue sheet cd-info opens with its
// bin, the bin of such a sheet, or the writer's own image file.
bool WholeDisc(const std::string& file)
{
    if (EndsWith(file, ".bin"))
        return WholeDisc(file.substr(0, file.size() - 4) + ".cue");
    if (EndsWith(file, ".cue"))
        return RunCommand({"cd-info", "--no-header", "--no-device-info", "--no-cddb", "--cue-file", file}).exitCode == 0;
    return EndsWith(file, ".img");
}
// An ISO image that is blank (empty) or holds as many blocks as its
// volume descriptor gives.
bool BlankOrWholeIso(const std::string& file)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || !EndsWith(file, ".iso"))
        return false;
    if (size == 0)
        return true;
    const std::string descriptor = CommandText({"isoinfo", "-d", "-i", file});
    const std::size_t at = descriptor.find("Volume size is: ");
    return at != std::string::npos && size >= std::uintmax_t(std::atoll(descriptor.c_str() + at + 16)) * 2048;
}

struct KillCase {
    Job job;
    bool (*whole)(const std::string& file);
    bool recording = false; // what it writes cannot be made again
};

const KillCase kCases[] = {
    {Job::Rip, TrackOfAMinute},        {Job::Conversion, TheWholeSource}, {Job::Recording, Nothing, true},
    {Job::RadioRecording, Nothing, true}, {Job::AudioBurn, WholeDisc},    {Job::DataBurn, BlankOrWholeIso},
    {Job::Copy, WholeDisc},            {Job::Erase, BlankOrWholeIso},     {Job::GenreDownload, Nothing},
};

void PrintTo(const KillCase& c, std::ostream* out)
{
    *out << JobName(c.job);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What the user puts down after the kill, and what it must hold at the end.
struct Planted {
    std::string path;
    std::string text;      // a file's bytes
    std::string linksTo;   // a symlink's target
};

class Kill : public JobTest, public ::testing::WithParamInterface<KillCase> {
protected:
    // The shared-memory object the program's block lives in, as its lock
    // file in the runtime folder names it.
    std::string SharedObject() const
    {
        const std::string lock = RuntimeObjectPath("melodara_VRX_MMF_SMEM_GLOBAL", ".shm.lock");
        return ReadWholeFile(lock);
    }

    std::vector<std::string> FilesOf(const JobOutput& job) const
    {
        std::vector<std::string> files;
        for (const std::string& folder : job.folders)
            for (const std::string& file : FilesBelow(folder))
                files.push_back(file);
        if (!job.scratch.empty())
            for (const std::string& file : FilesBelow(job.scratch))
                files.push_back(file);
        std::sort(files.begin(), files.end());
        files.erase(std::unique(files.begin(), files.end()), files.end());
        return files;
    }

    // Every file below the job's folders that a killed run may not leave:
    // temporary ones, and ones under a finished name that are not whole;
    // what the user planted is the user's.
    std::vector<std::string> Unfinished(const JobOutput& job, bool (*whole)(const std::string&)) const
    {
        std::vector<std::string> found;
        for (const std::string& folder : job.folders)
            for (const std::string& file : FilesBelow(folder))
                if (!IsPlanted(file) && (IsTemporary(file) || (!whole(file) && !IsSource(file))))
                    found.push_back(file);
        return found;
    }

    // What the test made for the job to read: it lies outside the results.
    bool IsSource(const std::string& file) const
    {
        for (const char* source : {"/fuentes/", "/a-primera.wav", "/b-segunda.wav", "/Station.pls", "/tree/", "/Docs/"})
            if (file.find(source) != std::string::npos)
                return true;
        return false;
    }

    static bool InScratch(const JobOutput& job, const std::string& file)
    {
        return !job.scratch.empty() && file.compare(0, job.scratch.size() + 1, job.scratch + "/") == 0;
    }

    bool IsPlanted(const std::string& file) const
    {
        return std::any_of(m_planted.begin(), m_planted.end(), [&](const Planted& p) { return p.path == file; });
    }

    void Plant(const std::string& path, const std::string& text)
    {
        WriteFile(path, text);
        m_planted.push_back({path, text, {}});
    }

    // After the kill, before the next start: beside every temporary file
    // the killed run left and every result, files of the user's named like
    // temporary files; at the results' names and the first temporary file's
    // target, where the job had not finished them, a finished file of the
    // user's (a copy); the first temporary file replaced by a symlink to a
    // file of the user's, the second by a file the user copied onto that
    // path.
    void PlantUserFiles(const JobOutput& job, bool (*whole)(const std::string&))
    {
        const std::string docs = m_dir.file("home/Docs");
        fs::create_directories(docs);
        Plant(docs + "/notas.txt", "las notas del usuario");
        std::vector<std::string> temporaries;
        for (const std::string& file : FilesOf(job))
            if (IsTemporary(file))
                temporaries.push_back(file);
        // The targets: of the temporary files, the job's results, else what
        // the job works on (the disc an erase blanks).
        std::vector<std::string> targets = job.results;
        for (const std::string& temporary : temporaries)
            targets.push_back(TargetOf(temporary));
        if (targets.empty())
            for (const std::string& file : FilesOf(job))
                if (!IsSource(file) && !IsPlanted(file))
                    targets.push_back(file);
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        ASSERT_FALSE(targets.empty()) << "no target to plant beside";
        for (const std::string& target : targets)
            for (const char* mark : {".tmp-backup", ".tmp-v2save", ".tmp-usr123"})
                if (!fs::exists(target + mark))
                    Plant(target + mark, std::string("del usuario ") + mark);
        // A file of the user's copied onto each finished name the job was
        // writing and had not finished (an ISO of the user's onto the disc
        // image's path); what lies in the program's own temporary folder is
        // the program's.
        std::vector<std::string> finished = job.results;
        if (!temporaries.empty())
            finished.push_back(TargetOf(temporaries[0]));
        for (const std::string& target : finished)
            if (!IsPlanted(target) && !(fs::exists(target) && whole(target)) && !InScratch(job, target))
                Plant(target, "el fichero terminado del usuario");
        if (temporaries.empty())
            return;
        fs::remove(temporaries[0]);
        fs::create_symlink(docs + "/notas.txt", temporaries[0]);
        m_planted.push_back({temporaries[0], {}, docs + "/notas.txt"});
        if (temporaries.size() > 1) {
            fs::remove(temporaries[1]);
            Plant(temporaries[1], "copiado por el usuario");
        }
    }

    void ExpectPlantedAsTheyWere() const
    {
        for (const Planted& planted : m_planted) {
            if (!planted.linksTo.empty()) {
                std::error_code ec;
                EXPECT_TRUE(fs::is_symlink(planted.path)) << planted.path << " is gone";
                EXPECT_EQ(fs::read_symlink(planted.path, ec).string(), planted.linksTo);
            } else {
                EXPECT_EQ(ReadFile(planted.path), planted.text) << planted.path << " was touched";
            }
        }
    }

    // A recording the next start kept: whole, playable, under its name.
    void ExpectKeptRecording(const std::string& file, const std::string& title) const
    {
        EXPECT_EQ(CommandText({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of",
                               "default=nw=1:nk=1", file}),
                  "mp3\n")
            << file;
        EXPECT_GT(Seconds(file), 2.0) << file << " holds less than what was recorded";
        const CommandResult decoded = RunCommand({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"});
        EXPECT_EQ(decoded.exitCode, 0);
        EXPECT_EQ(decoded.errors, "") << file << " does not decode cleanly";
        if (!title.empty()) {
            EXPECT_EQ(CommandText({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of",
                                   "default=nw=1:nk=1", file}),
                      title + "\n");
        }
    }

    std::vector<Planted> m_planted;
};

std::string CaseName(const ::testing::TestParamInfo<KillCase>& info)
{
    return JobName(info.param.job);
}

bool ObjectExists(const std::string& name)
{
    const int fd = name.empty() ? -1 : ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// The folders below the folder that hold nothing.
std::vector<std::string> EmptyFoldersBelow(const std::string& folder)
{
    std::vector<std::string> empty;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec) && fs::is_empty(it->path(), ec))
            empty.push_back(it->path().string());
    return empty;
}

} // namespace

TEST_P(Kill, LeavesNothingUnfinishedThatTheNextStartKeeps)
{
    const KillCase& c = GetParam();
    // The copy's disc reads as slowly as a drive (a megabyte a second), so
    // that the kill meets the copy while it reads the disc into its image:
    // read at the image's speed, the copy is over before a temporary file
    // is seen. So does the data burn's first file, at ten megabytes a
    // second, or a busy machine may see none of its image.
    std::optional<ScopedEnvironment> slowReads[3];
    if (c.job == Job::Copy || c.job == Job::DataBurn) {
        slowReads[0].emplace("LD_PRELOAD", SLOW_READS_PATH);
        slowReads[1].emplace("SLOW_READS_BELOW", c.job == Job::Copy ? m_dir.file("cd") + "/" : m_dir.file("home/a-primera.wav"));
        slowReads[2].emplace("SLOW_READS_BYTES_PER_SECOND", c.job == Job::Copy ? "1000000" : "10000000");
    }
    JobOutput job = StartJob(c.job);
    ASSERT_TRUE(job.started);
    // The copy reads the disc into an image of its own in the program's
    // local data folder first.
    if (c.job == Job::Copy) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_dir.file("state"), ec); !ec && it != fs::end(it); it.increment(ec))
            if (it->path().filename() == "CDCopy" && it->is_directory(ec))
                job.folders.push_back(it->path().string());
        ASSERT_EQ(job.folders.size(), 2u) << "no folder of the copy's image";
    }
    const std::string block = SharedObject();
    ASSERT_TRUE(ObjectExists(block)) << "no shared block named '" << block << "'";
    // Killed once it writes through a temporary file (a recording once it
    // holds a few seconds); an erase has none.
    if (c.job != Job::Erase) {
        EXPECT_TRUE(WaitUntil([&] {
            for (const std::string& file : FilesOf(job))
                if (IsTemporary(file) && (!c.recording || fs::file_size(file) >= 48000))
                    return true;
            return false;
        }, 30000)) << "the job writes no temporary file";
    }
    Shot();
    ASSERT_EQ(::kill(m_pid, SIGKILL), 0);
    ASSERT_EQ(WaitExit(), 128 + SIGKILL);

    // Killed: what stands under a finished name is whole.
    for (const std::string& file : Unfinished(job, c.whole))
        EXPECT_TRUE(IsTemporary(file)) << file << " stands under its finished name, incomplete";

    // A recording: the user takes its name meanwhile for a file of his own.
    std::vector<std::string> recordings;
    if (c.recording) {
        for (const std::string& file : FilesOf(job))
            if (IsTemporary(file))
                recordings.push_back(TargetOf(file));
        ASSERT_EQ(recordings.size(), 1u) << "the killed recording left no temporary file";
        ASSERT_FALSE(fs::exists(recordings[0]));
        if (c.job == Job::Recording)
            Plant(recordings[0], "el fichero del usuario");
    } else {
        ASSERT_NO_FATAL_FAILURE(PlantUserFiles(job, c.whole));
    }

    // The next start clears what the killed run left, and its end removes
    // the shared block.
    const ProgramWindow again = StartToMainWindow();
    ASSERT_NE(again.id, 0u);
    ExpectPlantedAsTheyWere();
    if (c.job == Job::Recording) {
        // Its name was taken: the recording takes the next one.
        const std::string numbered = recordings[0].substr(0, recordings[0].size() - 4) + "(1).mp3";
        ASSERT_TRUE(fs::exists(numbered)) << "the recording cut short was not kept";
        ExpectKeptRecording(numbered, "");
        m_planted.push_back({numbered, ReadFile(numbered), {}});
    } else if (c.job == Job::RadioRecording) {
        ASSERT_TRUE(fs::exists(recordings[0])) << "the radio title cut short was not kept";
        ExpectKeptRecording(recordings[0], "Canción Uno");
        m_planted.push_back({recordings[0], ReadFile(recordings[0]), {}});
    }
    EXPECT_EQ(Unfinished(job, c.whole), std::vector<std::string>{});
    if (!job.scratch.empty()) {
        std::vector<std::string> left;
        for (const std::string& file : FilesBelow(job.scratch))
            if (!IsPlanted(file))
                left.push_back(file);
        EXPECT_EQ(left, std::vector<std::string>{}) << "the killed run's temporary files stayed";
    }
    if (c.job == Job::Rip) {
        EXPECT_EQ(EmptyFoldersBelow(job.folders[0]), std::vector<std::string>{}) << "the folders made for the tracks stayed";
    }
    EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
    EXPECT_EQ(WaitExit(), 0) << Errors();
    EXPECT_FALSE(ObjectExists(block)) << "the killed run's shared block " << block << " stayed";
    EXPECT_FALSE(ObjectExists(SharedObject())) << "the shared block outlived the program";
}

INSTANTIATE_TEST_SUITE_P(EachJob, Kill, ::testing::ValuesIn(kCases), CaseName);

// A rip ended while it runs, by each way it ends: the form's own button
// ("Parar"), "melodara close", SIGTERM and the main window's close button;
// of tracks encoded side by side (MP3) and of tracks read one after another
// (WAV). The disc's second track is long, the others short: side by side,
// the short ones after it are finished when the end comes; one after
// another, the first is. Every file finished before the end stands byte
// for byte as it was; the track under way leaves nothing (no file under its
// name, no temporary file, no folder made for it), nor do those never
// begun; the log names each track left out and why; the program (or the
// rip, when its button ended it) ends at once, and the close's start then
// exits 0.
enum class Ending { Button, Close, Signal, CloseButton };

struct EndedRipCase {
    RipFormat format;
    Ending ending;
};

std::string EndedRipName(const ::testing::TestParamInfo<EndedRipCase>& info)
{
    const char* const endings[] = {"Button", "Close", "Signal", "CloseButton"};
    return std::string(info.param.format == kRipWav ? "Wav" : "Mp3") + endings[int(info.param.ending)];
}

void PrintTo(const EndedRipCase& c, std::ostream* out)
{
    *out << EndedRipName({c, 0});
}

// The disc's tracks, in seconds; the second is under way when the end comes.
const std::vector<int> kEndedDisc = {20, 120, 20, 20, 20};
constexpr int kEndedTrack = 2;
// How long the program (or the rip) may take to end once asked.
constexpr int kEndMs = 10000;

class EndedRip : public JobTest, public ::testing::WithParamInterface<EndedRipCase> {
protected:
    // The finished files below the folder, by their bytes.
    static std::map<std::string, std::string> Finished(const std::string& folder)
    {
        std::map<std::string, std::string> finished;
        for (const std::string& file : FilesBelow(folder))
            if (!IsTemporary(file) && !EndsWith(file, "/log.txt"))
                finished[file] = ReadFile(file);
        return finished;
    }
};

TEST_P(EndedRip, KeepsEveryFinishedTrackAndTheLogNamesThoseLeftOut)
{
    const EndedRipCase c = GetParam();
    // The disc reads as slowly as a drive (a megabyte a second for each
    // track read), so that the long track is still under way when the end
    // comes: read at the image's speed, the rip may be over before.
    const ScopedEnvironment slowReads("LD_PRELOAD", SLOW_READS_PATH);
    const ScopedEnvironment slowBelow("SLOW_READS_BELOW", m_dir.file("cd") + "/");
    const ScopedEnvironment slowRate("SLOW_READS_BYTES_PER_SECOND", "1000000");
    ASSERT_TRUE(OpenRipperOnCdOfTracks(kEndedDisc));
    if (c.format == kRipWav)
        ChooseRipFormat(m_main, kRipMp3, kRipWav);
    StartRipRun(m_main);
    const std::string music = m_dir.file("home") + "/Mi Música";
    const bool sideBySide = c.format != kRipWav;
    const std::size_t finishedFirst = sideBySide ? kEndedDisc.size() - 1 : kEndedTrack - 1;
    ASSERT_TRUE(WaitUntil([&] { return Finished(music).size() == finishedFirst && AnyTemporary(music); }))
        << "the tracks before the end are not finished, or the long one is not under way; " << Errors();
    const std::map<std::string, std::string> before = Finished(music);
    Shot();
    switch (c.ending) {
    case Ending::Button: {
        const Point button = RipStartButton(m_main);
        Screen::Click(button.x, button.y);
        break;
    }
    case Ending::Close: EXPECT_EQ(StartAgain({"close"}, kEndMs).exitCode, 0); break;
    case Ending::Signal: ASSERT_EQ(::kill(m_pid, SIGTERM), 0); break;
    case Ending::CloseButton: Screen::Close(m_main.id); break;
    }
    if (c.ending == Ending::Button) {
        EXPECT_TRUE(WaitUntil([&] { return !AnyTemporary(music); }, kEndMs)) << "the rip goes on";
        EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
        EXPECT_EQ(WaitExit(), 0) << Errors();
    } else {
        ASSERT_EQ(WaitExit(kEndMs), 0) << "the program did not end at once; " << Errors();
    }

    // The files finished before the end stand as they were, whole; nothing
    // else does.
    EXPECT_EQ(AnyTemporary(music), false);
    const std::map<std::string, std::string> after = Finished(music);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [file, bytes] : before) {
        EXPECT_TRUE(after.count(file) && after.at(file) == bytes) << file << " was touched";
        EXPECT_NEAR(Seconds(file), 20, 0.5) << file;
    }
    EXPECT_EQ(EmptyFoldersBelow(music), std::vector<std::string>{}) << "the folders made for the tracks stayed";

    // The log beside the tracks names each track left out: the long one,
    // cut short, and (one after another) those never begun.
    ASSERT_FALSE(before.empty());
    const fs::path first(before.begin()->first);
    const std::string name = first.filename().string().substr(2); // "-DVDAUDIO.mp3"
    const std::string stopped = c.ending == Ending::Button ? "" : " al cerrarse su ventana,";
    std::string expected;
    for (std::size_t track = kEndedTrack; track <= (sideBySide ? kEndedTrack : kEndedDisc.size()); ++track) {
        const std::string file = (first.parent_path() / ((track < 10 ? "0" : "") + std::to_string(track) + name)).string();
        EXPECT_FALSE(fs::exists(file)) << file << " was left out, yet it stands";
        expected += file + ": no se ha guardado; la conversión se detuvo" + stopped + " antes de " +
                    (track == kEndedTrack ? "terminar" : "empezar") + " este fichero.\r\n";
    }
    std::string log;
    for (const std::string& file : FilesBelow(music))
        if (EndsWith(file, "/log.txt"))
            log = ReadFile(file);
    EXPECT_EQ(log, expected);
}

std::vector<EndedRipCase> EndedRipCases()
{
    std::vector<EndedRipCase> cases;
    for (RipFormat format : {kRipMp3, kRipWav})
        for (Ending ending : {Ending::Button, Ending::Close, Ending::Signal, Ending::CloseButton})
            cases.push_back({format, ending});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachWay, EndedRip, ::testing::ValuesIn(EndedRipCases()), EndedRipName);

// A conversion (a ten-minute WAV to MP3) ended while it writes: by its own
// stop, whose question the user answers Yes (the cut file goes) or No (it
// stays, as asked); by SIGTERM; and by "melodara close" and the close
// button, which the program refuses while it converts (the close's start
// exits 1, the window says why), the conversion going on until SIGTERM
// ends it. Unless the user keeps it, nothing stands under the finished
// name and no temporary file stays; the source stays; the program ends at
// once.
enum class ConversionEnding { CancelYes, CancelNo, Signal, RefusedThenSignal };

std::string EndedConversionName(const ::testing::TestParamInfo<ConversionEnding>& info)
{
    const char* const names[] = {"CancelYes", "CancelNo", "Signal", "RefusedThenSignal"};
    return names[int(info.param)];
}

void PrintTo(ConversionEnding ending, std::ostream* out)
{
    *out << EndedConversionName({ending, 0});
}

class EndedConversion : public JobTest, public ::testing::WithParamInterface<ConversionEnding> {
protected:
    // The box on show answered by the keys; false when none came.
    static bool AnswerTheBox(const std::vector<std::string>& keys)
    {
        const std::optional<ProgramWindow> box = WaitForWindow(IsQuestionBox);
        return box && AnswerBox(*box, keys);
    }
};

TEST_P(EndedConversion, LeavesNothingCutUnderTheFinishedName)
{
    const ConversionEnding ending = GetParam();
    // The source reads at two megabytes a second (its ten minutes take
    // nearly a minute), so that the conversion still runs through every
    // step of the end, a box's answer given again among them.
    const ScopedEnvironment slowReads("LD_PRELOAD", SLOW_READS_PATH);
    const ScopedEnvironment slowBelow("SLOW_READS_BELOW", m_dir.file("home/fuentes") + "/");
    const ScopedEnvironment slowRate("SLOW_READS_BYTES_PER_SECOND", "2000000");
    const JobOutput job = StartJob(Job::Conversion);
    ASSERT_TRUE(job.started);
    const std::string folder = job.folders.front(), result = job.results.front();
    const std::string source = m_dir.file("home/fuentes/larga.wav");
    const std::string sourceBytes = ReadFile(source);
    Shot();
    switch (ending) {
    case ConversionEnding::CancelYes:
    case ConversionEnding::CancelNo: {
        const Point start = ConvertStartButton(m_main);
        ClickUntil({start.x + 40, start.y}, [] { return IsOnScreen(IsQuestionBox); });
        const std::optional<ProgramWindow> question = WaitForWindow(IsQuestionBox);
        Shot();
        ASSERT_TRUE(question) << "the stop asks nothing";
        if (ending == ConversionEnding::CancelYes)
            ASSERT_TRUE(AnswerBox(*question, {"Return"}));
        else
            AnswerNo(*question);
        EXPECT_TRUE(WaitUntil([&] { return !AnyTemporary(folder); }, kEndMs)) << "the conversion goes on";
        EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
        break;
    }
    case ConversionEnding::RefusedThenSignal:
        EXPECT_EQ(StartAgain({"close"}).exitCode, 1);
        EXPECT_TRUE(AnswerTheBox({"Return"})) << "the window does not say why it stays";
        Screen::Close(m_main.id);
        EXPECT_TRUE(AnswerTheBox({"Return"})) << "the window does not say why it stays";
        EXPECT_TRUE(Running());
        EXPECT_TRUE(AnyTemporary(folder)) << "the refused close ended the conversion";
        EXPECT_FALSE(fs::exists(result));
        [[fallthrough]];
    case ConversionEnding::Signal: ASSERT_EQ(::kill(m_pid, SIGTERM), 0); break;
    }
    ASSERT_EQ(WaitExit(kEndMs), 0) << "the program did not end at once; " << Errors();

    EXPECT_FALSE(AnyTemporary(folder)) << "a temporary file stayed";
    if (ending == ConversionEnding::CancelNo) {
        // The user kept what was converted.
        EXPECT_GT(Seconds(result), 0);
        EXPECT_LT(Seconds(result), 600);
    } else {
        EXPECT_FALSE(fs::exists(result)) << result << " stands, cut at " << Seconds(result) << " s";
    }
    EXPECT_TRUE(ReadFile(source) == sourceBytes) << "the source was touched";
}

INSTANTIATE_TEST_SUITE_P(EachWay, EndedConversion,
                         ::testing::Values(ConversionEnding::CancelYes, ConversionEnding::CancelNo,
                                           ConversionEnding::Signal, ConversionEnding::RefusedThenSignal),
                         EndedConversionName);

} // namespace e2e

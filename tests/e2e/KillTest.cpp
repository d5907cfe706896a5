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
    // is seen.
    std::optional<ScopedEnvironment> slowReads[3];
    if (c.job == Job::Copy) {
        slowReads[0].emplace("LD_PRELOAD", SLOW_READS_PATH);
        slowReads[1].emplace("SLOW_READS_BELOW", m_dir.file("cd") + "/");
        slowReads[2].emplace("SLOW_READS_BYTES_PER_SECOND", "1000000");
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

// A rip of ten tracks to MP3 ended while its tracks are under way, by each
// way a user ends the program: SIGTERM, "melodara close" and the main
// window's close button. The tracks it was writing leave nothing (no file
// under their names, no temporary file, no folder made for them), the
// tracks it finished stay whole, and the log names each track left out
// and why.
enum class Ending { Signal, Close, CloseButton };

std::string EndingName(Ending ending)
{
    return ending == Ending::Signal ? "Signal" : ending == Ending::Close ? "Close" : "CloseButton";
}

void PrintTo(Ending ending, std::ostream* out)
{
    *out << EndingName(ending);
}

class EndedRip : public JobTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndedRip, LeavesNoCutTrackAndTheLogSaysWhichWasLeftOut)
{
    // The disc reads as slowly as a drive (a megabyte a second, for the ten
    // tracks the rip reads at once), so that the rip still runs when the
    // end comes: read at the image's speed, it may be over before.
    const ScopedEnvironment slowReads("LD_PRELOAD", SLOW_READS_PATH);
    const ScopedEnvironment slowBelow("SLOW_READS_BELOW", m_dir.file("cd") + "/");
    const ScopedEnvironment slowRate("SLOW_READS_BYTES_PER_SECOND", "1000000");
    const JobOutput job = StartJob(Job::Rip);
    ASSERT_TRUE(job.started);
    const std::string music = job.folders.front();
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> files = FilesBelow(music);
        return std::any_of(files.begin(), files.end(), [](const std::string& file) { return IsTemporary(file); });
    })) << "no track is under way";
    Shot();
    switch (GetParam()) {
    case Ending::Signal: ASSERT_EQ(::kill(m_pid, SIGTERM), 0); break;
    case Ending::Close: EXPECT_EQ(StartAgain({"close"}).exitCode, 0); break;
    case Ending::CloseButton: Screen::Close(m_main.id); break;
    }
    ASSERT_EQ(WaitExit(), 0) << Errors();

    std::string logFile;
    for (const std::string& file : FilesBelow(music)) {
        EXPECT_FALSE(IsTemporary(file)) << file << " stayed";
        if (EndsWith(file, ".mp3")) {
            EXPECT_TRUE(TrackOfAMinute(file)) << file << " is cut";
        }
        if (EndsWith(file, "/log.txt"))
            logFile = file;
    }
    EXPECT_EQ(EmptyFoldersBelow(music), std::vector<std::string>{}) << "the folders made for the tracks stayed";
    // The log beside the tracks: a line for the first track left out, which
    // is not on the disk.
    ASSERT_FALSE(logFile.empty()) << "no log";
    const std::string log = ReadFile(logFile);
    const std::string reason =
        ": no se ha guardado; la conversión se detuvo al cerrarse su ventana, antes de terminar este fichero.\r\n";
    const std::size_t at = log.find(reason);
    ASSERT_NE(at, std::string::npos) << "the log does not say which track was left out: [" << log << "]";
    const std::string left = log.substr(0, at);
    EXPECT_TRUE(EndsWith(left, ".mp3")) << left;
    EXPECT_FALSE(fs::exists(left)) << left << " was left out, yet it stands";
    EXPECT_EQ(log, left + reason) << "the log holds no more than that";
}

INSTANTIATE_TEST_SUITE_P(EachWay, EndedRip,
                         ::testing::Values(Ending::Signal, Ending::Close, Ending::CloseButton),
                         [](const ::testing::TestParamInfo<Ending>& info) { return EndingName(info.param); });

} // namespace e2e

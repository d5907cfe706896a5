// Each long job killed (SIGKILL) while it writes, then the program started
// again as a user starts it: no file under a finished name is incomplete,
// the next start removes what the killed run left (temporary files, the
// shared block, a half-written disc image), and the job's folders hold
// nothing else. Whole files are read back by ffprobe and cd-info.
#include "e2e/support/Jobs.h"

#include "platform/win/RuntimeDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

namespace e2e {

namespace {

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
    return std::filesystem::path(path).filename().string().find(".tmp-") != std::string::npos;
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
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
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
};

const KillCase kCases[] = {
    {Job::Rip, TrackOfAMinute},        {Job::Conversion, TheWholeSource}, {Job::Recording, Nothing},
    {Job::RadioRecording, Nothing},    {Job::AudioBurn, WholeDisc},       {Job::DataBurn, BlankOrWholeIso},
    {Job::Copy, WholeDisc},            {Job::Erase, BlankOrWholeIso},     {Job::GenreDownload, Nothing},
};

void PrintTo(const KillCase& c, std::ostream* out)
{
    *out << JobName(c.job);
}

class Kill : public JobTest, public ::testing::WithParamInterface<KillCase> {
protected:
    // The shared-memory object the program's block lives in, as its lock
    // file in the runtime folder names it.
    std::string SharedObject() const
    {
        const std::string lock = RuntimeObjectPath("melodara_VRX_MMF_SMEM_GLOBAL", ".shm.lock");
        return ReadWholeFile(lock);
    }

    // Every file below the job's folders that a killed run may not leave:
    // temporary ones, and ones under a finished name that are not whole.
    std::vector<std::string> Unfinished(const JobOutput& job, bool (*whole)(const std::string&)) const
    {
        std::vector<std::string> found;
        for (const std::string& folder : job.folders)
            for (const std::string& file : FilesBelow(folder))
                if (IsTemporary(file) || (!whole(file) && !IsSource(file)))
                    found.push_back(file);
        return found;
    }

    // What the test made for the job to read: it lies outside the results.
    bool IsSource(const std::string& file) const
    {
        for (const char* source : {"/fuentes/", "/a-primera.wav", "/b-segunda.wav", "/Station.pls", "/tree/"})
            if (file.find(source) != std::string::npos)
                return true;
        return false;
    }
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

} // namespace

TEST_P(Kill, LeavesNothingUnfinishedThatTheNextStartKeeps)
{
    const KillCase& c = GetParam();
    const JobOutput job = StartJob(c.job);
    ASSERT_TRUE(job.started);
    const std::string block = SharedObject();
    ASSERT_TRUE(ObjectExists(block)) << "no shared block named '" << block << "'";
    Shot();
    ASSERT_EQ(::kill(m_pid, SIGKILL), 0);
    ASSERT_EQ(WaitExit(), 128 + SIGKILL);

    // Killed: what stands under a finished name is whole.
    for (const std::string& file : Unfinished(job, c.whole))
        EXPECT_TRUE(IsTemporary(file)) << file << " stands under its finished name, incomplete";

    // The next start clears what the killed run left, and its end removes
    // the shared block.
    const ProgramWindow again = StartToMainWindow();
    ASSERT_NE(again.id, 0u);
    EXPECT_EQ(Unfinished(job, c.whole), std::vector<std::string>{});
    if (!job.scratch.empty())
        EXPECT_EQ(FilesBelow(job.scratch), std::vector<std::string>{}) << "the killed run's temporary files stayed";
    EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
    EXPECT_EQ(WaitExit(), 0) << Errors();
    EXPECT_FALSE(ObjectExists(block)) << "the killed run's shared block " << block << " stayed";
    EXPECT_FALSE(ObjectExists(SharedObject())) << "the shared block outlived the program";
}

INSTANTIATE_TEST_SUITE_P(EachJob, Kill, ::testing::ValuesIn(kCases), CaseName);

} // namespace e2e

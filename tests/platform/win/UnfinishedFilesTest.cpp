// The notes of unfinished files: a temporary file, a file of the temporary
// folder with what a download left beside it, and an image noted by a
// process that was killed (its notes copied under a dead process's id) are
// removed and blanked by the next start's clean-up; those of a running
// process, and files beside them that no note names, stay.
#include "platform/win/AtomicFile.h"
#include "platform/win/UnfinishedFiles.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The id of a process that has ended.
pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The notes this process holds now, moved under the ended process's id:
// what a killed run leaves.
void HandNotesTo(pid_t ended)
{
    const std::string prefix = std::to_string(::getpid()) + ".";
    for (const auto& entry : std::filesystem::directory_iterator(CUnfinishedFile::Folder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            std::filesystem::copy_file(entry.path(),
                                       CUnfinishedFile::Folder() + std::to_string(ended) + name.substr(prefix.size() - 1));
    }
}

std::uintmax_t Size(const std::string& path)
{
    return std::filesystem::file_size(path);
}

} // namespace

TEST(UnfinishedFiles, WhatAKilledRunWroteGoesAtTheNextStartAndARunningOnesStays)
{
    TempDir dir;
    ScopedEnvironment state("XDG_STATE_HOME", dir.file("state"));
    const std::string track = dir.file("01-Pista.mp3"), image = dir.file("disco.iso");
    std::ofstream(image) << std::string(4096, 'i');
    std::ofstream(dir.file("01-Pista.mp3.tmp-ajeno")) << "no note names this one";

    CAtomicFile killed;
    ASSERT_EQ(killed.OpenNoted(track), S_OK);
    ASSERT_TRUE(killed.Write("half", 4));
    CUnfinishedFile burning;
    ASSERT_TRUE(burning.NoteImage(image));
    const std::string playlist = dir.file("CTT1.pls");
    std::ofstream{playlist};
    std::ofstream(playlist + ".tmp-abcdef") << "half a download";
    CUnfinishedFile downloading;
    ASSERT_TRUE(downloading.NoteScratch(playlist));
    HandNotesTo(EndedProcess());

    CAtomicFile running;
    ASSERT_EQ(running.OpenNoted(dir.file("02-Otra.mp3")), S_OK);
    const std::string killedTemp = killed.TempPath();
    CUnfinishedFile::RemoveLeftovers();

    EXPECT_FALSE(std::filesystem::exists(killedTemp)) << "the killed run's temporary file stayed";
    EXPECT_EQ(Size(image), 0u) << "the killed run's image was not blanked";
    EXPECT_FALSE(std::filesystem::exists(playlist)) << "the killed run's scratch file stayed";
    EXPECT_FALSE(std::filesystem::exists(playlist + ".tmp-abcdef")) << "its download stayed";
    EXPECT_TRUE(std::filesystem::exists(running.TempPath())) << "a running writer's file went";
    EXPECT_TRUE(std::filesystem::exists(dir.file("01-Pista.mp3.tmp-ajeno")));
    EXPECT_FALSE(std::filesystem::exists(track));
    // The running writer finishes as ever; its note goes with it.
    ASSERT_TRUE(running.Write("whole", 5));
    EXPECT_EQ(running.Commit(), S_OK);
    killed.Discard();
    burning.Drop();
    downloading.Drop();
    EXPECT_TRUE(std::filesystem::is_empty(CUnfinishedFile::Folder())) << "notes outlived their files";
}

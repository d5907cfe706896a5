// SIGTERM and Ctrl-C end the program as "close" does, and a first start
// with no settings says nothing on standard error.
#include "ProgramFixture.h"

#include <filesystem>
#include <fstream>

namespace {

// The name of the shared block that the instance of the runtime folder maps.
std::string SharedBlockName(const std::string& runtime)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(runtime + "/melodara", ec)) {
        const std::string file = entry.path().filename().string();
        if (file.find("_VRX_MMF_SMEM_GLOBAL") != std::string::npos && file.ends_with(".shm.lock"))
            return ReadWholeFile(entry.path().string());
    }
    return {};
}

bool SharedBlockExists(const std::string& name)
{
    return !name.empty() && std::filesystem::exists("/dev/shm" + name);
}

} // namespace

class TerminationSignal : public Program {
protected:
    std::string UserSettings() const { return ReadWholeFile(m_dir.file("config/melodara/user.reg")); }

    // Waits until the start wrote the task it opens: the main window is being made.
    bool WaitForMainFrame(DWORD ms = 60000)
    {
        for (DWORD waited = 0; waited <= ms; waited += 50) {
            if (UserSettings().find("\"LastProjectType\"") != std::string::npos)
                return true;
            Sleep(50);
        }
        return false;
    }
};

TEST_F(TerminationSignal, EndsTheProgramAsCloseDoes)
{
    for (int signal : {SIGTERM, SIGINT}) {
        // Written by an orderly end only: the remembered message-box answers.
        WriteProfileString("MessageBoxes", "2459", nullptr);
        ::truncate(TracePath().c_str(), 0);
        pid_t pid = Start({});
        ASSERT_TRUE(WaitForTrace("main window shown")) << Trace();
        std::string block = SharedBlockName(m_dir.file("runtime"));
        ASSERT_TRUE(SharedBlockExists(block)) << block;

        ASSERT_EQ(::kill(pid, signal), 0);
        EXPECT_EQ(WaitExit(pid, 30000), 0) << "signal " << signal;
        EXPECT_NE(UserSettings().find("\"2459\"=dword:"), std::string::npos) << UserSettings();
        EXPECT_FALSE(SharedBlockExists(block)) << block;
    }
}

TEST_F(TerminationSignal, FirstStartIsQuietOnStandardError)
{
    // No settings but the one that keeps the first-run question away.
    std::filesystem::remove_all(m_dir.file("config"));
    WriteProfileInt("Settings", "FirstTimeRun", 0);
    How quiet;
    quiet.errorFile = m_dir.file("stderr.txt");
    pid_t pid = Start({}, quiet);
    ASSERT_TRUE(WaitForMainFrame()) << ReadWholeFile(quiet.errorFile);
    // Before its main window exists, the signal waits for it.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, 60000), 0);
    EXPECT_EQ(ReadWholeFile(quiet.errorFile), "");
}

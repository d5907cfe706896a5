// "--help" and "--version" print and end at once: without a display, and
// beside a running instance, which they are not handed over to.
#include "ProgramFixture.h"

namespace {

struct Answer {
    int status;
    std::string out;
    std::string err;
};

} // namespace

// Takes the display check, the private folders and the killing of leftover processes from Program.
class ProgramUsage : public Program {
protected:
    // Both files are opened for writing anew by each start, so an answer holds nothing of the run
    // before it. A process still running after 30 seconds gives status -1 and is left to TearDown.
    Answer Ask(const char* option, bool display)
    {
        How how;
        how.outputFile = m_dir.file("stdout.txt");
        how.errorFile = m_dir.file("stderr.txt");
        how.noDisplay = !display;
        pid_t pid = Start({option}, how);
        int status = WaitExit(pid, 30000);
        return {status, ReadWholeFile(how.outputFile), ReadWholeFile(how.errorFile)};
    }

    void ExpectAnswers(bool display)
    {
        struct Case {
            const char* option;
            std::vector<std::string> shown;
        };
        // The paths expected in the help text are built from the folders that SetUp put into the
        // environment, so they also show that the program follows those variables.
        const Case cases[] = {
            {"--help",
             {"Uso: melodara [LISTA.pls | close]\n", "  close ", "MELODARA_IMAGE_DRIVES",
              m_dir.file("config") + "/melodara/user.reg\n", m_dir.file("machine") + "/machine.reg\n",
              m_dir.file("state") + "/melodara/Trace/\n"}},
            {"-h", {"Uso: melodara "}},
            {"--version", {"Melodara Audio Studio 1.0.0.0\n"}},
        };
        for (const Case& c : cases) {
            Answer answer = Ask(c.option, display);
            EXPECT_EQ(answer.status, 0) << c.option;
            for (const std::string& text : c.shown)
                EXPECT_NE(answer.out.find(text), std::string::npos) << c.option << ": " << text << "\n" << answer.out;
            // Without a display this also catches a complaint from a toolkit that was started
            // needlessly.
            EXPECT_EQ(answer.err, "") << c.option;
        }
    }
};

TEST_F(ProgramUsage, AnswersWithoutADisplay)
{
    ExpectAnswers(false);
    // Nothing was started: no trace, no settings.
    EXPECT_EQ(Trace(), "");
}

TEST_F(ProgramUsage, AnswersItselfBesideARunningInstance)
{
    pid_t first = Start({});
    // The options must meet an instance that is fully up; asked earlier, they would prove nothing
    // about the hand-over.
    ASSERT_TRUE(WaitForTrace("main window shown")) << Trace();
    ExpectAnswers(true);
    // Both processes write to the same trace file, so a forwarded option would show here.
    EXPECT_EQ(Trace().find("OpenForwardedFile"), std::string::npos) << Trace();
    pid_t closer = Start({"close"});
    EXPECT_EQ(WaitExit(closer, 15000), 0);
    EXPECT_EQ(WaitExit(first, 15000), 0);
}

// Two real processes of the program: the second start hands its command
// line to the first and ends.
#include "ProgramFixture.h"

#include "platform/win/NamedMutex.h"

#include <cctype>
#include <fstream>


// The trace is the witness: the first process writes there what it was handed, while the exit
// status tells how each later start ended.
TEST_F(Program, SecondStartHandsOverAndCloseEndsTheFirst)
{
    pid_t first = Start({});
    ASSERT_TRUE(WaitForTrace("main window shown")) << Trace();

    // A file named relative to the second start's folder arrives whole;
    // a name that is no file goes over as it is.
    ::mkdir(m_dir.file("lists").c_str(), 0700);
    { std::ofstream(m_dir.file("lists/Closet.pls")) << "[playlist]\n"; }
    How inLists;
    inLists.folder = m_dir.file("lists");
    // The second process changes to the lists folder before it runs, so the bare name exists for
    // it but not for the first process. The trace must therefore show the full path.
    pid_t second = Start({"Closet.pls"}, inLists);
    EXPECT_EQ(WaitExit(second, 15000), 0);
    EXPECT_TRUE(WaitForTrace("CAurivoApp::OpenForwardedFile(" + m_dir.file("lists/Closet.pls") + ")")) << Trace();
    pid_t fourth = Start({"Nowhere.pls"});
    EXPECT_EQ(WaitExit(fourth, 15000), 0);
    EXPECT_TRUE(WaitForTrace("CAurivoApp::OpenForwardedFile(Nowhere.pls)")) << Trace();

    // Capitals here and "Close" in the next test show that the word is taken whatever its case.
    pid_t third = Start({"CLOSE"});
    EXPECT_EQ(WaitExit(third, 15000), 0);
    // The sender is awaited first, then the instance it was meant to end; each has its own 15
    // seconds.
    EXPECT_EQ(WaitExit(first, 15000), 0);
}

// With no instance to hand over to, the word must not be taken as a reason to open a window.
TEST_F(Program, FirstStartWithCloseEndsWithoutWindow)
{
    pid_t only = Start({"Close"});
    EXPECT_EQ(WaitExit(only, 15000), 0);
    EXPECT_EQ(Trace().find("main window shown"), std::string::npos);
}

TEST_F(Program, WithoutADisplayItSaysSoAndFails)
{
    std::string errors = m_dir.file("stderr.txt");
    How headless;
    headless.errorFile = errors;
    headless.noDisplay = true;
    pid_t only = Start({}, headless);
    // Status 1 is the program's own answer: the fixture's child ends with 126 or 127 when the
    // folder or the program cannot be reached, and WaitExit gives 128 for a death by signal.
    EXPECT_EQ(WaitExit(only, 15000), 1);
    EXPECT_NE(ReadWholeFile(errors).find("cannot open the display"), std::string::npos) << ReadWholeFile(errors);
}

TEST_F(Program, FailedHandOverIsReportedWithAFailingExit)
{
    // The instance lock is held, but nobody listens for the hand-over.
    std::string name = std::string(MELODARA_EXE).substr(std::string(MELODARA_EXE).find_last_of('/') + 1);
    // The lock's name is the executable's file name in lower case plus " is running": a path
    // ending in "/Melodara" gives "melodara is running". The lambda takes unsigned char because
    // tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    CNamedMutex running;
    ASSERT_TRUE(running.Create(name + " is running"));
    // A wait of 0 takes the lock at once or fails, so the test owns it before the program starts.
    ASSERT_EQ(running.Wait(0), WAIT_OBJECT_0);

    std::string errors = m_dir.file("stderr.txt");
    How logged;
    logged.errorFile = errors;
    pid_t second = Start({"some.pls"}, logged);
    EXPECT_EQ(WaitExit(second, 30000), 1);
    EXPECT_NE(ReadWholeFile(errors).find("did not take the command line"), std::string::npos) << ReadWholeFile(errors);
    // Let go just after the process has ended, so that it cannot find the lock free and become the
    // first instance.
    running.Release();
}

TEST_F(Program, StartUpSearchesTheDrivesOfTheDriveList)
{
    std::string writer = m_dir.file("writer.bin");
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + writer).c_str(), 1);
    // The child got its copy of the environment at the fork, so the variable can be removed right
    // after this without affecting it.
    pid_t first = Start({});
    ::unsetenv("MELODARA_IMAGE_DRIVES");
    EXPECT_TRUE(WaitForTrace("Found device '(" + writer + ") Melodara Image Writer' FW:'1.0'")) << Trace();
    pid_t closer = Start({"close"});
    EXPECT_EQ(WaitExit(closer, 15000), 0);
    EXPECT_EQ(WaitExit(first, 15000), 0);
}

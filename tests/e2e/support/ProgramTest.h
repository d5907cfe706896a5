// The base of every end-to-end test: the real program started as a user
// starts it, on the test program's desktop, with settings of its own (a
// fresh profile, data, state and runtime folder per test, so the first
// start is a first start), and the windows a user sees. Each test leaves a
// screenshot in build/test-artifacts/e2e-<suite>-<test>.png.
#pragma once

#include "e2e/support/Command.h"
#include "e2e/support/Desktop.h"
#include "e2e/support/Screen.h"
#include "e2e/support/Wait.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/types.h>

namespace e2e {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's screenshot, e2e-<suite>-<test>.png, at this moment (else
    // at its end).
    void Shot();
    // Starts the program with the arguments; its standard error goes to a
    // file of the test (Errors).
    void Start(const std::vector<std::string>& args = {});
    // Another start of the program, run to its end.
    CommandResult StartAgain(const std::vector<std::string>& args, int timeoutMs = kWaitMs);
    // The exit status of the started program once it ended, -1 when it
    // still runs after the time, 128 + n when signal n ended it.
    int WaitExit(int timeoutMs = kWaitMs);
    bool Running();
    std::string Errors() const;

    // A profile as a start before this one leaves it: no question about
    // updates holds up the start.
    void NotFirstStart();
    // Answers the update question of a first start with "No" by keys.
    void AnswerNo(const ProgramWindow& box);
    // Gives the box the keys, again while it is still on show a while later
    // (keys that reach a busy program before it takes input are lost): for
    // keys that answer it whichever button has the focus. True once it went.
    static bool AnswerBox(const ProgramWindow& box, const std::vector<std::string>& keys);
    // Starts with a profile of an earlier start and waits for the main window.
    ProgramWindow StartToMainWindow();
    // Ends the program as "close" from another start does, starts it again
    // and waits for its main window; none (with a failure added) when it
    // did not end well or came not up again.
    std::optional<ProgramWindow> Restart();

public:
    // The window once it keeps its place and size for a moment: a window
    // just shown may still be placed, and a test's points are taken from
    // its place.
    static ProgramWindow WhereItStays(const ProgramWindow& window);
    // Waits for a window on show that fits; none when it did not come.
    static std::optional<ProgramWindow> WaitForWindow(bool (*fits)(const ProgramWindow&), int timeoutMs = kWaitMs);
    // Whether a window that fits is on show now.
    static bool IsOnScreen(bool (*fits)(const ProgramWindow&));
    // Windows by what a user sees.
    static bool IsMainWindow(const ProgramWindow& w);
    static bool IsQuestionBox(const ProgramWindow& w);
    static bool IsSplash(const ProgramWindow& w);
    // A splash on show that has painted its picture (a dark blue).
    static bool IsPaintedSplash(const ProgramWindow& w);
    static bool IsTrayIcon(const ProgramWindow& w);
    static bool IsMenu(const ProgramWindow& w);

protected:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_starts = 0;
    bool m_shot = false;
};

} // namespace e2e

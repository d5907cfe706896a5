/*
 * Runs the program as a child process on a real desktop and finds its windows by polling the
 * screen. SetUp builds a private folder tree and points the environment at it, so both ways of
 * launching inherit the same settings. Start forks the instance under test and keeps its process
 * id in m_pid, which WaitExit, Running and TearDown rely on; StartAgain runs a second, short-lived
 * instance, used here to ask the first to close. The static predicates at the end tell windows
 * apart by title, type, size and colour, and serve as arguments to WaitForWindow and IsOnScreen.
 */
#include "e2e/support/ProgramTest.h"

#include "platform/win/Profile.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

constexpr const char* kTitle = "Melodara Audio Studio";

} // namespace

// Must run before Start, since children copy the environment at the fork.
void ProgramTest::SetUp()
{
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "the test program's desktop is not up";
    for (const char* sub : {"config", "data", "state", "runtime", "home", "machine"})
        ASSERT_EQ(::mkdir(m_dir.file(sub).c_str(), 0700), 0) << sub;
    ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", m_dir.file("data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", m_dir.file("state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", m_dir.file("runtime").c_str(), 1);
    ::setenv("HOME", m_dir.file("home").c_str(), 1);
    ::setenv("MELODARA_MACHINE_DIR", m_dir.file("machine").c_str(), 1);
    ::setenv("MELODARA_IMAGE_DRIVES", "noscan", 1);
    // The test reads and writes the program's profile where it does.
    SetProfileRoot("Varnholt Media", kTitle);
}

void ProgramTest::TearDown()
{
    // The file name is the same for each shot of one test, so a shot the test took itself is kept
    // rather than replaced.
    if (!m_shot)
        Shot();
    if (!Running())
        return;
    StartAgain({"close"}, 20000);
    // After a close that takes too long the child is killed, then waited for without a time limit
    // so that no zombie is left.
    if (WaitExit(20000) == -1) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

void ProgramTest::Shot()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("e2e-") + info->test_suite_name() + "-" + info->name() + ".png";
    // A parameterised test's names hold slashes.
    std::replace(name.begin(), name.end(), '/', '-');
    m_shot = Screen::Shot(name);
}

void ProgramTest::Start(const std::vector<std::string>& args)
{
    // Each start gets its own numbered file, from 1 up, so a restart keeps the earlier messages;
    // Errors joins them in that order.
    const std::string errors = m_dir.file("stderr-" + std::to_string(++m_starts) + ".txt");
    m_pid = ::fork();
    if (m_pid == 0) {
        int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0)
            ::dup2(fd, STDERR_FILENO);
        std::vector<std::string> argv{MELODARA_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        ExecArgv(argv);
    }
    ASSERT_GT(m_pid, 0);
}

// Leaves m_pid and m_starts alone: the tracked instance stays the first one, and this one's
// outcome is only in the result returned.
CommandResult ProgramTest::StartAgain(const std::vector<std::string>& args, int timeoutMs)
{
    std::vector<std::string> argv{MELODARA_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, timeoutMs);
}

int ProgramTest::WaitExit(int timeoutMs)
{
    // A process id of -1 would make waitpid take any child of the test.
    if (m_pid <= 0)
        return -1;
    int status = 0;
    if (!WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs))
        return -1;
    m_pid = -1;
    // An exit code comes back as it is, a signal as 128 plus its number: SIGKILL, 9, gives 137.
    // Neither can be mistaken for the -1 of a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ProgramTest::Running()
{
    return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0;
}

std::string ProgramTest::Errors() const
{
    std::string all;
    for (int i = 1; i <= m_starts; ++i)
        all += ReadWholeFile(m_dir.file("stderr-" + std::to_string(i) + ".txt"));
    return all;
}

void ProgramTest::NotFirstStart()
{
    WriteProfileInt("Settings", "FirstTimeRun", 0);
}

std::optional<ProgramWindow> ProgramTest::WaitForWindow(bool (*fits)(const ProgramWindow&), int timeoutMs)
{
    std::optional<ProgramWindow> found;
    WaitUntil(
        [&] {
            for (const ProgramWindow& w : Screen::Windows())
                if (fits(w)) {
                    found = w;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

bool ProgramTest::IsOnScreen(bool (*fits)(const ProgramWindow&))
{
    for (const ProgramWindow& w : Screen::Windows())
        if (fits(w))
            return true;
    return false;
}

void ProgramTest::AnswerNo(const ProgramWindow& box)
{
    // "Sí" has the focus; "No" is the next button.
    Screen::Activate(box.id);
    Screen::Keys({"Tab", "space"});
}

// Sends the keys again when the box is still listed ten seconds later, so they may arrive more
// than once. The box is known by its id, as others can share its title.
bool ProgramTest::AnswerBox(const ProgramWindow& box, const std::vector<std::string>& keys)
{
    const auto shown = [&box] {
        for (const ProgramWindow& w : Screen::Windows())
            if (w.id == box.id)
                return true;
        return false;
    };
    return WaitUntil([&] {
        Screen::Activate(box.id);
        Screen::Keys(keys);
        return WaitUntil([&] { return !shown(); }, 10000);
    });
}

ProgramWindow ProgramTest::StartToMainWindow()
{
    // Written to the profile before the launch, so that the program finds it when it starts.
    NotFirstStart();
    Start();
    std::optional<ProgramWindow> main = WaitForWindow(IsMainWindow);
    if (!main) {
        ADD_FAILURE() << "no main window; standard error:\n" << Errors();
        // ADD_FAILURE does not end the test; callers get an empty window and go on.
        return ProgramWindow{};
    }
    return WhereItStays(*main);
}

// Looks every half second until two looks in a row agree on place and size. A window seen at x 0,
// then 40, then 40 settles on the second look. After ten seconds the last geometry seen is
// returned, even if still changing.
ProgramWindow ProgramTest::WhereItStays(const ProgramWindow& window)
{
    ProgramWindow last = window;
    WaitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            for (const ProgramWindow& w : Screen::Windows())
                if (w.id == last.id) {
                    const bool still = w.x == last.x && w.y == last.y && w.width == last.width && w.height == last.height;
                    last = w;
                    return still;
                }
            return true; // gone: nothing moves it any more
        },
        10000);
    return last;
}

std::optional<ProgramWindow> ProgramTest::Restart()
{
    const CommandResult close = StartAgain({"close"});
    EXPECT_EQ(close.exitCode, 0) << close.errors;
    // Waited for before Start, which overwrites m_pid. The folders stay, so the new instance sees
    // what the old one saved.
    const int status = WaitExit();
    if (status != 0) {
        ADD_FAILURE() << "the program ended with " << status << "; standard error:\n" << Errors();
        return std::nullopt;
    }
    Start();
    std::optional<ProgramWindow> main = WaitForWindow(IsMainWindow);
    if (!main) {
        ADD_FAILURE() << "no main window after the restart; standard error:\n" << Errors();
        return main;
    }
    return WhereItStays(*main);
}

bool ProgramTest::IsMainWindow(const ProgramWindow& w)
{
    // The question boxes carry the same title, so size tells them apart.
    return w.name == kTitle && w.width >= 800 && w.height >= 600;
}

bool ProgramTest::IsQuestionBox(const ProgramWindow& w)
{
    return w.name == kTitle && w.type == "DIALOG" && w.height < 400;
}

bool ProgramTest::IsSplash(const ProgramWindow& w)
{
    // The splash bitmap is 480 by 280 pixels; the window adds a thin border.
    return w.width >= 480 && w.width <= 484 && w.height >= 280 && w.height <= 284;
}

bool ProgramTest::IsPaintedSplash(const ProgramWindow& w)
{
    if (!IsSplash(w))
        return false;
    // Twelve pixels in, clear of the border. Blue must outweigh red: 0x203060 passes (0x60 over
    // 0x40), while grey 0x808080 and black fail.
    const long colour = Screen::Pixel(w.x + 12, w.y + 12);
    const long red = (colour >> 16) & 0xFF, blue = colour & 0xFF;
    return colour >= 0 && blue >= 0x30 && blue > red + 0x20;
}

bool ProgramTest::IsTrayIcon(const ProgramWindow& w)
{
    // The top edge must lie in the desktop's last rows: with a height of 768, y from 721 on.
    return w.type.empty() && w.width <= 48 && w.height <= 48 && w.y > Desktop::kHeight - 48;
}

bool ProgramTest::IsMenu(const ProgramWindow& w)
{
    return w.type == "POPUP_MENU" || w.type == "DROPDOWN_MENU";
}

} // namespace e2e

// Starting and ending the program as a user does: the first start with
// empty settings and its question, the splash, a restart that keeps what
// the user chose, the tray icon's menu, "close" sent by another start at
// every point of a start, the first start's update check answered with no
// window behind, and a file handed over while a box is open.
#include "e2e/support/ProgramTest.h"
#include "e2e/support/TaskPane.h"

#include "platform/win/Profile.h"
#include "support/ClosedPort.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>

namespace e2e {

namespace {

class Startup : public ProgramTest {};

constexpr int kTaskConvert = 4;

// The main window's place and size on the screen, waited for until the
// window manager has applied them.
bool HasGeometry(int x, int y, int width, int height)
{
    return WaitUntil(
        [&] {
            for (const ProgramWindow& w : Screen::Windows())
                if (w.width == width && w.height == height && std::abs(w.x - x) <= 2 && std::abs(w.y - y) <= 2)
                    return true;
            return false;
        },
        20000);
}

} // namespace

TEST_F(Startup, FirstStartAsksAboutUpdatesAndARestartKeepsWhatTheUserChose)
{
    Start();
    std::optional<ProgramWindow> box = WaitForWindow(IsQuestionBox);
    ASSERT_TRUE(box) << Errors();
    Screen::Shot("e2e-Startup-first-start-question.png");
    AnswerNo(*box);
    // The rest of the first start shows the splash.
    EXPECT_TRUE(WaitForWindow(IsPaintedSplash)) << "no splash after the question";
    std::optional<ProgramWindow> main = WaitForWindow(IsMainWindow);
    ASSERT_TRUE(main) << Errors();
    EXPECT_EQ(GetProfileInt("Settings", "FirstTimeRun", 1), 0u);

    // The user picks the converter and gives the window a place and size.
    const Point convert = TaskPoint(*main, Task::Convert);
    Screen::Click(convert.x, convert.y);
    EXPECT_TRUE(WaitUntil([] { return GetProfileInt("", "LastProjectType", 20) == kTaskConvert; }));
    RunCommand({"xdotool", "windowsize", "--sync", std::to_string(main->id), "900", "700"});
    ASSERT_TRUE(HasGeometry(main->x, main->y, 900, 700));
    // Dragged by its title bar, above the window's area.
    Screen::Drag(main->CentreX(), main->y - 8, main->CentreX() - 150, main->y - 8 - 120);
    ASSERT_TRUE(WaitUntil([&] {
        std::optional<ProgramWindow> moved = WaitForWindow(IsMainWindow, 1000);
        return moved && moved->x < main->x - 100;
    }, 20000));
    const ProgramWindow placed = *WaitForWindow(IsMainWindow);

    CommandResult close = StartAgain({"close"});
    EXPECT_EQ(close.exitCode, 0) << close.errors;
    ASSERT_EQ(WaitExit(), 0) << Errors();

    // The restart asks nothing, shows the splash and opens where the user left it.
    Start();
    EXPECT_TRUE(WaitForWindow(IsPaintedSplash)) << "no splash at the restart; " << Errors();
    std::optional<ProgramWindow> again = WaitForWindow(+[](const ProgramWindow& w) {
        return IsMainWindow(w) || IsQuestionBox(w);
    });
    ASSERT_TRUE(again) << Errors();
    EXPECT_FALSE(IsQuestionBox(*again)) << "the restart asked about updates again";
    EXPECT_TRUE(HasGeometry(placed.x, placed.y, placed.width, placed.height))
        << "the window was at " << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height;
    EXPECT_EQ(GetProfileInt("", "LastProjectType", 20), static_cast<UINT>(kTaskConvert));
}

// The program draws with cairo only: its window up, it has mapped no GL
// library (GDK would load the system's GL stack, on this machine a software
// renderer of tens of megabytes).
TEST_F(Startup, TheMainWindowComesUpWithoutTheGlStack)
{
    StartToMainWindow();
    std::ifstream maps("/proc/" + std::to_string(m_pid) + "/maps");
    std::set<std::string> gl;
    for (std::string line; std::getline(maps, line);) {
        const std::string name = line.substr(line.rfind('/') + 1);
        for (const char* part : {"libGL", "libEGL", "libLLVM", "swrast", "libgallium"})
            if (line.find('/') != std::string::npos && name.find(part) != std::string::npos)
                gl.insert(name);
    }
    EXPECT_TRUE(gl.empty()) << "mapped: " << ::testing::PrintToString(gl);
}

TEST_F(Startup, TrayIconMenuOpensOnARightClickAndEndsTheProgram)
{
    StartToMainWindow();
    ASSERT_TRUE(WaitForWindow(IsTrayIcon)) << "no icon in the notification area";
    // The icon's window is there a moment before it takes clicks (the
    // notification area embeds it and lays it out first): on a busy machine
    // the user clicks again.
    std::optional<ProgramWindow> menu;
    EXPECT_TRUE(WaitUntil([&] {
        const std::optional<ProgramWindow> icon = WaitForWindow(IsTrayIcon);
        if (icon)
            Screen::Click(icon->CentreX(), icon->CentreY(), 3);
        menu = WaitForWindow(IsMenu, 5000);
        return menu.has_value();
    }));
    ASSERT_TRUE(menu) << "no menu on a right click of the tray icon";
    Shot();
    // "Salir" is the last entry of the menu.
    Screen::Keys({"Up", "Return"});
    EXPECT_EQ(WaitExit(), 0) << Errors();
}

TEST_F(Startup, CloseWhileTheFirstStartAsksEndsTheProgram)
{
    Start();
    ASSERT_TRUE(WaitForWindow(IsQuestionBox)) << Errors();
    Shot();
    CommandResult close = StartAgain({"close"});
    EXPECT_EQ(close.exitCode, 0) << close.errors;
    EXPECT_EQ(WaitExit(), 0) << "the question stayed open; " << Errors();
}

// Each point of a start at which a second start sends "close".
struct ClosePoint {
    const char* name;
    bool (*reached)(const std::string& runtimeFolder);
};

TEST_F(Startup, CloseAtAnyPointOfAStartEndsIt)
{
    const ClosePoint points[] = {
        {"as soon as it listens",
         [](const std::string& runtime) {
             return std::filesystem::exists(runtime + "/melodara/melodara is running.sock");
         }},
        {"while the splash shows", [](const std::string&) { return IsOnScreen(IsSplash); }},
        {"once the main window shows", [](const std::string&) { return IsOnScreen(IsMainWindow); }},
    };
    NotFirstStart();
    for (const ClosePoint& point : points) {
        SCOPED_TRACE(point.name);
        Start();
        const std::string runtime = m_dir.file("runtime");
        ASSERT_TRUE(WaitUntil([&] { return point.reached(runtime); })) << Errors();
        if (&point == &points[1])
            Shot();
        CommandResult close = StartAgain({"close"});
        EXPECT_EQ(close.exitCode, 0) << close.errors;
        ASSERT_EQ(WaitExit(), 0) << Errors();
        // Nothing of it is left on the screen.
        EXPECT_TRUE(WaitUntil([] { return Screen::Windows().empty(); }, 20000));
    }
}

TEST_F(Startup, TheUpdateCheckAsFirstStartsAnswerLeavesNoWindowBehind)
{
    // An update server that refuses the connection at once.
    WriteProfileString("Settings", "UpdateServer", ("http://127.0.0.1:" + std::to_string(ClosedPort())).c_str());
    Start();
    std::optional<ProgramWindow> question = WaitForWindow(IsQuestionBox);
    ASSERT_TRUE(question) << Errors();
    // "Sí": check now.
    Screen::Activate(question->id);
    Screen::Keys({"Return"});
    ASSERT_TRUE(WaitUntil([&] {
        for (const ProgramWindow& w : Screen::Windows())
            if (IsQuestionBox(w) && w.id != question->id)
                return true;
        return false;
    })) << "no answer of the check; " << Errors();
    Shot();
    EXPECT_FALSE(IsOnScreen(+[](const ProgramWindow& w) { return w.name == "Conexión de Internet"; }))
        << "the check's window stayed behind its answer";
}

TEST_F(Startup, AFileHandedOverWhileABoxIsOpenOpensOnceTheBoxIsClosed)
{
    const std::string playlist = m_dir.file("home/uno.pls");
    std::ofstream(playlist) << "[playlist]\nnumberofentries=1\nFile1=http://127.0.0.1:9/uno\nTitle1=Uno\n";
    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    const Point convert = TaskPoint(main, Task::Convert);
    Screen::Click(convert.x, convert.y);
    ASSERT_TRUE(WaitUntil([] { return GetProfileInt("", "LastProjectType", 20) == kTaskConvert; }));
    ScrollPaneToEnd(main);
    const Point about = TaskPointScrolledToEnd(main, Task::About);
    Screen::Click(about.x, about.y);
    ASSERT_TRUE(WaitForWindow(+[](const ProgramWindow& w) { return w.name == "Acerca de"; }));

    std::future<CommandResult> handedOver = std::async(std::launch::async, [&] { return StartAgain({playlist}); });
    // The radio form, which takes the file, does not come up behind the box.
    EXPECT_FALSE(WaitUntil([] { return GetProfileInt("", "LastProjectType", 20) == 0; }, 3000))
        << "the file was opened behind the box";
    Screen::Keys({"Escape"});
    EXPECT_TRUE(WaitUntil([] { return GetProfileInt("", "LastProjectType", 20) == 0; }))
        << "the file was not opened once the box closed";
    const CommandResult result = handedOver.get();
    EXPECT_EQ(result.exitCode, 0) << result.errors;
}

// An X server that is full refuses every new connection, as a loaded one
// does for a moment.
class FullServer {
public:
    FullServer()
    {
        while (Display* d = XOpenDisplay(nullptr))
            m_held.push_back(d);
    }
    ~FullServer() { Release(); }
    void Release()
    {
        for (Display* d : m_held)
            XCloseDisplay(d);
        m_held.clear();
    }
    bool IsFull() const { return !m_held.empty(); }

private:
    std::vector<Display*> m_held;
};

TEST_F(Startup, StartWaitsForADisplayThatRefusesForAMoment)
{
    NotFirstStart();
    {
        FullServer full;
        ASSERT_TRUE(full.IsFull());
        Start();
        // The server stays full for a while of the start: the program waits.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_TRUE(Running()) << Errors();
    }
    EXPECT_TRUE(WaitForWindow(IsMainWindow)) << Errors();
    EXPECT_TRUE(Running());
    Shot();
}

} // namespace e2e

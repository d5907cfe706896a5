// Every task form as a user sees it, at the main window's first size and
// on a whole 1280x1024 screen, each kept as a screenshot to look at; a
// general setting changed in its form and kept across a restart; and the
// online search's page in the browser, which runs in a process of its own
// (WebKit never loads into the program) that ends with the dialog or with
// the program.
#include "e2e/support/ProgramTest.h"
#include "e2e/support/TaskPane.h"

#include "platform/win/Profile.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace e2e {

namespace {

struct TaskForm {
    const char* name;
    Task task;
    int index; // what the program keeps as "LastProjectType"; -1: a dialog of its own
};

// In the pane's order: the last ones are in view once it is scrolled to its end.
const TaskForm kForms[] = {
    {"Radio", Task::Radio, 0},     {"Ripper", Task::Ripper, 12}, {"Capture", Task::Capture, 1},
    {"Edit", Task::Edit, 2},       {"Convert", Task::Convert, 4}, {"Burn", Task::Burn, 6},
    {"CopyCd", Task::CopyCd, 3},   {"Erase", Task::Erase, 10},   {"General", Task::General, 13},
    {"View", Task::View, 14},      {"Update", Task::Update, 16}, {"About", Task::About, -1},
};

// The screen's picture as a checksum of its pixels.
std::string ScreenPrint()
{
    return CommandText({"import", "-window", "root", "-format", "%#", "info:"});
}

// Waits until the screen stands still (a form has finished painting): the
// same picture twice, a moment apart.
bool ScreenSettles()
{
    std::string last = ScreenPrint();
    return WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::string now = ScreenPrint();
        const bool same = !now.empty() && now == last;
        last = now;
        return same;
    }, 20000);
}

bool IsAboutBox(const ProgramWindow& w)
{
    return w.name == "Acerca de";
}

bool IsOnlineSearch(const ProgramWindow& w)
{
    return w.name == "Búsqueda Online";
}

// Whether the process has mapped a file whose path holds the text.
bool Maps(pid_t pid, const std::string& text)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// The browser process the program started, or -1.
pid_t BrowserOf(pid_t program)
{
    pid_t found = -1;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string pid, name, state;
        pid_t parent = 0;
        // The name is the file's, cut to 15 characters, in brackets.
        if (stat >> pid >> name >> state >> parent && parent == program && name == "(melodara-webvie)")
            found = std::stoi(pid);
    }
    if (proc)
        ::closedir(proc);
    return found;
}

// Gone, reaped by its parent (no zombie stays either).
bool Gone(pid_t pid)
{
    return ::kill(pid, 0) != 0;
}

class Forms : public ProgramTest {
protected:
    void VisitEveryForm(const ProgramWindow& main, const std::string& size);
};

} // namespace

// Shows each task's form by a click on its row in the task pane and keeps
// a screenshot of it.
void Forms::VisitEveryForm(const ProgramWindow& main, const std::string& size)
{
    for (const TaskForm& form : kForms) {
        SCOPED_TRACE(std::string(form.name) + " at " + size);
        if (form.task == Task::Update)
            ScrollPaneToEnd(main);
        const Point row =
            form.task >= Task::Update ? TaskPointScrolledToEnd(main, form.task) : TaskPoint(main, form.task);
        if (form.index >= 0)
            EXPECT_TRUE(ChooseTaskAt(row, static_cast<unsigned>(form.index))) << "the form did not show";
        else
            EXPECT_TRUE(ClickUntil(row, [] { return IsOnScreen(IsAboutBox); })) << "the box did not show";
        // Away from the pane, so that no row shows the pointer over it.
        RunCommand({"xdotool", "mousemove", "--sync", std::to_string(main.x + main.width - 4),
                    std::to_string(main.y + 4)});
        ScreenSettles();
        EXPECT_TRUE(Screen::Shot("e2e-Forms-" + std::string(form.name) + "-" + size + ".png"));
    }
    // The about box closes by its "Aceptar", at its bottom right.
    if (std::optional<ProgramWindow> about = WaitForWindow(IsAboutBox))
        ClickUntil({about->x + about->width - 96, about->y + about->height - 43}, [] { return !IsOnScreen(IsAboutBox); });
    EXPECT_TRUE(WaitUntil([] { return !IsOnScreen(IsAboutBox); }, 20000));
}

TEST_F(Forms, EveryTaskFormAtTheFirstSize)
{
    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    VisitEveryForm(main, std::to_string(main.width) + "x" + std::to_string(main.height));
    m_shot = true; // the forms' shots are the test's
}

TEST_F(Forms, EveryTaskFormOnAWholeScreen)
{
    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    // A double click on the title bar makes the window fill the screen.
    RunCommand({"xdotool", "mousemove", "--sync", std::to_string(main.CentreX()), std::to_string(main.y - 8)});
    RunCommand({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    std::optional<ProgramWindow> large;
    ASSERT_TRUE(WaitUntil([&] {
        large = WaitForWindow(IsMainWindow, 1000);
        return large && large->width >= Desktop::kWidth - 4 && large->height > Desktop::kHeight - 100;
    }, 20000)) << "the window did not fill the screen";
    VisitEveryForm(*large, std::to_string(Desktop::kWidth) + "x" + std::to_string(Desktop::kHeight));
    m_shot = true;
}

TEST_F(Forms, AGeneralSettingChangedInItsFormIsKeptAcrossARestart)
{
    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    // Its "Carga por defecto" at the bottom is enabled once the form is up.
    ASSERT_TRUE(OpenTaskForm(main, Task::General, 13, {main.x + main.width - 381, main.y + main.height - 25}))
        << "the form is not up";
    // "Segundos de silencio entre pistas" of the form's disc section, then
    // "Aceptar" at the bottom right of the form; all once more while the
    // program has not stored the value (a click or key it lost).
    EXPECT_TRUE(WaitUntil([&] {
        Screen::Click(main.x + 500, main.y + 295);
        Screen::Keys({"ctrl+a"});
        RunCommand({"xdotool", "type", "--delay", "40", "4"});
        Screen::Click(main.x + main.width - 66, main.y + main.height - 24);
        return WaitUntil([] { return GetProfileInt("Settings", "AudioCDTrackPregap", 2) == 4; }, 5000);
    })) << GetProfileInt("Settings", "AudioCDTrackPregap", 2);
    EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
    ASSERT_EQ(WaitExit(), 0) << Errors();

    // The restart opens the form again, showing the value: leaving the form
    // saves what it shows.
    const ProgramWindow again = StartToMainWindow();
    ASSERT_NE(again.id, 0u);
    ScreenSettles();
    Shot();
    ASSERT_TRUE(ChooseTask(again, Task::Radio, 0));
    // The radio form on show: the settings form has saved on its way out.
    ScreenSettles();
    EXPECT_EQ(GetProfileInt("Settings", "AudioCDTrackPregap", 2), 4u);
}

// A page of one colour stands for the station directory.
void WriteDirectoryPage(const TempDir& dir)
{
    const std::string page = dir.file("directory.html");
    std::ofstream(page) << "<html><body style='margin:0;background:#20C040'></body></html>";
    WriteProfileString("Settings", "StationDirectorySearchURL", ("file://" + page).c_str());
}

TEST_F(Forms, TheOnlineSearchShowsItsPageFromABrowserProcessThatEndsWithIt)
{
    WriteDirectoryPage(m_dir);
    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    EXPECT_EQ(BrowserOf(m_pid), -1) << "a browser process at the start";

    const Point search = TaskPoint(main, Task::OnlineSearch);
    Screen::Click(search.x, search.y);
    std::optional<ProgramWindow> dialog = WaitForWindow(IsOnlineSearch);
    ASSERT_TRUE(dialog) << Errors();
    const pid_t browser = BrowserOf(m_pid);
    ASSERT_GT(browser, 0);
    EXPECT_TRUE(Maps(browser, "libwebkit2gtk"));
    EXPECT_FALSE(Maps(m_pid, "libwebkit2gtk")) << "WebKit loaded into the program";
    // The page fills the browser, which fills most of the dialog.
    EXPECT_TRUE(WaitUntil([&] { return Screen::Pixel(dialog->x + 100, dialog->y + 100) == 0x20C040; }))
        << std::hex << Screen::Pixel(dialog->x + 100, dialog->y + 100);
    Shot();
    Screen::Activate(dialog->id);
    Screen::Keys({"Escape"});
    EXPECT_TRUE(WaitUntil([] { return !IsOnScreen(IsOnlineSearch); }));
    EXPECT_TRUE(WaitUntil([&] { return Gone(browser); })) << "the browser process outlived its dialog";
    EXPECT_TRUE(Running());
}

TEST_F(Forms, AKilledProgramLeavesNoBrowserProcess)
{
    WriteDirectoryPage(m_dir);
    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    const Point search = TaskPoint(main, Task::OnlineSearch);
    Screen::Click(search.x, search.y);
    ASSERT_TRUE(WaitForWindow(IsOnlineSearch)) << Errors();
    const pid_t browser = BrowserOf(m_pid);
    ASSERT_GT(browser, 0);
    ::kill(m_pid, SIGKILL);
    EXPECT_EQ(WaitExit(), 128 + SIGKILL);
    // Orphaned, it is reaped by whoever adopts it once it has ended.
    EXPECT_TRUE(WaitUntil([&] {
        std::ifstream stat("/proc/" + std::to_string(browser) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    })) << "the browser process outlived the program";
}

} // namespace e2e

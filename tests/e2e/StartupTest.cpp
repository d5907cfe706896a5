// Starting and ending the program as a user does: the first start with
// empty settings and its question, the splash, the main window as it comes
// up, a restart that keeps what the user chose, the tray icon's menu,
// "close" sent by another start at every point of a start, the first
// start's update check answered with no window behind, a file handed over
// while a box is open, a FIFO named as a playlist, FIFOs in place of the
// files a start reads, and a recording cut short with gigabytes of zeros
// after it, which the start finishes.
#include "e2e/support/ProgramTest.h"
#include "e2e/support/TaskPane.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/Profile.h"
#include "support/ClosedPort.h"
#include "support/Fifo.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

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
    EXPECT_TRUE(ChooseTask(*main, Task::Convert, kTaskConvert));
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

// The screen straight from the X server, fast enough to see every frame of
// a window that comes up: the program's windows on show and their pixels
// at this instant.
class ServerView {
public:
    ServerView() : m_display(XOpenDisplay(nullptr))
    {
        // A window may go while it is looked at: it is left out.
        XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
    }
    ~ServerView()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ServerView(const ServerView&) = delete;
    ServerView& operator=(const ServerView&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // The program's top-level windows on show (no window type).
    std::vector<ProgramWindow> Windows()
    {
        std::vector<ProgramWindow> shown;
        Collect(DefaultRootWindow(m_display), shown);
        return shown;
    }
    // 0xRRGGBB of the screen point, -1 when it cannot be read.
    long Pixel(int x, int y)
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        const long colour = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
        return colour;
    }
    // The whole screen as it is now into build/test-artifacts/NAME.
    void Shot(const std::string& name, const std::string& scratch)
    {
        const int width = Desktop::kWidth, height = Desktop::kHeight;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image)
            return;
        std::ofstream ppm(scratch, std::ios::binary);
        ppm << "P6\n" << width << " " << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                ppm.put(static_cast<char>(p >> 16)).put(static_cast<char>(p >> 8)).put(static_cast<char>(p));
            }
        XDestroyImage(image);
        ppm.close();
        RunCommand({"convert", scratch, Screen::ArtifactPath(name)});
    }

private:
    void Collect(Window parent, std::vector<ProgramWindow>& shown)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            Add(children[i], shown);
            Collect(children[i], shown);
        }
        if (children)
            XFree(children);
    }
    void Add(Window id, std::vector<ProgramWindow>& shown)
    {
        XWindowAttributes attributes;
        XClassHint hint{};
        if (!XGetWindowAttributes(m_display, id, &attributes) || attributes.map_state != IsViewable ||
            !XGetClassHint(m_display, id, &hint))
            return;
        const bool ours = hint.res_name && std::string(hint.res_name) == "melodara";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (!ours)
            return;
        ProgramWindow window;
        window.id = id;
        window.width = attributes.width;
        window.height = attributes.height;
        Window child = 0;
        XTranslateCoordinates(m_display, id, DefaultRootWindow(m_display), 0, 0, &window.x, &window.y, &child);
        char* name = nullptr;
        if (XFetchName(m_display, id, &name) && name) {
            window.name = name;
            XFree(name);
        }
        shown.push_back(window);
    }

    Display* m_display;
};

std::string Hex(long colour)
{
    std::ostringstream text;
    text << "#" << std::hex << std::setw(6) << std::setfill('0') << colour;
    return text.str();
}

long GreyOf(long colour)
{
    return (((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3;
}

// The program draws with cairo only: its window up, it has mapped no GL
// library (GDK would load the system's GL stack, on this machine a software
// renderer of tens of megabytes), nothing of FFmpeg's codecs and encoders
// (libavcodec and what it brings), not the SVG library and not libcurl
// (with its TLS, SSH, LDAP and Kerberos libraries): each loads when a task
// first needs it.
TEST_F(Startup, TheMainWindowComesUpWithoutTheGlStackLibavcodecTheSvgLibraryOrLibcurl)
{
    StartToMainWindow();
    std::ifstream maps("/proc/" + std::to_string(m_pid) + "/maps");
    std::set<std::string> mapped;
    for (std::string line; std::getline(maps, line);) {
        const std::string name = line.substr(line.rfind('/') + 1);
        for (const char* part : {"libGL", "libEGL", "libLLVM", "swrast", "libgallium", "libavcodec", "librsvg",
                                 "libcurl"})
            if (line.find('/') != std::string::npos && name.find(part) != std::string::npos)
                mapped.insert(name);
    }
    EXPECT_TRUE(mapped.empty()) << "mapped: " << ::testing::PrintToString(mapped);
}

// From the moment the main window is mapped, before the program has
// painted it, it shows its face colour: never black, nor what lay beneath
// it (the splash). Watched frame by frame until the splash is gone and the
// window shows what the program paints.
TEST_F(Startup, TheMainWindowIsNeverBlackOnTheScreen)
{
    ServerView server;
    ASSERT_TRUE(server.IsOpen());
    // Places of the general settings form (where a start with fresh
    // settings opens) that are light when painted.
    const auto points = [](const ProgramWindow& w) {
        return std::vector<Point>{{20, 100}, {w.width / 2, 30}, {w.width - 30, w.height - 30}, {w.width / 2, w.height / 2}};
    };
    constexpr long kFace = 0xF0F0F0;
    NotFirstStart();
    Start();
    bool mapped = false, painted = false;
    std::string dark;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!painted && std::chrono::steady_clock::now() < end) {
        bool splash = false;
        std::optional<ProgramWindow> main;
        for (const ProgramWindow& w : server.Windows()) {
            splash |= IsSplash(w);
            if (IsMainWindow(w))
                main = w;
        }
        if (!main) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const bool first = !mapped, wasDark = !dark.empty();
        mapped = true;
        bool drawn = false;
        for (const Point& p : points(*main)) {
            const long colour = server.Pixel(main->x + p.x, main->y + p.y);
            if (GreyOf(colour) < 0x80 && dark.empty())
                dark = "at " + std::to_string(p.x) + "," + std::to_string(p.y) + " the screen showed " + Hex(colour) +
                       (splash ? " under the splash" : "");
            drawn |= colour != kFace && GreyOf(colour) >= 0x80;
        }
        // The screen of the moment the window came up, or of its first
        // black: taking it holds up the watch for a while.
        if (first || (!wasDark && !dark.empty()))
            server.Shot("e2e-Startup-main-window-mapped.png", m_dir.file("mapped.ppm"));
        painted = drawn && !splash;
    }
    ASSERT_TRUE(mapped) << Errors();
    EXPECT_TRUE(painted) << "the main window was never painted";
    EXPECT_TRUE(dark.empty()) << dark;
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

// A recording a killed run cut short inside a frame, with gigabytes of
// zeros after it (a hole here; a power cut can leave zeros): the start
// finishes it in a moment, so that a close sent as soon as the start
// listens is answered, and the recording keeps its whole frames under its
// name.
TEST_F(Startup, ARecordingCutShortWithGigabytesOfZerosLeavesTheStartAnswering)
{
    const std::string source = m_dir.file("home/fuente.mp3"), take = m_dir.file("home/Toma.mp3");
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=10", "-c:a", "libmp3lame",
                          "-b:a", "128k", source})
                  .exitCode,
              0);
    std::istringstream positions(
        CommandText({"ffprobe", "-v", "error", "-show_entries", "packet=pos", "-of", "default=nw=1:nk=1", source}));
    std::vector<std::uint64_t> frames;
    for (std::string line; std::getline(positions, line);)
        frames.push_back(std::stoull(line));
    ASSERT_GT(frames.size(), 100u);
    const std::uint64_t kept = frames[frames.size() / 2];
    const std::string written = ReadWholeFile(source).substr(0, kept + 100);
    // The killed run: its recording noted and written, never closed.
    const std::string tempName = m_dir.file("temp");
    const pid_t run = ::fork();
    if (run == 0) {
        auto* file = new CAtomicFile;
        if (FAILED(file->OpenRecording(take, {take, "mp3"})) || !file->Write(written.data(), written.size()))
            ::_exit(1);
        std::ofstream(tempName) << file->TempPath();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the killed run failed";
    const std::string temp = ReadWholeFile(tempName);
    ASSERT_EQ(::truncate(temp.c_str(), off_t(written.size() + (16ull << 30))), 0);

    NotFirstStart();
    Start();
    ASSERT_TRUE(WaitUntil(
        [&] { return std::filesystem::exists(m_dir.file("runtime") + "/melodara/melodara is running.sock"); }))
        << Errors();
    const CommandResult close = StartAgain({"close"});
    EXPECT_EQ(close.exitCode, 0) << "the start did not answer the close; " << close.errors;
    EXPECT_EQ(WaitExit(), 0) << Errors();
    EXPECT_FALSE(std::filesystem::exists(temp));
    ASSERT_TRUE(std::filesystem::exists(take)) << "the recording was not kept";
    EXPECT_EQ(std::filesystem::file_size(take), kept);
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
    ASSERT_TRUE(ChooseTask(main, Task::Convert, kTaskConvert));
    ScrollPaneToEnd(main);
    const Point about = TaskPointScrolledToEnd(main, Task::About);
    ASSERT_TRUE(ClickUntil(about, [] { return IsOnScreen(+[](const ProgramWindow& w) { return w.name == "Acerca de"; }); }));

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

// A FIFO named as a playlist, on the command line and handed over by
// another start, is refused at once: the program keeps answering and ends
// by "close".
TEST_F(Startup, AFifoNamedAsAPlaylistLeavesTheProgramAnswering)
{
    Fifo fifo("lista.pls");
    NotFirstStart();
    Start({fifo.Path()});
    ASSERT_TRUE(WaitForWindow(IsMainWindow)) << Errors();
    const CommandResult handedOver = StartAgain({fifo.Path()});
    EXPECT_EQ(handedOver.exitCode, 0) << handedOver.errors;
    const CommandResult close = StartAgain({"close"});
    EXPECT_EQ(close.exitCode, 0) << close.errors;
    EXPECT_EQ(WaitExit(), 0) << "the program hangs on the FIFO; standard error:\n" << Errors();
}

// A FIFO at each file of the user's folders that a start reads (the XDG
// user-dirs file, the settings, the machine-wide settings, the trace) is
// read as no file, never waited on: the window comes (the first start's
// question where the settings are the FIFO) and "close" ends the program.
TEST_F(Startup, AFifoAtEachFileTheStartReadsLeavesTheProgramAnswering)
{
    for (const char* file :
         {"config/user-dirs.dirs", "config/melodara/user.reg", "machine/machine.reg", "state/melodara/Trace/trace.txt"}) {
        SCOPED_TRACE(file);
        NotFirstStart();
        const std::string path = m_dir.file(file);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        Start();
        const std::optional<ProgramWindow> window =
            WaitForWindow(+[](const ProgramWindow& w) { return IsMainWindow(w) || IsQuestionBox(w); });
        ASSERT_TRUE(window) << "the start hangs on the FIFO; standard error:\n" << Errors();
        if (IsQuestionBox(*window)) {
            AnswerNo(*window);
            ASSERT_TRUE(WaitForWindow(IsMainWindow)) << Errors();
        }
        const CommandResult close = StartAgain({"close"});
        EXPECT_EQ(close.exitCode, 0) << close.errors;
        ASSERT_EQ(WaitExit(), 0) << Errors();
        std::filesystem::remove(path);
    }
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

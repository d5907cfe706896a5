// Ending the program in every state a user can reach, in each of the ways a
// user ends it: SIGTERM, "melodara close" from another start, and the
// windows' close buttons (the innermost window first, as a user closes a box
// before its owner). Each case checks that the program ends at once and
// without a crash, leaves no window behind, has saved what a close saves,
// and that the next start comes up.
#include "e2e/support/ProgramTest.h"
#include "e2e/support/TaskPane.h"

#include "platform/win/Profile.h"
#include "platform/win/Registry.h"
#include "support/ClosedPort.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <tuple>

namespace e2e {

namespace {

enum class Way { Signal, Close, CloseButton };

constexpr unsigned kTaskRadio = 0;

const char* WayName(Way way)
{
    switch (way) {
    case Way::Signal: return "Sigterm";
    case Way::Close: return "CloseCommand";
    default: return "CloseButton";
    }
}

// Whether the process has ended; its status is left for WaitExit.
bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    return pid <= 0 || (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                        info.si_pid == pid);
}

bool IsAboutBox(const ProgramWindow& w) { return w.name == "Acerca de"; }
bool IsOnlineSearch(const ProgramWindow& w) { return w.name == "Búsqueda Online"; }
bool IsAddStationDialog(const ProgramWindow& w) { return w.name == "Añadir emisora"; }
bool IsGenreDialog(const ProgramWindow& w)
{
    return w.name == "Actualización de la lista de reproducción por Internet";
}

// The radio form's tool bar button that opens a dialog, by its place on
// the bar: buttons are 23 pixels wide, separators 8.
struct RadioTool {
    int buttons, separators; // before the button
};
constexpr RadioTool kAddStationTool{7, 2};
constexpr RadioTool kGenreDownloadTool{12, 3};

class Ending;

struct State {
    const char* name;
    // Brings the program there; a fatal failure when it could not.
    void (*reach)(Ending&);
};

class Ending : public ProgramTest, public ::testing::WithParamInterface<std::tuple<State, Way>> {
public:
    using ProgramTest::Errors;
    using ProgramTest::IsOnScreen;
    using ProgramTest::IsQuestionBox;
    using ProgramTest::IsSplash;
    using ProgramTest::m_dir;
    using ProgramTest::NotFirstStart;
    using ProgramTest::Start;
    using ProgramTest::WaitForWindow;

    void ReachMainWindow()
    {
        m_main = StartToMainWindow();
        ASSERT_NE(m_main.id, 0u);
    }

    // Opens a dialog by a click and waits for it; the click is given again
    // while the form has not yet taken it.
    void OpenDialog(bool (*fits)(const ProgramWindow&), Point at)
    {
        ASSERT_TRUE(WaitUntil([&] {
            Screen::Click(at.x, at.y);
            return WaitForWindow(fits, 3000).has_value();
        })) << "the dialog did not open";
    }

    void OpenRadioDialog(RadioTool tool, bool (*fits)(const ProgramWindow&))
    {
        ReachMainWindow();
        const Point radio = TaskPoint(m_main, Task::Radio);
        Screen::Click(radio.x, radio.y);
        ASSERT_TRUE(WaitUntil([] { return GetProfileInt("", "LastProjectType", 20) == kTaskRadio; }));
        OpenDialog(fits, {m_main.x + 221 + 23 * tool.buttons + 8 * tool.separators + 11,
                          m_main.y + m_main.height - 158});
    }

    // The main window's pane opens a dialog.
    void OpenPaneDialog(Task task, bool (*fits)(const ProgramWindow&))
    {
        if (task >= Task::Update)
            ScrollPaneToEnd(m_main);
        OpenDialog(fits, task >= Task::Update ? TaskPointScrolledToEnd(m_main, task) : TaskPoint(m_main, task));
    }

    // The genre download from a playlist folder that refuses every
    // connection: the box that names the genres not fetched.
    void ReachGenreResultBox()
    {
        SetMachineValue("PlaylistURL", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/genres/");
        OpenRadioDialog(kGenreDownloadTool, IsGenreDialog);
        const std::optional<ProgramWindow> dialog = WaitForWindow(IsGenreDialog);
        ASSERT_TRUE(dialog);
        Screen::Activate(dialog->id);
        // "Descarga" is the default button.
        Screen::Keys({"Return"});
        ASSERT_TRUE(WaitForWindow(IsQuestionBox)) << "no word of the genres not fetched";
    }

    // Every task's form shown once, the about box closed again.
    void ReachEveryFormOpenedOnce()
    {
        ReachMainWindow();
        const struct {
            Task task;
            unsigned storedAs;
        } forms[] = {{Task::Radio, 0}, {Task::Ripper, 12}, {Task::Capture, 1}, {Task::Edit, 2},
                     {Task::Convert, 4}, {Task::Burn, 6}, {Task::CopyCd, 3}, {Task::Erase, 10},
                     {Task::General, 13}, {Task::View, 14}, {Task::Update, 16}};
        for (const auto& form : forms) {
            if (form.task == Task::Update)
                ScrollPaneToEnd(m_main);
            const Point row = form.task == Task::Update ? TaskPointScrolledToEnd(m_main, form.task)
                                                        : TaskPoint(m_main, form.task);
            Screen::Click(row.x, row.y);
            ASSERT_TRUE(WaitUntil([&] { return GetProfileInt("", "LastProjectType", 20) == form.storedAs; }))
                << "form " << form.storedAs << " did not show";
        }
        OpenPaneDialog(Task::About, IsAboutBox);
        Screen::Keys({"Escape"});
        ASSERT_TRUE(WaitUntil([] { return !IsOnScreen(IsAboutBox); }, 20000));
    }

    // A station list long enough that a start is still loading it for a
    // while after the main window began to be made.
    void WriteLongStationList()
    {
        const std::string folder = m_dir.file("data") + "/melodara";
        std::filesystem::create_directories(folder);
        std::ofstream list(folder + "/Station.pls");
        constexpr int kStations = 20000;
        list << "[playlist]\n";
        for (int i = 1; i <= kStations; ++i)
            list << "File" << i << "=http://127.0.0.1:9/station" << i << "\nTitle" << i << "=Emisora " << i << "\n";
        list << "NumberOfEntries=" << kStations << "\nVersion=2\n";
    }

    bool MainFrameIsBeingMade() const { return Settings().find("\"LastProjectType\"") != std::string::npos; }
    std::string Settings() const { return ReadWholeFile(m_dir.file("config/melodara/user.reg")); }

protected:
    void End(Way way);
    void CloseEveryWindowByItsButton();
    void ExpectSavedAsACloseSaves(bool mainFrameMade);
    void ExpectTheNextStartComesUp();
    void SetMachineValue(const char* name, const std::string& value);

    ProgramWindow m_main;
};

void Ending::SetMachineValue(const char* name, const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Varnholt Media\\Melodara Audio Studio\\Settings", 0,
                             nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void Ending::End(Way way)
{
    switch (way) {
    case Way::Signal:
        ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
        break;
    case Way::Close: {
        const CommandResult close = StartAgain({"close"});
        EXPECT_EQ(close.exitCode, 0) << close.errors;
        break;
    }
    case Way::CloseButton:
        CloseEveryWindowByItsButton();
        break;
    }
}

// The close button of the window on top (a box before its owner) by the
// window manager's key for it, until the program has ended.
void Ending::CloseEveryWindowByItsButton()
{
    EXPECT_TRUE(WaitUntil([&] {
        std::optional<ProgramWindow> top;
        for (const ProgramWindow& w : Screen::Windows())
            if (!IsTrayIcon(w) && !IsSplash(w) && (!top || IsMainWindow(*top)))
                top = w;
        if (top) {
            Screen::Activate(top->id);
            Screen::Keys({"alt+F4"});
            const unsigned long closed = top->id;
            WaitUntil([&] {
                if (HasEnded(m_pid))
                    return true;
                for (const ProgramWindow& w : Screen::Windows())
                    if (w.id == closed)
                        return false;
                return true;
            }, 5000);
        }
        return HasEnded(m_pid);
    })) << "the program did not end by its close buttons";
}

void Ending::ExpectSavedAsACloseSaves(bool mainFrameMade)
{
    const std::string settings = Settings();
    // Written at the orderly end of every start: the remembered answers.
    EXPECT_NE(settings.find("\"2459\"=dword:"), std::string::npos) << settings;
    if (!mainFrameMade)
        return;
    EXPECT_NE(settings.find("PosMainFrame"), std::string::npos) << "the window's place was not saved";
    const std::string folder = m_dir.file("data") + "/melodara";
    for (const char* file : {"Station.pls", "Filter.wrf"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + file)) << file << " was not saved";
    // A save cut short leaves its temporary file beside the file.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

void Ending::ExpectTheNextStartComesUp()
{
    Start();
    EXPECT_TRUE(WaitForWindow(+[](const ProgramWindow& w) { return IsMainWindow(w) || IsQuestionBox(w); }))
        << Errors();
    EXPECT_FALSE(HasEnded(m_pid)) << "the next start handed over to a program that had not ended; " << Errors();
}

TEST_P(Ending, EndsAtOnceHavingSavedWhatACloseSaves)
{
    const auto& [state, way] = GetParam();
    state.reach(*this);
    if (HasFatalFailure())
        return;
    const bool mainFrameMade = MainFrameIsBeingMade() || IsOnScreen(IsMainWindow);
    Shot();
    End(way);
    ASSERT_EQ(WaitExit(), 0) << Errors();
    EXPECT_EQ(Errors().find("unhandled exception"), std::string::npos) << Errors();
    EXPECT_TRUE(WaitUntil([] { return Screen::Windows().empty(); }, 20000)) << "a window stayed behind; " << Errors();
    ExpectSavedAsACloseSaves(mainFrameMade || MainFrameIsBeingMade());
    ExpectTheNextStartComesUp();
}

// States with a window whose close button a user can press.
const State kStates[] = {
    {"NothingOpen", [](Ending& t) { t.ReachMainWindow(); }},
    {"AboutBox",
     [](Ending& t) {
         t.ReachMainWindow();
         t.OpenPaneDialog(Task::About, IsAboutBox);
     }},
    {"OnlineSearch",
     [](Ending& t) {
         const std::string page = t.m_dir.file("directory.html");
         std::ofstream(page) << "<html><body></body></html>";
         WriteProfileString("Settings", "StationDirectorySearchURL", ("file://" + page).c_str());
         t.ReachMainWindow();
         t.OpenPaneDialog(Task::OnlineSearch, IsOnlineSearch);
     }},
    {"AddStationDialog", [](Ending& t) { t.OpenRadioDialog(kAddStationTool, IsAddStationDialog); }},
    {"GenreDownloadDialog", [](Ending& t) { t.OpenRadioDialog(kGenreDownloadTool, IsGenreDialog); }},
    {"GenreDownloadResultBox", [](Ending& t) { t.ReachGenreResultBox(); }},
    {"EveryFormOpenedOnce", [](Ending& t) { t.ReachEveryFormOpenedOnce(); }},
};

// States where no window's close button ends anything: moments of a
// start, before any window takes input, and a question that only its
// answers end.
const State kStatesWithoutCloseButton[] = {
    {"FirstStartQuestion",
     [](Ending& t) {
         t.Start();
         ASSERT_TRUE(t.WaitForWindow(Ending::IsQuestionBox)) << t.Errors();
     }},
    {"StartListening",
     [](Ending& t) {
         t.NotFirstStart();
         t.Start();
         const std::string socket = t.m_dir.file("runtime") + "/melodara/melodara is running.sock";
         ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); })) << t.Errors();
     }},
    {"StartSplash",
     [](Ending& t) {
         t.NotFirstStart();
         t.Start();
         ASSERT_TRUE(WaitUntil([] { return Ending::IsOnScreen(Ending::IsSplash); })) << t.Errors();
     }},
    {"StartLoadingStations",
     [](Ending& t) {
         t.NotFirstStart();
         t.WriteLongStationList();
         t.Start();
         ASSERT_TRUE(WaitUntil([&] { return t.MainFrameIsBeingMade(); })) << t.Errors();
     }},
};

void PrintTo(const State& state, std::ostream* out)
{
    *out << state.name;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<State, Way>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + WayName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Windows, Ending,
                         ::testing::Combine(::testing::ValuesIn(kStates),
                                            ::testing::Values(Way::Signal, Way::Close, Way::CloseButton)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(NoCloseButton, Ending,
                         ::testing::Combine(::testing::ValuesIn(kStatesWithoutCloseButton),
                                            ::testing::Values(Way::Signal, Way::Close)),
                         CaseName);

} // namespace

} // namespace e2e

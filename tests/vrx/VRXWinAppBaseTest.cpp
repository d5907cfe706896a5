#include "vrx/VRXWinAppBase.h"

#include "platform/dshow/FilterGraph.h"
#include "platform/ui/ModalDialogs.h"
#include "platform/ui/SingleInstanceChannel.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Sync.h"
#include "support/PumpUntil.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace {

class RecordingApp : public CVRXWinAppBase {
public:
    void ActivateMainWindow() override { ++raised; }
    void OpenForwardedFile(const std::string& path) override
    {
        if (path == "broken.pls")
            throw std::runtime_error("cannot open");
        opened.push_back(path);
        if (std::function<void()> run = std::exchange(whileOpening, nullptr))
            run();
    }
    DWORD GetActivationTick() const override { return tick; }
    bool IsAtRest() const override { return atRest; }
    BOOL AsksBeforeClosing() const override { return asks; }
    void CancelJobs() override { ++cancelled; }
    int raised = 0;
    bool atRest = true;
    bool asks = false;
    int cancelled = 0;
    std::vector<std::string> opened;
    // What the next opening of a file runs in its box's loop.
    std::function<void()> whileOpening;
    DWORD tick = 0;
};

// A second start that hands the argument over and waits for the answer.
std::future<CSingleInstanceChannel::Outcome> StartWith(const std::string& arg)
{
    return std::async(std::launch::async, [arg] {
        return CSingleInstanceChannel::SendAndWait(CVRXWinAppBase::GetGlobalObjectName(" is running"),
                                                   {"melodara", arg}, 5000, 5000);
    });
}

bool Answered(std::future<CSingleInstanceChannel::Outcome>& outcome)
{
    return PumpUntil([&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

// The program ends: the start that asked for the close learns it was done.
void EndAndExpectClosed(RecordingApp& app, std::future<CSingleInstanceChannel::Outcome>& close)
{
    app.ExitInstance();
    ASSERT_TRUE(Answered(close));
    EXPECT_EQ(close.get(), CSingleInstanceChannel::Outcome::Acted);
}

// The application base of a first start, listening for hand-overs:
// without profile strings its start-up ends early, after opening the
// hand-over channel.
struct ListeningApp {
    ListeningApp()
    {
        ui::SetUiThread();
        app.m_argv = {"melodara"};
        app.m_bHandOver = TRUE;
        app.InitApplication();
    }
    TempDir runtime;
    ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", runtime.path()};
    RecordingApp app;
};

} // namespace

TEST(WinAppBase, ActivationRaisesOncePerSecondButOpensEveryFile)
{
    ListeningApp listening;
    RecordingApp& app = listening.app;
    ASSERT_NE(CVRXWinAppBase::GetActivationMessage(), 0u);

    // Second starts at these ticks; only the first within a second raises.
    const struct {
        DWORD tick;
        std::vector<std::string> args;
        int raised;
    } starts[] = {
        {5000, {"melodara", "a.pls"}, 1},
        {5800, {"melodara", "b.pls"}, 1},
        {7000, {"melodara"}, 2},
        {7999, {"melodara", "c.pls"}, 2},
        {9500, {"melodara", "broken.pls"}, 3},
        {9600, {"melodara", "d.pls"}, 3},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.tick);
        app.tick = start.tick;
        ASSERT_TRUE(CSingleInstanceChannel::Send(CVRXWinAppBase::GetGlobalObjectName(" is running"), start.args));
        ASSERT_TRUE(ui::WaitForPending(5000));
        if (start.args.back() == "broken.pls")
            EXPECT_THROW(ui::DispatchPending(), std::runtime_error);
        else
            ui::DispatchPending();
        EXPECT_EQ(app.raised, start.raised);
    }
    // A file whose opening failed does not keep later hand-overs out.
    EXPECT_EQ(app.opened, (std::vector<std::string>{"a.pls", "b.pls", "c.pls", "d.pls"}));
}

TEST(WinAppBase, AStartThatAsksForACloseLearnsWhetherTheProgramClosed)
{
    ListeningApp listening;
    RecordingApp& app = listening.app;
    using Outcome = CSingleInstanceChannel::Outcome;

    // The main window refuses (a disc job runs): the start hears so.
    std::future<Outcome> refused = StartWith("close");
    ASSERT_TRUE(PumpUntil([&] { return app.IsCloseRequested() != FALSE; }));
    app.RefuseClose();
    ASSERT_TRUE(Answered(refused));
    EXPECT_EQ(refused.get(), Outcome::Refused);
    EXPECT_FALSE(app.IsCloseRequested());

    // The main window would ask the user first (the radio records): the
    // start is refused at once, and nothing of the close is under way.
    app.asks = true;
    std::future<Outcome> asked = StartWith("close");
    ASSERT_TRUE(Answered(asked));
    EXPECT_EQ(asked.get(), Outcome::Refused);
    EXPECT_FALSE(app.IsCloseRequested());
    app.asks = false;

    // A close asked for is done once the program ends.
    std::future<Outcome> closed = StartWith("CLOSE");
    ASSERT_TRUE(PumpUntil([&] { return app.IsCloseRequested() != FALSE; }));
    EndAndExpectClosed(app, closed);
}

TEST(WinAppBase, AFileHandedOverIsTakenAtOnceAndOpensOnceNothingModalRuns)
{
    ListeningApp listening;
    RecordingApp& app = listening.app;
    using Outcome = CSingleInstanceChannel::Outcome;
    app.atRest = false; // a box is open
    std::future<Outcome> opened = StartWith("a.pls");
    ASSERT_TRUE(Answered(opened));
    EXPECT_EQ(opened.get(), Outcome::Acted);
    app.OnIdle(0);
    EXPECT_TRUE(app.opened.empty());

    app.atRest = true; // the box is closed
    app.OnIdle(0);
    EXPECT_EQ(app.opened, std::vector<std::string>{"a.pls"});

    // One still waiting when the program closes is not opened.
    app.atRest = false;
    std::future<Outcome> late = StartWith("b.pls");
    ASSERT_TRUE(Answered(late));
    app.RequestClose();
    app.atRest = true;
    app.OnIdle(0);
    app.ExitInstance();
    EXPECT_EQ(app.opened, std::vector<std::string>{"a.pls"});
}

// The opening of a file shows a box (the entries of a playlist left out):
// what other starts hand over meanwhile is taken in the box's loop.
TEST(WinAppBase, HandOversDuringAFilesBoxAreTakenAtOnce)
{
    ListeningApp listening;
    RecordingApp& app = listening.app;
    using Outcome = CSingleInstanceChannel::Outcome;
    std::future<Outcome> file;
    std::future<Outcome> close;
    app.whileOpening = [&] {
        app.atRest = false;
        file = StartWith("b.pls");
        close = StartWith("close");
        EXPECT_TRUE(Answered(file)) << "the file waited for the box";
        EXPECT_TRUE(PumpUntil([&] { return app.IsCloseRequested() != FALSE; })) << "the close was not taken";
        app.atRest = true;
    };
    std::future<Outcome> first = StartWith("a.pls");
    ASSERT_TRUE(Answered(first));
    ASSERT_TRUE(PumpUntil([&] { return file.valid() && close.valid(); }));
    EXPECT_EQ(first.get(), Outcome::Acted);
    EXPECT_EQ(file.get(), Outcome::Acted);
    EndAndExpectClosed(app, close);
}

// A termination signal cancels the jobs and closes; neither the question
// before a close nor a refusal holds it up.
TEST(WinAppBase, ATerminationSignalCancelsTheJobsAndIsNeverRefused)
{
    ListeningApp listening;
    RecordingApp& app = listening.app;
    app.asks = true;
    app.Terminate();
    EXPECT_EQ(app.cancelled, 1);
    EXPECT_TRUE(app.IsCloseRequested());
    app.RefuseClose();
    EXPECT_TRUE(app.IsCloseRequested());
    // A close handed over meanwhile is done with the end.
    using Outcome = CSingleInstanceChannel::Outcome;
    std::future<Outcome> closed = StartWith("close");
    ASSERT_TRUE(ui::WaitForPending(5000));
    ui::DispatchPending();
    EndAndExpectClosed(app, closed);
}

// While a close waits for a box to end or a job to come to rest, the idle
// round asks for no more rounds at once (the loop would spin); and no box
// begins until the close is delivered or refused.
TEST(WinAppBase, AWaitingCloseKeepsNoLoopBusyAndLetsNoBoxBegin)
{
    RecordingApp app;
    app.atRest = false;
    app.RequestClose();
    EXPECT_FALSE(app.OnIdle(0)) << "the waiting close keeps the loop busy";
    EXPECT_TRUE(ui::ModalDialogsRefused());
    app.RefuseClose();
    EXPECT_FALSE(ui::ModalDialogsRefused()) << "a refused close still refuses every box";
}

TEST(WinAppBase, WriteProbeTouchesNothingItDidNotMake)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("init").c_str(), 0700), 0);
    std::ofstream(dir.file("init.txt")) << "kept";
    EXPECT_TRUE(CVRXWinAppBase::CanWriteFolder(dir.path() + "/"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"init", "init.txt"}));
    EXPECT_FALSE(CVRXWinAppBase::CanWriteFolder(dir.file("missing/")));
}

TEST(WinAppBase, StartUpLetsGraphEventsReachTheirWindow)
{
    ui::SetUiThread();
    dshow::SetNotifyWindowPoster(nullptr);
    RecordingApp app;
    app.m_argv = {"melodara"};
    app.InitApplication();

    // Records the graph's notification.
    struct Listener : CWnd {
        BOOL OnWndMsg(UINT message, WPARAM, LPARAM lParam, LRESULT*) override
        {
            if (message == WM_USER + 20)
                heard.push_back(lParam);
            return FALSE;
        }
        std::vector<LPARAM> heard;
    } window;
    ASSERT_TRUE(window.CreateEx(0, "", "", 0, RECT{0, 0, 10, 10}, nullptr, 0));
    ComPtr<IMediaEventEx> events;
    ASSERT_EQ(CFilterGraph::Create(nullptr, IID_IMediaEventEx, events.PutVoid()), S_OK);
    ComPtr<IMediaEventSink> sink;
    ASSERT_EQ(events.As(IID_IMediaEventSink, sink), S_OK);
    ASSERT_EQ(events->SetNotifyWindow(reinterpret_cast<OAHWND>(window.m_hWnd), WM_USER + 20, 77), S_OK);
    // From a streaming thread, as renderers send it.
    std::thread streaming([&] { sink->Notify(EC_USERABORT, 0, 0); });
    streaming.join();
    ui::DispatchPending();
    EXPECT_EQ(window.heard, (std::vector<LPARAM>{77}));
    dshow::SetNotifyWindowPoster(nullptr);
}

TEST(WinAppBase, ClosingSwallowsEveryMessage)
{
    RecordingApp app;
    MSG msg{};
    msg.message = WM_KEYDOWN;
    EXPECT_FALSE(app.PreTranslateMessage(&msg));
    app.m_bAcceptMessages = FALSE;
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
}

TEST(WinAppBase, CommandLineSwitchesAndSlots)
{
    struct Case {
        std::vector<std::string> args;
        bool splash;
    };
    const Case cases[] = {
        {{"melodara", "-RegServer"}, false},
        {{"melodara", "/unregserver"}, false},
        {{"melodara", "RegServer"}, true},
        {{"melodara", "x.pls"}, true},
    };
    for (const Case& c : cases) {
        RecordingApp app;
        app.m_argv = c.args;
        app.ParseCommandLineArgs();
        EXPECT_EQ(app.m_CmdInfo.m_bShowSplash, c.splash ? TRUE : FALSE) << c.args[1];
    }
}

TEST(WinAppBase, HelpFileLookupOrder)
{
    TempDir dir;
    RecordingApp app;
    app.m_strAppPath = dir.file("melodara");
    std::string found;
    EXPECT_FALSE(app.FindHelpFile(found));

    struct Step {
        const char* create;
        const char* expected;
    };
    // Each file added ranks above the ones before it.
    const Step steps[] = {
        {"z-manual.pdf", "z-manual.pdf"},
        {"b-guide.pdf", "b-guide.pdf"},
        {"other.chm", "other.chm"},
        {"melodara.pdf", "melodara.pdf"},
        {"melodara.chm", "melodara.chm"},
    };
    for (const Step& step : steps) {
        std::ofstream(dir.file(step.create)) << "help";
        ASSERT_TRUE(app.FindHelpFile(found));
        EXPECT_EQ(found, dir.file(step.expected));
    }
}

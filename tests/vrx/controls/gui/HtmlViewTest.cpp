#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalDialogs.h"
#include "platform/webview/RemoteWebView.h"
#include "platform/win/Registry.h"
#include "vrx/VRXTrace.h"
#include "vrx/controls/VRXExtendedHtmlView.h"

#include "ControlTesting.h"
#include "support/CommandOutput.h"
#include "support/HttpTestServer.h"
#include "support/RegistryEnv.h"
#include "support/ScopedEnvironment.h"
#include "support/UserRegistryValues.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

// Two links as blocks at known places, and a log of the keys the page gets.
constexpr const char* kLinksPage = R"(<!DOCTYPE html><html><head><style>
body { margin: 0; font: 14px sans-serif; }
a { position: absolute; left: 0; width: 300px; height: 40px; display: block; background: #dde; }
</style></head><body>
<a id="app" href="APP:x" style="top: 0">APP:x</a>
<a id="long" href="application:foo" style="top: 60px">application:foo</a>
<input id="field" style="position: absolute; top: 120px; left: 0; width: 300px">
<a id="plain" href="other.html" style="top: 180px">other.html</a>
<script>
var keys = [];
document.addEventListener('keydown', function (e) {
    if (['Control', 'Alt', 'Shift'].indexOf(e.key) < 0)
        keys.push((e.ctrlKey ? 'Ctrl+' : '') + (e.altKey ? 'Alt+' : '') + e.key);
}, true);
</script></body></html>)";

struct RecordingCtrl : CVRXHtmlCtrl {
    std::vector<std::string> commands;
    // The navigations the browser asked about.
    std::vector<std::string> asked;
    // An owner that holds up its answer to the next navigation this long.
    int stallMs = 0;
    bool stalled = false;
    void OnAppCommand(const std::string& command) override { commands.push_back(command); }
    BOOL OnBeforeNavigate2(const std::string& url) override
    {
        asked.push_back(url);
        if (stallMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
            stallMs = 0;
            stalled = true;
        }
        return CVRXHtmlCtrl::OnBeforeNavigate2(url);
    }
};

LRESULT hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return EraseWith(hwnd, message, wParam, RGB(0xF0, 0xF0, 0xF0)) ? TRUE : DefWindowProc(hwnd, message, wParam, lParam);
}

// Named before the view is made, which takes its registry paths from it.
struct NamedApp : CWinApp {
    NamedApp()
    {
        m_pszRegistryKey = "Varnholt Media";
        m_pszProfileName = "Melodara Audio Studio";
    }
};

struct HtmlView : ::testing::Test {
    RegistryEnv registry;
    TempDir pages;
    NamedApp app;
    // The browser process's home, whose documents folder the file printer
    // writes into.
    TempDir home;
    ScopedEnvironment atHome{"HOME", home.path()};
    ScopedEnvironment noUserFolders{"XDG_CONFIG_HOME", home.path()};
    CWnd host;
    RecordingCtrl view;

    static void SetUpTestSuite() { RegisterWindowClass("HtmlViewTestHost", &hostProc); }
    void SetUp() override
    {
        std::ofstream(pages.file("links.html")) << kLinksPage;
        std::ofstream(pages.file("other.html")) << "<html><body>other</body></html>";
        host.m_hWnd = CreateWindowEx(0, "HtmlViewTestHost", "", WS_POPUP | WS_VISIBLE, 120, 100, 420, 300, nullptr,
                                     0, nullptr);
        ASSERT_NE(host.m_hWnd, nullptr);
        // The dialog's placeholder the control takes the place of.
        CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, 400, 280, host.m_hWnd,
                       1200, nullptr);
        ASSERT_TRUE(view.CreateOverPlaceholder(1200, &host));
        pump(200);
    }
    void TearDown() override
    {
        view.DestroyWindow();
        DestroyWindow(host.m_hWnd);
        host.m_hWnd = nullptr;
    }
    bool load(const std::string& url)
    {
        view.Navigate(url);
        view.WaitForDocComplete();
        return view.GetBrowser()->IsComplete() && view.GetLocationURL() == url;
    }
    pid_t browserPid()
    {
        auto* browser = dynamic_cast<ui::RemoteWebView*>(view.GetBrowser());
        return browser ? browser->HelperPid() : -1;
    }
    std::string script(const std::string& code)
    {
        std::string out;
        view.ExecScript(code, &out);
        return out;
    }
    // A real click at a point of the page, pointer moved there first.
    void clickPage(int x, int y)
    {
        wxWindow* widget = WxWidgetOf(view.m_hWnd);
        wxGetTopLevelParent(widget)->Raise();
        pump(100);
        wxUIActionSimulator sim;
        sim.MouseMove(widget->ClientToScreen(wxPoint(x, y)));
        pump(80);
        sim.MouseClick();
        pump(150);
    }
};

TEST_F(HtmlView, HtmlTextShowsAtTheInitialUpdateOnce)
{
    view.m_strHtml = "<html><body><p id='t'>Buscar emisoras</p></body></html>";
    view.OnInitialUpdate();
    EXPECT_TRUE(view.m_bInitialUpdateDone);
    EXPECT_EQ(script("document.getElementById('t').textContent"), "Buscar emisoras");
    view.m_strHtml = "<html><body><p id='t'>otra</p></body></html>";
    view.OnInitialUpdate();
    EXPECT_EQ(script("document.getElementById('t').textContent"), "Buscar emisoras");
}

TEST_F(HtmlView, AppLinksReachTheControlAndThePageStays)
{
    HttpServer server(pages.path());
    std::string url = server.Url("/files/links.html");
    ASSERT_TRUE(load(url));

    clickPage(150, 20);
    ASSERT_TRUE(waitFor([&] { return !view.commands.empty(); }));
    EXPECT_EQ(view.commands, std::vector<std::string>{"x"});
    pump(300);
    EXPECT_EQ(view.GetLocationURL(), url);

    clickPage(150, 80);
    pump(600);
    EXPECT_EQ(view.commands, std::vector<std::string>{"x"});
}

// A navigation the owner does not answer in time is not followed, whatever
// the owner says later; answered at once, the same link is.
TEST_F(HtmlView, ANavigationNotAnsweredInTimeIsNotFollowed)
{
    HttpServer server(pages.path());
    const std::string url = server.Url("/files/links.html");
    ASSERT_TRUE(load(url));
    view.stallMs = 4000;
    clickPage(150, 200);
    ASSERT_TRUE(waitFor([&] { return view.stalled; }));
    pump(1500);
    EXPECT_EQ(view.GetLocationURL(), url);

    clickPage(150, 200);
    EXPECT_TRUE(waitFor([&] { return view.GetLocationURL() == server.Url("/files/other.html"); }));
}

// Without the cache's copy the page is asked of the server again; with it,
// the copy is what shows.
TEST_F(HtmlView, ANavigationThatReadsNoCacheAsksTheServerAgain)
{
    HttpServer server;
    const std::string page = server.Url("/cached/page");
    ASSERT_TRUE(load(page));
    EXPECT_EQ(script("document.getElementById('n').textContent"), "1");
    const std::pair<DWORD, const char*> table[] = {{0, "1"},
                                                   {CVRXExtendedHtmlView::navNoReadFromCache, "2"},
                                                   {CVRXExtendedHtmlView::navNoHistory |
                                                        CVRXExtendedHtmlView::navNoReadFromCache, "3"}};
    for (const auto& [flags, shown] : table) {
        SCOPED_TRACE(flags);
        ASSERT_TRUE(load("about:blank"));
        view.Navigate(page, flags);
        view.WaitForDocComplete();
        EXPECT_EQ(view.GetLocationURL(), page);
        EXPECT_EQ(script("document.getElementById('n').textContent"), shown);
    }
}

// The latest order wins: a load ordered while a load from the server waits
// for the caches to empty is the one that shows, and the older page never
// loads over it (a later load from the server empties the caches after the
// first one did).
TEST_F(HtmlView, ALoadOrderedWhileANoCacheLoadWaitsIsTheOneThatShows)
{
    HttpServer server(pages.path());
    const std::string older = server.Url("/cached/older"), newer = server.Url("/files/other.html"),
                      last = server.Url("/cached/last");
    view.asked.clear();
    view.Navigate(older, CVRXExtendedHtmlView::navNoReadFromCache);
    view.Navigate(newer);
    view.WaitForDocComplete();
    EXPECT_EQ(view.GetLocationURL(), newer);
    view.Navigate(last, CVRXExtendedHtmlView::navNoReadFromCache);
    view.WaitForDocComplete();
    EXPECT_EQ(view.GetLocationURL(), last);
    EXPECT_EQ(script("document.getElementById('n').textContent"), "1");
    const auto fromNewer = std::find(view.asked.begin(), view.asked.end(), newer);
    EXPECT_EQ(std::find(fromNewer, view.asked.end(), older), view.asked.end())
        << "the older page loaded after the newer order";
}

TEST_F(HtmlView, ShortcutsNeverReachThePageOtherKeysDo)
{
    HttpServer server(pages.path());
    ASSERT_TRUE(load(server.Url("/files/links.html")));
    clickPage(150, 130); // the text field takes the keys
    ASSERT_TRUE(waitFor([&] { return script("document.activeElement.id") == "field"; }));

    wxUIActionSimulator sim;
    const std::pair<int, int> keys[] = {{'C', wxMOD_CONTROL}, {'V', wxMOD_CONTROL}, {WXK_ESCAPE, wxMOD_NONE},
                                        {WXK_F5, wxMOD_NONE},  {WXK_UP, wxMOD_NONE},  {WXK_UP, wxMOD_ALT},
                                        {'B', wxMOD_CONTROL}};
    for (auto [key, modifiers] : keys) {
        sim.Char(key, modifiers);
        pump(60);
    }
    waitFor([&] { return script("keys.length") == "3"; }, 2000);
    EXPECT_EQ(script("keys.join(' ')"), "ArrowUp Alt+ArrowUp Ctrl+b");
}

TEST_F(HtmlView, APageThatNeverCompletesEndsTheWaitWithATrace)
{
    std::string trace = pages.file("trace.txt");
    SetTraceFileName(trace.c_str());
    SetTraceFlag(0xFFFFFFFF);
    SetTraceMode(CVRXTrace::ModeOn | CVRXTrace::ModeFile);
    HttpServer server(pages.path());
    view.m_nDocCompleteTimeout = 1;
    view.Navigate(server.Url("/slow"));
    view.WaitForDocComplete();
    SetTraceMode(0);
    EXPECT_FALSE(view.GetBrowser()->IsComplete());
    EXPECT_NE(ReadWholeFile(trace).find("CVRXExtendedHtmlView::WaitForDocComplete: TIMEOUT after 1 s"),
              std::string::npos);
}

// The page's answer comes back whole, whatever it holds and however long.
TEST_F(HtmlView, AScriptsResultComesBackWhole)
{
    ASSERT_TRUE(load("about:blank"));
    const std::string piece = "a\xc3\xb1\n\"\\'\t<b>";
    std::string expected;
    for (int i = 0; i < 50000; ++i)
        expected += piece;
    EXPECT_EQ(script("'a\\u00f1\\n\"\\\\\\'\\t<b>'.repeat(50000)"), expected);
    std::string out;
    EXPECT_FALSE(view.ExecScript("throw new Error('no')", &out));
}

// A script, or a script's result, too large for the wire fails that one
// script; the browser goes on.
TEST_F(HtmlView, AScriptOrAResultOverTheWiresLimitFailsOnlyItself)
{
    ASSERT_TRUE(load("about:blank"));
    std::string out;
    EXPECT_FALSE(view.ExecScript("'" + std::string(ui::wire::kMaxMessage, 'a') + "'", &out));
    EXPECT_FALSE(view.ExecScript("'a'.repeat(" + std::to_string(ui::wire::kMaxMessage) + ")", &out));
    EXPECT_EQ(script("1 + 1"), "2");
}

// A script that outlasts the wait fails; its reply, when it comes later,
// is dropped, and the next script gets its own.
TEST_F(HtmlView, AReplyThatComesAfterItsWaitIsDropped)
{
    ASSERT_TRUE(load("about:blank"));
    std::string out;
    EXPECT_FALSE(view.ExecScript("var end = Date.now() + 21000; while (Date.now() < end) {} 'late'", &out));
    EXPECT_EQ(script("'next'"), "next");
    auto* browser = dynamic_cast<ui::RemoteWebView*>(view.GetBrowser());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->HeldReplies(), 0u);
}

// The browser's process ends with the view, reaped: no zombie stays.
TEST_F(HtmlView, TheBrowserProcessEndsWithTheView)
{
    const pid_t browser = browserPid();
    ASSERT_GT(browser, 0);
    ASSERT_EQ(::kill(browser, 0), 0);
    view.DestroyWindow();
    EXPECT_EQ(view.GetBrowser(), nullptr);
    EXPECT_TRUE(waitFor([&] { return ::kill(browser, 0) == -1 && errno == ESRCH; }));
}

// A browser process killed from outside is reaped while the view lives.
TEST_F(HtmlView, AKilledBrowserProcessLeavesNoZombie)
{
    const pid_t browser = browserPid();
    ASSERT_GT(browser, 0);
    ASSERT_EQ(::kill(browser, SIGKILL), 0);
    EXPECT_TRUE(waitFor([&] { return ::kill(browser, 0) == -1 && errno == ESRCH; }));
    EXPECT_TRUE(waitFor([&] { return view.GetBrowser()->IsComplete(); })) << "a view whose process died is complete";
}

// A dialog, still being set up, whose browser never shows its first page
// (sleep stands for its process); while it waits the dialog is cancelled
// from outside, as the program's close cancels every dialog.
constexpr UINT kStartingTemplate = 9731;
struct StartingDialog : CDialog {
    StartingDialog() : CDialog(kStartingTemplate) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        g_timeout_add(300, +[](gpointer) {
            ui::CancelModalDialogsAbove(0);
            return G_SOURCE_REMOVE;
        }, nullptr);
        HWND host = CreateWindowEx(0, "HtmlViewTestHost", "", WS_CHILD | WS_VISIBLE, 5, 5, 300, 200, m_hWnd, 0,
                                   nullptr);
        ui::RemoteWebView browser(ui::EmbeddedWindow::Create(host), nullptr);
        started = browser.Start("/bin/sleep", &why);
        return TRUE;
    }
    bool started = true;
    std::string why;
};

// The start's wait for the first page ends when its dialog is cancelled.
TEST_F(HtmlView, ADialogCancelledWhileItsBrowserStartsEndsAtOnce)
{
    RegisterDialogTemplate({kStartingTemplate, WS_POPUP | WS_CAPTION, 0, 0, 200, 120, "Navegador", {}});
    StartingDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.started);
    // Said of a start the cancel ended, not of one that waited it out.
    EXPECT_NE(dialog.why.find("se ha cerrado"), std::string::npos) << dialog.why;
}

// The browser's print with a page setup: a real peer reads the paper and
// orientation back from the PDF.
TEST_F(HtmlView, PrintsToAPdfWithTheGivenPaperAndOrientation)
{
    HttpServer server(pages.path());
    ASSERT_TRUE(load(server.Url("/files/links.html")));
    ui::PrintPageSetup setup;
    setup.landscape = true;
    setup.paper = "na_letter";
    setup.printer = "Print to File";
    setup.outputFile = pages.file("page.pdf");
    ASSERT_TRUE(view.GetBrowser()->Print(setup, false));
    std::string info = pages.file("info.txt");
    ASSERT_EQ(std::system(("pdfinfo '" + setup.outputFile + "' > '" + info + "'").c_str()), 0);
    EXPECT_NE(ReadWholeFile(info).find("792 x 612 pts (letter)"), std::string::npos) << ReadWholeFile(info);
}

// The print dialog the browser process shows, answered as a user does:
// once it shows, Enter prints to the printer it has chosen.
struct PrintDialogAnswer {
    pid_t browser = 0;
    bool answered = false;
    bool over = false;
    int ticks = 0;
};

// Runs inside the program's wait for the print: a window of the browser
// process with a title is the dialog (its plug in the view has none).
gboolean answerPrintDialog(gpointer data)
{
    auto* answer = static_cast<PrintDialogAnswer*>(data);
    const std::string found = CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(answer->browser) +
                                            " --name . 2>/dev/null | head -n 1");
    answer->over = ++answer->ticks > 150 || (found.empty() && answer->answered);
    if (answer->over || found.empty())
        return answer->over ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    const std::string window = found.substr(0, found.find('\n'));
    // The printer list has the focus; its chosen row prints when activated
    // (again while the dialog still lists its printers).
    answer->answered = std::system(("xdotool windowfocus --sync " + window + " sleep 0.3 key Return").c_str()) == 0;
    return G_SOURCE_CONTINUE;
}

// The print command shows the print dialog with the view's own page setup
// (the file printer among it: a real peer reads the paper and orientation
// back from the PDF); the browser's setup is back as it was afterwards.
TEST_F(HtmlView, ThePrintCommandPrintsWithTheViewsPageSetupThroughTheDialog)
{
    HttpServer server(pages.path());
    ASSERT_TRUE(load(server.Url("/files/links.html")));
    WriteUserStrings(CVRXExtendedHtmlView::kBrowserPageSetupKey, {{"orientation", "1"}, {"paper_size", "9"}});
    WriteUserStrings("Software\\Varnholt Media\\Melodara Audio Studio\\WebBrowserControl\\PageSetup",
                     {{"orientation", "2"}, {"paper_size", "1"}, {"printer", "Print to File"}});
    // The file printer writes into the documents folder, here the home.
    std::ofstream(home.file("user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME\"\n";
    PrintDialogAnswer answer;
    answer.browser = browserPid();
    const guint answering = g_timeout_add(200, &answerPrintDialog, &answer);

    SendMessage(view.m_hWnd, WM_COMMAND, CVRXExtendedHtmlView::ID_FILE_PRINT, 0);
    if (!answer.over)
        g_source_remove(answering);

    ASSERT_TRUE(answer.answered) << "no print dialog was seen";
    // The file printer's own output file.
    const std::string pdf = home.file("output.pdf");
    std::string info = pages.file("dialog-info.txt");
    ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
    EXPECT_NE(ReadWholeFile(info).find("792 x 612 pts (letter)"), std::string::npos) << ReadWholeFile(info);
    EXPECT_EQ(ReadUserValue(CVRXExtendedHtmlView::kBrowserPageSetupKey, "orientation"), "1");
    EXPECT_EQ(ReadUserValue(CVRXExtendedHtmlView::kBrowserPageSetupKey, "paper_size"), "9");
}

} // namespace

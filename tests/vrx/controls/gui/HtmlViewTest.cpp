#include "platform/ui/Application.h"
#include "platform/win/Registry.h"
#include "vrx/VRXTrace.h"
#include "vrx/controls/VRXExtendedHtmlView.h"

#include "ControlTesting.h"
#include "support/HttpTestServer.h"
#include "support/RegistryEnv.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

// Two links as blocks at known places, and a log of the keys the page gets.
constexpr const char* kLinksPage = R"(<!DOCTYPE html><html><head><style>
body { margin: 0; font: 14px sans-serif; }
a { position: absolute; left: 0; width: 300px; height: 40px; display: block; background: #dde; }
</style></head><body>
<a id="app" href="APP:x" style="top: 0">APP:x</a>
<a id="long" href="application:foo" style="top: 60px">application:foo</a>
<input id="field" style="position: absolute; top: 120px; left: 0; width: 300px">
<script>
var keys = [];
document.addEventListener('keydown', function (e) {
    if (['Control', 'Alt', 'Shift'].indexOf(e.key) < 0)
        keys.push((e.ctrlKey ? 'Ctrl+' : '') + (e.altKey ? 'Alt+' : '') + e.key);
}, true);
</script></body></html>)";

struct RecordingCtrl : CVRXHtmlCtrl {
    std::vector<std::string> commands;
    void OnAppCommand(const std::string& command) override { commands.push_back(command); }
};

LRESULT hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return EraseWith(hwnd, message, wParam, RGB(0xF0, 0xF0, 0xF0)) ? TRUE : DefWindowProc(hwnd, message, wParam, lParam);
}

struct HtmlView : ::testing::Test {
    RegistryEnv registry;
    TempDir pages;
    CWinApp app;
    CWnd host;
    RecordingCtrl view;

    static void SetUpTestSuite() { RegisterWindowClass("HtmlViewTestHost", &hostProc); }
    void SetUp() override
    {
        app.m_pszRegistryKey = "Varnholt Media";
        app.m_pszProfileName = "Melodara Audio Studio";
        std::ofstream(pages.file("links.html")) << kLinksPage;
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

} // namespace

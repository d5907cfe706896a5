/*
 * Clicks links of a served directory page in the real search dialog and checks what becomes of
 * them. A playlist that downloads reaches the openStationFile callback, which keeps its text in
 * opened; a failed, oversized or un-noted one leaves opened empty and sends the browser to the
 * link itself. SetUp writes the page and the playlists into the served folder, then waits for the
 * page to load, so a test can click at once. The outcome is read from opened, the browser's
 * location, the server's request log and the temporary folder.
 */
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/form/StationOnlineSearchDlg.h"
#include "platform/ui/Application.h"
#include "support/ClosedPort.h"
#include "support/PlaylistServer.h"
#include "support/RefusedNotes.h"
#include "vrx/VRXImages.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Link blocks at known places of the directory page.
std::string DirectoryPage(const std::string& url)
{
    // Host and path without the scheme, so the same address can be offered as http and as ftp. The
    // link names are appended directly, so the url passed in has to end in a slash.
    const std::string base = url.substr(std::string("http://").size());
    // With no body margin and absolute positions, the blocks are 40 px high and start 60 px apart:
    // the tops are 0, 60, 120, 180, 240 and 300. A click at x 150 and y = top + 20 therefore hits
    // the middle of a link.
    return "<!DOCTYPE html><html><head><style>body { margin: 0; font: 14px sans-serif; }"
           "a { position: absolute; left: 0; width: 300px; height: 40px; display: block; background: #dde; }"
           "</style></head><body>"
           "<a href='http://" + base + "playlist.php?id=1' style='top: 0'>Jazz</a>"
           "<a href='http://" + base + "playlist.php?id=404' style='top: 60px'>Gone</a>"
           "<a href='ftp://" + base + "playlist.php?id=1' style='top: 120px'>Ftp</a>"
           "<a href='file:///tmp/playlist.php?id=1' style='top: 180px'>File</a>"
           "<a href='http://" + base + "playlist.php?id=2' style='top: 240px'>Held</a>"
           "<a href='http://" + base + "playlist.php?id=big' style='top: 300px'>Big</a>"
           "</body></html>";
}

class OnlineSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameworkImages();
        RegisterOnlineSearchDialog();
        app.m_pszRegistryKey = "Varnholt Media";
        app.m_pszProfileName = "Melodara Audio Studio";
        ASSERT_TRUE(server.IsRunning());
        // The stream is a temporary, so the file is written out and closed at the end of the
        // statement, before the dialog asks for the page.
        std::ofstream(env.File("site/directory.html")) << DirectoryPage(server.Url(""));
        // The query is part of the file name, which lets one playlist.php address have a different
        // answer for each id.
        std::ofstream(env.File("site/playlist.php?id=1"))
            << "[playlist]\nnumberofentries=1\nFile1=http://jazz.example/\nTitle1=Jazz Radio\n";
        // A missing playlist whose error page reads like one.
        std::ofstream(env.File("site/playlist.php?id=404.404"))
            << "[playlist]\nnumberofentries=1\nFile1=http://gone.example/\nTitle1=Gone Radio\n";
        // A playlist whose answer waits until the test lets it go.
        std::ofstream(env.File("site/playlist.php?id=2"))
            << "[playlist]\nnumberofentries=1\nFile1=http://held.example/\nTitle1=Held Radio\n";
        // The empty .hold file marks the answer as held back; a test lets it go by creating a
        // .release file with the same stem.
        std::ofstream(env.File("site/playlist.php?id=2.hold"));
        // A playlist one byte over the cap, sent with no length: only the
        // download's own count can stop it.
        std::string big = "[playlist]\nnumberofentries=1\nFile1=http://big.example/\nTitle1=Big Radio\n";
        // The padding is line breaks after a well-formed playlist, so the size is what sets this
        // file apart from one that would be accepted.
        big.resize(kPlaylistMaxBytes + 1, '\n');
        std::ofstream(env.File("site/playlist.php?id=big")) << big;
        std::ofstream(env.File("site/playlist.php?id=big.chunked"));
        page = server.Url("directory.html");
        dialog.SetURL(page);
        // The text is read inside the callback because the downloaded file is removed afterwards;
        // a stored path would leave nothing to check.
        dialog.GetBrowser().openStationFile = [this](const std::string& path) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            opened.push_back(text.str());
        };
        ASSERT_TRUE(dialog.Create(IDD_ONLINE_SEARCH, nullptr));
        dialog.MoveWindow(60, 60, 520, 420);
        dialog.ShowWindow(SW_SHOW);
        // The location tells which page is shown, not that its links are laid out, so the
        // document's completion is awaited as well.
        ASSERT_TRUE(waitFor([&] { return dialog.GetBrowser().GetLocationURL() == page; }, 10000));
        dialog.GetBrowser().WaitForDocComplete();
    }
    void TearDown() override
    {
        // A test may have destroyed the dialog itself, as the one for closing during a download
        // does.
        if (dialog.IsWindow())
            dialog.DestroyWindow();
        pump(50);
    }
    // Takes client coordinates of the browser, which match page coordinates while the page is
    // unscrolled. The window is raised first so that no other window lies under the simulated
    // mouse, and the pumps let each step be handled before the next.
    void ClickPage(int x, int y)
    {
        wxWindow* widget = WxWidgetOf(dialog.GetBrowser().m_hWnd);
        wxGetTopLevelParent(widget)->Raise();
        pump(100);
        wxUIActionSimulator sim;
        sim.MouseMove(widget->ClientToScreen(wxPoint(x, y)));
        pump(80);
        sim.MouseClick();
        pump(150);
    }

    // Before the test's temporary folder: its state folder stays out of it.
    RefusedNotes notes;
    RadioTestEnv env;
    // The folder the server serves exists before it starts.
    bool siteMade = std::filesystem::create_directories(env.File("site"));
    PlaylistServer server{"http", env.File("site"), env.File("requests.log")};
    CWinApp app;
    // Members are destroyed in reverse order, so the dialog goes before the application, the
    // server and the temporary folder it works with.
    CStationOnlineSearchDlg dialog{nullptr};
    std::string page;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(OnlineSearchTest, APlaylistLinkAddsItsStationsAndThePageStays)
{
    ClickPage(150, 20);
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }, 10000));
    EXPECT_NE(opened[0].find("Title1=Jazz Radio"), std::string::npos);
    // Leaves time for a late navigation or a leftover file to show up before the checks.
    pump(300);
    EXPECT_EQ(dialog.GetBrowser().GetLocationURL(), page);
    EXPECT_TRUE(env.TempIsEmpty()) << "the downloaded playlist is removed";
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The program goes on while the playlist downloads: the click comes back
// at once, the page stays, and the station comes once the playlist has.
TEST_F(OnlineSearchTest, APlaylistDownloadsWhileTheProgramGoesOn)
{
    ClickPage(150, 260);
    // The log line proves that the request has arrived and is waiting; without it, an empty opened
    // could just mean that the download had not begun.
    ASSERT_TRUE(waitFor([&] { return Contains(server.Requests(), "/playlist.php?id=2 held"); }, 10000));
    EXPECT_TRUE(opened.empty()) << "the playlist is still held back";
    EXPECT_EQ(dialog.GetBrowser().GetLocationURL(), page);
    std::ofstream(env.File("site/playlist.php?id=2.release"));
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }, 10000));
    EXPECT_NE(opened[0].find("Title1=Held Radio"), std::string::npos);
    pump(300);
    EXPECT_EQ(dialog.GetBrowser().GetLocationURL(), page);
    // One line belongs to the directory page and two to the playlist, the held line among them. A
    // request by the browser itself would add a fourth.
    EXPECT_EQ(server.Requests().size(), 3u) << "the browser never asks for the playlist itself";
}

// A playlist that can no longer be noted once downloaded (its note names
// the file the download put in place of the scratch file) fails as a
// failed download does: nothing is added, no file stays, and the browser
// shows the link.
TEST_F(OnlineSearchTest, APlaylistWhoseNoteCannotBeWrittenAddsNothingAndShowsTheTarget)
{
    ClickPage(150, 260);
    ASSERT_TRUE(waitFor([&] { return server.Logged("/playlist.php?id=2 held"); }, 60000));
    // Refusing starts once the request is held, so notes made before that point have gone through
    // and the one that fails comes after the release.
    notes.Refuse();
    std::ofstream(env.File("site/playlist.php?id=2.release"));
    const std::string target = server.Url("playlist.php?id=2");
    // Either outcome ends the wait, so a playlist read by mistake fails at the check below with
    // its own message instead of by a timeout.
    ASSERT_TRUE(waitFor([&] { return !opened.empty() || dialog.GetBrowser().GetLocationURL() == target; }, 20000))
        << dialog.GetBrowser().GetLocationURL();
    EXPECT_TRUE(opened.empty()) << "an un-noted playlist was read";
    EXPECT_TRUE(env.TempIsEmpty());
}

// Closing the dialog ends a download that still waits, at once.
TEST_F(OnlineSearchTest, ClosingEndsADownloadThatStillRuns)
{
    ClickPage(150, 260);
    ASSERT_TRUE(waitFor([&] { return Contains(server.Requests(), "/playlist.php?id=2 held"); }, 10000));
    // No .release file is written in this test, so a close that waited for the answer would run
    // into the ten-second limit.
    const auto start = std::chrono::steady_clock::now();
    dialog.DestroyWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
        << "the close waited for the download";
    // A callback still queued at the close would run during this pump and fill opened.
    pump(200);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(env.TempIsEmpty());
}

TEST_F(OnlineSearchTest, AFailedDownloadAddsNothingAndShowsTheTarget)
{
    ClickPage(150, 80);
    const std::string target = server.Url("playlist.php?id=404");
    ASSERT_TRUE(waitFor([&] { return dialog.GetBrowser().GetLocationURL() == target; }, 10000))
        << dialog.GetBrowser().GetLocationURL();
    EXPECT_TRUE(opened.empty()) << "a 404 page is never read as a playlist";
    EXPECT_TRUE(env.TempIsEmpty());
    EXPECT_EQ(server.Requests().front(), "/directory.html 200");
    EXPECT_EQ(server.Requests().at(1), "/playlist.php?id=404 404") << "our download, then the browser's";
}

// A playlist over the cap is no playlist, whatever its reply announces:
// nothing is added, and the browser shows the link.
TEST_F(OnlineSearchTest, APlaylistOverTheCapSentWithNoLengthAddsNothing)
{
    ClickPage(150, 320);
    const std::string target = server.Url("playlist.php?id=big");
    ASSERT_TRUE(waitFor([&] { return !opened.empty() || dialog.GetBrowser().GetLocationURL() == target; }, 20000))
        << dialog.GetBrowser().GetLocationURL();
    EXPECT_TRUE(opened.empty()) << "a playlist over the cap was read";
    EXPECT_TRUE(env.TempIsEmpty());
}

TEST_F(OnlineSearchTest, OnlyHttpAndHttpsPlaylistLinksAreDownloaded)
{
    EXPECT_TRUE(COpenLinkHtmlCtrl::IsPlaylistLink("https://dir.example/playlist.php?id=7"));
    EXPECT_FALSE(COpenLinkHtmlCtrl::IsPlaylistLink("ftp://dir.example/playlist.php?id=7"));
    EXPECT_FALSE(COpenLinkHtmlCtrl::IsPlaylistLink("file:///tmp/playlist.php?id=7"));
    EXPECT_FALSE(COpenLinkHtmlCtrl::IsPlaylistLink("http://dir.example/station.php?id=7"));
    // The centres of the ftp link (top 120) and the file link (top 180). Neither click may add a
    // line to the request log, which keeps just the page load.
    ClickPage(150, 140);
    ClickPage(150, 200);
    pump(600);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"/directory.html 200"});
}

TEST_F(OnlineSearchTest, APageThatCannotBeReachedSaysInSpanishWhatFailed)
{
    // Nothing listens on a closed port, so the connection is refused, while .invalid is a reserved
    // top-level domain that does not resolve. The two addresses thus fail at different stages and
    // need different messages.
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/directory";
    const std::pair<std::string, std::string> table[] = {
        {refused, "No se puede conectar con el servidor «127.0.0.1»."},
        {"http://stations.invalid/search", "No se encuentra el servidor «stations.invalid»."},
    };
    for (const auto& [url, reason] : table) {
        SCOPED_TRACE(url);
        dialog.GetBrowser().Navigate(url);
        std::string shown;
        ASSERT_TRUE(waitFor(
            [&] {
                return dialog.GetBrowser().GetLocationURL() == url &&
                       dialog.GetBrowser().ExecScript("document.getElementById('reason') ? "
                                                      "document.getElementById('reason').textContent : ''",
                                                      &shown) &&
                       shown.find(url.substr(7, url.find_first_of(":/", 7) - 7)) != std::string::npos;
            },
            20000));
        EXPECT_EQ(shown, reason);
        EXPECT_EQ(dialog.GetBrowser().GetLocationURL(), url);
    }
    RECT client{};
    dialog.GetClientRect(&client);
    ScreenShotOfClient(dialog.m_hWnd, client.right, client.bottom, artifactPath("online-search-unreachable.png"),
                       [](const wxImage& s) { return s.IsOk(); });
}

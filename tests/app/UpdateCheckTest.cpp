// The update check's reading of the update text and its download against a
// real HTTP server on 127.0.0.1; the display rules of the settings forms.
#include "app/GeneralSettingsForm.h"
#include "app/InternetDlg.h"
#include "app/ManageViewsForm.h"
#include "app/TaskTable.h"
#include "app/UpdateCheck.h"
#include "platform/win/Profile.h"
#include "support/ClosedPort.h"
#include "support/HttpTestServer.h"
#include "support/PlaylistServer.h"
#include "support/RefusedNotes.h"
#include "support/RegistryEnv.h"
#include "support/ScopedEnvironment.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <future>

namespace {

// The entry name that UpdateSection must give; the tests use it to build update texts.
const std::string kSection = "[zadizazedizizizaruz_1_1034]";

} // namespace

TEST(UpdateText, EntryOfThisProductAndLanguage)
{
    RegisterInternetDlgResources();
    ASSERT_EQ(UpdateSection(), kSection);
    // Differs from the wanted entry just in its last number and stands before it, so the reader
    // has to pass over a near match with a version and page of its own.
    const std::string other = "[zadizazedizizizaruz_1_1031];9.9.9;https://de.example/;\n";
    struct Case {
        std::string text, version;
        UINT message;
        std::string page;
    } cases[] = {
        {other + kSection + ";1.2.0;https://dl.example/p;\n", "1.2.0", IDS_UPDATE_NONE, ""},
        {other + kSection + ";1.2.0;https://dl.example/p;\n", "1.1.9", IDS_UPDATE_AVAILABLE, "https://dl.example/p"},
        {kSection + ";1.2.0;https://dl.example/p", "1.1.9", IDS_UPDATE_AVAILABLE, "https://dl.example/p"},
        {kSection + ";1.2.0", "1.1.9", IDS_UPDATE_AVAILABLE, ""},
        // A version that only begins like the program's is another one.
        {kSection + ";1.2.0.1;http://dl.example/;", "1.2.0", IDS_UPDATE_AVAILABLE, "http://dl.example/"},
        {other, "1.2.0", IDS_UPDATE_UNSUPPORTED, ""},
        {"", "1.2.0", IDS_UPDATE_UNSUPPORTED, ""},
    };
    // The program's version is passed in, so the cases don't depend on the built one. An equal
    // version gives no page even though the entry names one; a missing last semicolon does no
    // harm, and a missing page field still announces the update, with an empty page.
    for (const Case& c : cases) {
        UpdateAnswer answer = ReadUpdateText(c.text, kSection, c.version);
        EXPECT_EQ(answer.message, c.message) << c.text;
        EXPECT_EQ(answer.page, c.page) << c.text;
    }
}

TEST(UpdateText, OnlyWebPagesAreOpened)
{
    // The scheme is compared without regard to case, as "HTTPS:" shows.
    for (const char* page : {"http://dl.example/", "HTTPS://dl.example/setup?x=1"})
        EXPECT_TRUE(IsWebPage(page)) << page;
    // Other schemes, plain paths and commands are refused, and so is an https address followed by
    // a blank and more text.
    for (const char* page : {"file:///etc/passwd", "/usr/bin/xterm", "xterm -e sh", "", "https://a.example/ -x",
                             "javascript:alert(1)", "ftp://dl.example/"})
        EXPECT_FALSE(IsWebPage(page)) << page;
}

TEST(UpdateDownload, StatusesTimeOutsAndTheReadLimit)
{
    RegistryEnv env;
    ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
    TempDir files, temp;
    // Must be longer than kUpdateTextMax, or the cut to that length would not show below.
    std::ofstream(files.file("aurivo.ini")) << std::string(5000, 'x');
    // Gives the downloads a temporary folder of their own, so the check for emptiness sees just
    // what they left behind.
    ScopedEnvironment tempFolder("TMPDIR", temp.path());
    HttpServer server(files.path());
    ASSERT_GT(server.Port(), 0);

    // The setting ends in a slash on purpose: joining it with "/software/aurivo.ini" must not
    // double the slash.
    WriteProfileString("Settings", "UpdateServer", (server.Url("/files") + "/").c_str());
    EXPECT_EQ(UpdateFileUrl(), server.Url("/files/software/aurivo.ini")) << "one slash between host and path";
    std::string text = "old";
    EXPECT_TRUE(DownloadUpdateText(UpdateFileUrl(), text));
    EXPECT_EQ(text, std::string(kUpdateTextMax, 'x'));

    // Two error statuses, a port where nothing listens, and a scheme that is not for the web: each
    // must fail in the same way.
    const std::string failing[] = {server.Url("/status/404/software/aurivo.ini"),
                                   server.Url("/status/500/software/aurivo.ini"),
                                   "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/software/aurivo.ini",
                                   "file:///etc/passwd"};
    // The text still holds the successful download when the first address is tried, so the failure
    // has to clear it.
    for (const std::string& url : failing) {
        EXPECT_FALSE(DownloadUpdateText(url, text)) << url;
        EXPECT_TRUE(text.empty()) << url;
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "every temporary file is removed";

    WriteProfileString("Settings", "UpdateServer", nullptr);
    EXPECT_EQ(UpdateServer().rfind("https://", 0), 0u) << "the default server is reached over https";
}

// An update text that can no longer be noted once downloaded (its note
// names the file the download put in place of the scratch file) is no
// update text: the check fails and leaves no file.
TEST(UpdateDownload, AnUpdateTextWhoseNoteCannotBeWrittenIsNone)
{
    RefusedNotes notes;
    TempDir files, temp;
    ScopedEnvironment tempFolder("TMPDIR", temp.path());
    std::ofstream(files.file("aurivo.ini")) << kSection << ";9.9.9;https://dl.example/;\n";
    // Makes the server hold its answer until the matching ".release" file appears, which gives the
    // test a moment in the middle of the download.
    std::ofstream(files.file("aurivo.ini.hold"));
    PlaylistServer server("http", files.path(), files.file("requests.log"));
    ASSERT_TRUE(server.IsRunning());
    std::string text = "old";
    // The call blocks while the answer is held, so it needs its own thread. Without
    // std::launch::async it could be deferred until get(), and the server would never log the
    // request awaited below.
    auto fetched = std::async(std::launch::async, [&] { return DownloadUpdateText(server.Url("aurivo.ini"), text); });
    ASSERT_TRUE(WaitUntil([&] { return server.Logged("/aurivo.ini held"); }, std::chrono::seconds(60)))
        << "the download never came";
    // Refused just between hold and release: notes made before the request still succeed, and the
    // one due after the download fails.
    notes.Refuse();
    std::ofstream(files.file("aurivo.ini.release"));
    // get() also waits for the thread, which writes to the captured text; reading that text before
    // this would be a data race.
    EXPECT_FALSE(fetched.get());
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "an un-noted file stayed";
}

TEST(SettingsDisplay, MusicFolderShortening)
{
    // The last two parts are kept behind "...". A path of two parts or fewer stays whole, and so
    // does "/home/ana/Música", while "data/ana/Music" without a leading slash is shortened.
    struct Case {
        const char* folder;
        const char* shown;
    } cases[] = {
        {"C:/Documents and Settings/User/My Music", ".../User/My Music"},
        {"C:/Music", "C:/Music"},
        {"/home/ana/Música", "/home/ana/Música"},
        {"Music", "Music"},
        {"data/ana/Music", ".../ana/Music"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenMusicFolder(c.folder), c.shown) << c.folder;
}

TEST(SettingsDisplay, TasksTheViewListOffers)
{
    const std::vector<int> all = {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 15, 16, 19};
    // With all three flags off, tasks 11, 15 and 16 drop out; the rest are offered regardless.
    EXPECT_EQ(ViewableTasks(true, true, true), all);
    EXPECT_EQ(ViewableTasks(false, false, false), (std::vector<int>{0, 1, 2, 3, 4, 6, 8, 9, 10, 12, 13, 19}));
}

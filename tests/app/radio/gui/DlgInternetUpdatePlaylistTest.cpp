/*
 * Downloads genre playlists from a local HTTP server and checks what reaches the station list,
 * what was requested, which ticks were stored and what the user is told. The fixture points the
 * PlaylistURL setting at a server that serves a temporary folder. A test puts playlist files into
 * that folder, opens the dialog, ticks rows and calls Download, which returns when the run is over
 * or cancelled. The outcome is then read from the list, the server's request log, the profile and
 * the collected messages.
 */
#include "app/radio/DlgInternetUpdatePlaylist.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/StationListCtrl.h"
#include "platform/ui/Font.h"
#include "platform/ui/PixelLayer.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Profile.h"
#include "support/PlaylistServer.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXRegistry.h"
#include "vrx/controls/VrxAnalysingFiles.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Builds a playlist with one station whose title carries the given name: "packed70s" gives
// "packed70s radio". The title thus tells which file a station came from.
std::string Pls(const std::string& name)
{
    return "[playlist]\nnumberofentries=1\nFile1=http://genre.example/" + name + "\nTitle1=" + name + " radio\n";
}

// Writes the text and then blank lines in whole blocks of 1 MiB until at least the padding is
// reached; a padding of 513 MiB takes 513 blocks. Newlines pack extremely well, so the file stays
// small on disk while it inflates to the full size. With the default padding of 0 the loop writes
// nothing.
void WriteGzip(const std::string& path, const std::string& text, std::size_t padding = 0)
{
    gzFile file = gzopen(path.c_str(), "wb9");
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
    const std::string zeros(1 << 20, '\n');
    for (std::size_t written = 0; written < padding; written += zeros.size())
        gzwrite(file, zeros.data(), static_cast<unsigned>(zeros.size()));
    gzclose(file);
}

class Parent : public CWnd {
public:
    Parent() { CreateEx(0, "GenreParent", "", WS_POPUP, RECT{40, 40, 640, 340}, nullptr, 0); }
};

class GenreDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameworkImages();
        RegisterUpdatePlaylistDialog();
        RegisterStationListResources();
        std::filesystem::create_directories(folder);
        server = std::make_unique<PlaylistServer>("http", folder, env.File("requests.log"));
        ASSERT_TRUE(server->IsRunning());
        ASSERT_EQ(CVRXRegistry::Init("Varnholt Media", "Melodara Audio Studio"), S_OK);
        ASSERT_EQ(CVRXRegistry::SetEntry(HKEY_LOCAL_MACHINE,
                                         "SOFTWARE\\Varnholt Media\\Melodara Audio Studio\\Settings", "PlaylistURL",
                                         server->Url("genres").c_str()),
                  S_OK);
        // The setting was stored without a slash at its end, and PlaylistFolder has to add it.
        ASSERT_EQ(PlaylistFolder(), server->Url("genres/"));
        ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 580, 280}, &parent, IDC_STATION_LIST));
        // Set before LoadStations, so that an error the list reports while loading is dropped.
        list.showError = [](UINT) {};
        list.LoadStations(env.File("Station.pls"), 0);
        parent.ShowWindow(SW_SHOW);
    }
    void Open()
    {
        dialog = std::make_unique<CDlgInternetUpdatePlaylist>(&parent, list);
        // Messages are collected instead of shown, so Download does not wait for somebody to close
        // a box and a test can compare the exact text.
        dialog->showMessage = [this](const std::string& text) { messages.push_back(text); };
        ASSERT_TRUE(dialog->Create(IDD_UPDATE_PLAYLIST, &parent));
        dialog->ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(dialog->m_hWnd)->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // The dialog is null if SetUp failed before a test could call Open, as TearDown runs even
        // then.
        if (dialog && dialog->IsWindow())
            dialog->DestroyWindow();
        pump(50);
    }
    // Clears every row first, because all genres are ticked at the first opening; afterwards
    // exactly the given rows are ticked.
    void Tick(std::initializer_list<int> rows)
    {
        dialog->TickAll(false);
        for (int row : rows)
            dialog->GetList().SetCellCheck(row, 1, 1);
    }
    std::vector<std::string> Titles()
    {
        std::vector<std::string> titles;
        for (int i = 0; i < list.GetStationList().GetCount(); ++i)
            titles.push_back(list.GetStationList().GetStationAt(i)->title);
        return titles;
    }
    // Path of a genre's plain playlist in the served folder. Tests append ".gz" for the packed
    // form, and a further ".500", ".404" or ".stall" makes the server answer that way.
    std::string Genre(int row) const { return folder + "/" + Genres()[static_cast<std::size_t>(row)].file; }

    // The order of the members matters: folder is built from env, and list is created inside
    // parent. Members are destroyed in reverse, so the dialog goes before the list it refers to.
    RadioTestEnv env;
    std::string folder = env.File("site/genres");
    std::unique_ptr<PlaylistServer> server;
    Parent parent;
    CStationListCtrl list;
    std::unique_ptr<CDlgInternetUpdatePlaylist> dialog;
    std::vector<std::string> messages;
};

} // namespace

// Width in pixels of the text in the default GUI font.
int TextWidth(const std::string& text)
{
    LOGFONT font{};
    EXPECT_TRUE(GetDefaultGuiLogFont(&font));
    return PixelLayer::MeasureText(text, font).cx;
}

// The caption fits the title bar beside its icon and buttons, and each
// column's heading fits its column.
TEST_F(GenreDownloadTest, ItsCaptionAndHeadingsReadWhole)
{
    Open();
    RECT frame{};
    ASSERT_TRUE(::GetWindowRect(dialog->m_hWnd, &frame));
    // The 100 pixels are the room left for the icon and buttons; the headings below get 12 pixels
    // of margin.
    EXPECT_GE(frame.right - frame.left, TextWidth("Actualización de la lista de reproducción por Internet") + 100);
    for (int column : {0, 1})
        EXPECT_GE(dialog->GetList().GetColumnWidth(column),
                  TextWidth(column == 0 ? "Genero" : "Actualización") + 12) << "column " << column;
}

TEST_F(GenreDownloadTest, NothingTickedFetchesNothingAndStoresTheTicks)
{
    Open();
    EXPECT_EQ(dialog->GetList().GetItemCount(), 23);
    EXPECT_EQ(dialog->GetList().GetCellCheck(0, 1), 1) << "every genre is ticked the first time";
    clickOn(::GetDlgItem(dialog->m_hWnd, IDC_SELECT_NONE));
    // Row 22 is the last of the 23 rows, so the wait ends only when the button has reached the end
    // of the list.
    ASSERT_TRUE(waitFor([&] { return dialog->GetList().GetCellCheck(22, 1) == 0; }));
    dialog->Download();
    EXPECT_TRUE(server->Requests().empty());
    // The fallback is 1, the opposite of what is expected, so a value that was never stored fails
    // here too.
    EXPECT_EQ(GetProfileInt("Settings", "UpdateWorld", 1), 0u);
    EXPECT_EQ(list.GetStationList().GetCount(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GenreDownloadTest, FetchesTickedGenresPreferringGzipAndSkippingBrokenOnes)
{
    // Row 0 exists in both forms with different titles, so the station's title shows which one was
    // used.
    WriteWholeFile(Genre(0), Pls("plain70s"));
    WriteGzip(Genre(0) + ".gz", Pls("packed70s"));
    WriteWholeFile(Genre(1), Pls("eighties"));
    // Row 2 is missing; row 3 inflates past the size cap.
    WriteGzip(Genre(3) + ".gz", Pls("bomb"), (512u << 20) + (1u << 20));
    WriteWholeFile(Genre(4), Pls("classical"));
    // Rows 5 and 6 answer 500 and 404 with pages that read like playlists,
    // packed and plain.
    for (auto [row, status] : {std::pair{5, ".500"}, {6, ".404"}}) {
        // The status suffix comes last, after ".gz" for the packed form. The bodies are valid
        // playlists, so a download that ignored the status would add an "error page" station.
        WriteWholeFile(Genre(row) + status, Pls("error page"));
        WriteGzip(Genre(row) + ".gz" + status, Pls("packed error page"));
    }
    Open();
    Tick({0, 1, 2, 3, 4, 5, 6});
    dialog->Download();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"packed70s radio", "eighties radio", "classical radio"}));
    // One snapshot of the log serves all the lookups below. An entry is the path followed by the
    // outcome, such as "/genres/70s.pls 200".
    const std::vector<std::string> requests = server->Requests();
    auto asked = [&](const std::string& line) {
        return std::find(requests.begin(), requests.end(), line) != requests.end();
    };
    EXPECT_FALSE(asked("/genres/70s.pls 200")) << "the packed file was enough";
    EXPECT_TRUE(asked("/genres/alternative.pls 404"));
    // The oversized file was delivered with status 200, so its place among the failures comes from
    // inflating it and not from the transfer.
    EXPECT_TRUE(asked("/genres/ambient.pls.gz 200"));
    for (auto [row, status] : {std::pair{5, " 500"}, {6, " 404"}}) {
        const std::string path = std::string("/genres/") + Genres()[static_cast<std::size_t>(row)].file;
        // Both forms must have been asked for: an error on the packed file does not spare the
        // genre its plain one.
        EXPECT_TRUE(asked(path + ".gz" + status)) << path;
        EXPECT_TRUE(asked(path + status)) << path;
    }
    // Funk was not ticked and 80s was; each fallback is the opposite of the expected value, so
    // both must really have been stored.
    EXPECT_EQ(GetProfileInt("Settings", "UpdateFunk", 1), 0u);
    EXPECT_EQ(GetProfileInt("Settings", "Update80s", 0), 1u);
    std::vector<std::string> failed;
    // The failed genres in row order, as the message lists them. A single message names all four.
    for (int row : {2, 3, 5, 6})
        failed.push_back(LoadStringResource(Genres()[static_cast<std::size_t>(row)].textId));
    ASSERT_EQ(messages.size(), 1u) << "the user is told what failed";
    EXPECT_EQ(messages[0], "No se han podido descargar de «" + server->Url("genres/") + "» las listas de estos géneros:\n" +
                               failed[0] + ", " + failed[1] + ", " + failed[2] + ", " + failed[3] +
                               "\nCompruebe la conexión a Internet y vuelva a intentarlo.");
}

TEST_F(GenreDownloadTest, CancelDuringATransferEndsItAndFetchesNoMore)
{
    for (int row = 0; row < 3; ++row)
        WriteWholeFile(Genre(row), Pls("genre" + std::to_string(row)));
    // The second genre's server stalls after its first byte.
    WriteWholeFile(Genre(1) + ".gz.stall", "");
    Open();
    Tick({0, 1, 2});
    const std::string stalled = "/genres/" + std::string(Genres()[1].file) + ".gz stalled";
    CVrxAnalysingFiles* progress = nullptr;
    // The first genre completes normally and hands over the progress window, whose Cancel button
    // is needed while the second one stalls.
    dialog->afterGenre = [&](CVrxAnalysingFiles& shown, int) { progress = &shown; };
    // The user presses Cancel while the transfer waits for the server.
    std::thread user([&] {
        // Download blocks the main thread, so a second thread watches the log for the moment the
        // server has stalled.
        const auto asked = [&] {
            const std::vector<std::string> requests = server->Requests();
            return std::find(requests.begin(), requests.end(), stalled) != requests.end();
        };
        // Waits at most 600 times 50 ms, that is 30 seconds, so the thread ends even if the
        // request never comes.
        for (int i = 0; i < 600 && !asked(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The click is posted rather than made here, because it works on windows of the main
        // thread, which handles it while Download waits.
        ui::Post([&] { clickOn(progress->Button().m_hWnd); });
    });
    dialog->Download();
    // The thread uses locals of this test by reference, so it must have ended before they go out
    // of scope.
    user.join();
    // Only the genre before the stalled one was added; the broken-off transfer leaves no station
    // behind.
    EXPECT_EQ(Titles(), std::vector<std::string>{"genre0 radio"});
    for (const std::string& request : server->Requests())
        EXPECT_EQ(request.find(Genres()[2].file), std::string::npos) << "fetched after the cancel: " << request;
    EXPECT_TRUE(messages.empty()) << "a cancelled genre is no failure";
    EXPECT_TRUE(env.TempIsEmpty()) << "the transfer left its temporary files";
}

TEST_F(GenreDownloadTest, CancelDuringTheFourthGenreStopsAfterIt)
{
    for (int row = 0; row < 6; ++row)
        WriteWholeFile(Genre(row), Pls("genre" + std::to_string(row)));
    Open();
    Tick({0, 1, 2, 3, 4, 5});
    int fetched = 0;
    dialog->afterGenre = [&](CVrxAnalysingFiles& progress, int) {
        // Cancel is pressed from within the callback of the fourth genre, and the wait for
        // IsClosed makes sure the click has taken effect before Download goes on. Of six ticked
        // genres four are fetched, and their four stations stay in the list.
        if (++fetched == 4) {
            clickOn(progress.Button().m_hWnd);
            waitFor([&] { return progress.IsClosed(); });
        }
    };
    dialog->Download();
    EXPECT_EQ(fetched, 4);
    EXPECT_EQ(list.GetStationList().GetCount(), 4);
    EXPECT_EQ(GetProfileInt("Settings", "UpdatePunk", 0), 0u) << "the ticks were stored first";
    EXPECT_EQ(GetProfileInt("Settings", "UpdateComedy", 0), 1u);
}

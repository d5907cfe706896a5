// The radio form in the real main window, playing a station of icecast2 on
// 127.0.0.1 into the sound server: titles shown, the current title
// recorded by hand, a reconnection after the server restarts, and a
// scheduled recording.
#include "app/Aurivo.h"
#include "app/MainFrame.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/radio/DlgInternetUpdatePlaylist.h"
#include "app/radio/RadioFilterList.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/StationPlayer.h"
#include "app/radio/form/RadioForm.h"
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibHttpRadio2.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/TrayIcon.h"
#include "platform/win/Profile.h"
#include "support/PlaylistServer.h"
#include "support/PrivateSoundServer.h"
#include "support/RadioServer.h"
#include "platform/win/SpecialFolders.h"
#include "vrx/VRXDataFolder.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXRegistry.h"
#include "vrx/controls/VRXModifyButton.h"
#include "vrx/gui/BoxAnswerer.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Answers questions asked through AskUser with No and shows no box, so no modal question can hold
// up a test.
struct QuietApp : CAurivoApp {
    int AskUser(UINT, UINT) override { return IDNO; }
};

// Asks ffprobe for the length in seconds. A failing ffprobe gives -1, and a pipe that cannot be
// opened or output without a number gives 0, so a caller's lower bound catches these cases too.
// The quotes hold together paths with blanks, such as those under "Tone Maker".
double ProbeDuration(const std::string& path)
{
    std::string out;
    if (FILE* pipe = ::popen(("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        if (::pclose(pipe) != 0)
            return -1;
    }
    return std::atof(out.c_str());
}

// Lists regular files at any depth. A folder that does not exist sets the error code and yields an
// empty list, so callers can poll before the first recording is made. Sorting is needed because
// directory iteration has no fixed order.
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Starts a live station, prepares the settings and the station file, and only then starts the
// application, which reads them. Derived fixtures change the starting state by overriding
// StationFileText and MusicFolderSetting.
class RadioFormEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves server, env and form null, which is why TearDown tests form and the
        // main window before using them.
        if (!RadioServer::Available())
            GTEST_SKIP() << "icecast2, ffmpeg or curl is missing";
        // getenv may return null, from which no std::string can be built, so the parent folder is
        // used instead.
        const char* build = std::getenv("MELODARA_BUILD_DIR");
        CDSLibFiltersManager::SetProgramFolder(std::string(build ? build : "..") + "/app");
        server = std::make_unique<RadioServer>();
        ASSERT_TRUE(server->Started());
        server->StartTone("/live.mp3", 600);
        ASSERT_TRUE(WaitUntilLive());
        env = std::make_unique<RadioTestEnv>();
        music = env->File("music");
        fs::create_directories(music);
        // Both virtual hooks are called after server, env and music are set, since an override may
        // use them, and before InitInstance, so the form finds their results at its start.
        WriteProfileString("Settings", "MusicFolder", MusicFolderSetting().c_str());
        WriteProfileInt("Settings", "ReconnectCount", 3);
        WriteWholeFile(GetDataFilePath("Station.pls", FALSE), StationFileText());
        ClearTaskForms();
        RegisterRadioForm();
        ASSERT_TRUE(app.InitInstance());
        app.SwitchToTask(TASK_RADIO);
        // The cast gives null when there is no instance or it has another type; the assertion
        // below then stops SetUp before form is used.
        form = dynamic_cast<CRadioForm*>(CIRadioForm::GetInstance());
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(waitFor([&] { return form->IsWindowVisible(); }));
    }
    void TearDown() override
    {
        // Playing stops while the form's window still exists; destroying the main window comes
        // after.
        if (form)
            form->OnStop();
        if (app.m_pMainFrame && app.m_pMainFrame->IsWindow())
            app.m_pMainFrame->DestroyWindow();
        ClearTaskForms();
    }
    // The tests rely on this order: row 0 is the live station and row 1 the silent one. The text
    // ends with a line break so that an override can append further keys to it.
    virtual std::string StationFileText() const
    {
        return "[playlist]\r\nnumberofentries=2\r\nFile1=" + server->Url("/live.mp3") +
               "\r\nTitle1=Probe Radio\r\nFile2=http://127.0.0.1:9/none\r\nTitle2=Silent Radio\r\n";
    }
    // What "MusicFolder" holds when the program starts.
    virtual std::string MusicFolderSetting() const { return music; }
    bool WaitUntilLive()
    {
        return waitFor([&] { return server->MountLive("/live.mp3"); }, 15000);
    }
    std::string Label(UINT id) const { return form->GetDlgItemText(static_cast<int>(id)); }
    // Clicks 10 px into column 1 at half the row's height, and returns once the selection has
    // followed. A failed assertion leaves this helper but not the test that called it.
    void ClickRow(int row)
    {
        RECT r = form->GetList().GetCellRect(row, 1);
        clickOn(form->GetList().m_hWnd, r.left + 10, (r.top + r.bottom) / 2);
        ASSERT_TRUE(waitFor([&] { return form->GetList().GetSelectedRow() == row; }));
    }
    StationPlayer* Player() { return form->GetController().GetCurrentPlayer(); }
    // Selection alone does not count: the current player has to belong to this row's station and
    // be connected. While there is no player the answer is false, so it can be polled during a
    // change of station.
    bool Plays(int row)
    {
        StationPlayer* player = Player();
        return player && player->GetStation() == form->GetList().GetStation(row) && player->m_connected;
    }
    // The keys reach the list that has the focus; the modifier is held
    // while the list takes the key.
    void ListKey(int key, int modifier = 0)
    {
        form->GetList().SetFocus();
        wxUIActionSimulator sim;
        if (modifier)
            sim.KeyDown(modifier);
        pump(30);
        sim.Char(key);
        pump(80);
        if (modifier)
            sim.KeyUp(modifier);
        pump(30);
    }

    // Made in SetUp once the tools are known to be there, so a skipped test starts no server.
    // Destruction runs in reverse: the application goes first, then env, then the server.
    std::unique_ptr<RadioServer> server;
    std::unique_ptr<RadioTestEnv> env;
    std::string music;
    QuietApp app;
    CRadioForm* form = nullptr;
};

} // namespace

TEST_F(RadioFormEndToEnd, PlaysShowsTitlesRecordsTheTitleAndReconnects)
{
    ClickRow(0);
    ASSERT_TRUE(clickToolButton(form->GetToolBar(), 32803));
    // Player() may still be null right after the click, so it is tested before m_connected is
    // read.
    ASSERT_TRUE(waitFor([&] { return Player() && Player()->m_connected; }, 15000)) << Label(CRadioForm::IDC_INFO);
    ASSERT_TRUE(server->SetTitle("/live.mp3", "Tone Maker - First Tone"));
    ASSERT_TRUE(waitFor([&] { return Label(CRadioForm::IDC_TITLE).find("First Tone") != std::string::npos; }, 20000))
        << Label(CRadioForm::IDC_TITLE);
    EXPECT_EQ(Label(CRadioForm::IDC_STATION), "Probe Radio");
    EXPECT_NE(Label(CRadioForm::IDC_INFO).find("128 Kbit/s"), std::string::npos) << Label(CRadioForm::IDC_INFO);
    // Under a bare X server there is no notification area: the tip is kept
    // for the icon all the same, and the window's title follows the title.
    const char* tray = ui::IsNotificationAreaAvailable() ? "with" : "without";
    EXPECT_STREQ(app.m_nid.szTip, "En reproducción: Tone Maker - First Tone") << tray << " a notification area";
    EXPECT_EQ(app.m_pMainFrame->GetWindowText(), "Melodara Audio Studio - Tone Maker - First Tone");
    RECT client;
    app.m_pMainFrame->GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(app.m_pMainFrame->m_hWnd, client.right, client.bottom,
                                      artifactPath("radio-form.png"), [](const wxImage& image) { return image.IsOk(); });
    ASSERT_TRUE(shot.IsOk());

    // Record this title: the next title ends it and saves it.
    HWND recordTitle = form->GetDlgItem(CRadioForm::IDC_RECORD_TITLE)->m_hWnd;
    // A click on a disabled button does nothing, so the button has to be enabled first.
    ASSERT_TRUE(waitFor([&] { return ::IsWindowEnabled(recordTitle) != 0; }, 10000));
    clickOn(recordTitle);
    ASSERT_TRUE(waitFor([&] { return form->GetController().IsTitleArmed(); }));
    // The condition is never true, so the wait runs its full three seconds while messages go on
    // being handled; a plain sleep would hold up the program under test.
    waitFor([] { return false; }, 3000); // three seconds of the title
    ASSERT_TRUE(server->SetTitle("/live.mp3", "Tone Maker - Second Tone"));
    ASSERT_TRUE(waitFor([&] { return !form->GetController().IsTitleArmed(); }, 20000));
    // The file is awaited separately, because the title being disarmed does not yet say that the
    // file is in the folder.
    ASSERT_TRUE(waitFor([&] { return !FilesUnder(music).empty(); }, 10000));
    const std::vector<std::string> files = FilesUnder(music);
    // Exactly one file: the second title ended the recording and must not start one of its own.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("First Tone"), std::string::npos) << files[0];
    // About three seconds were recorded; the low bound leaves room for delays at both ends.
    EXPECT_GT(ProbeDuration(files[0]), 1.0) << files[0];

    // The server goes and comes back: the station reconnects after 5 s.
    StationPlayer* player = Player();
    server->StopServer();
    ASSERT_TRUE(waitFor([&] { return !player->m_connected; }, 20000));
    ASSERT_TRUE(server->StartServer());
    // The tone fed the server that was stopped, so it has to be started again; until the mount is
    // live there is nothing for the station to reconnect to.
    server->StartTone("/live.mp3", 600);
    ASSERT_TRUE(WaitUntilLive());
    ASSERT_TRUE(waitFor([&] { return player->m_connected; }, 30000)) << player->GetStatusText();
    EXPECT_EQ(Player(), player);
}

TEST_F(RadioFormEndToEnd, ScheduledRecordingRunsFromStartToEnd)
{
    CRadioFormController& controller = form->GetController();
    // The plan runs from now + 2 to now + 8, six seconds in all. The file may last between 4.0 and
    // 8.5 seconds, which allows for a slow connection and a late stop.
    const LONGLONG now = CScheduleData::Seconds(CScheduleData::Now());
    controller.schedule.m_mode = CScheduleData::Scheduled;
    controller.schedule.m_start = CScheduleData::FromSeconds(now + 2);
    controller.schedule.m_end = CScheduleData::FromSeconds(now + 8);
    controller.scheduledStation = form->GetStationList().GetStationAt(0);
    StationRecord* station = controller.scheduledStation;
    // No station was played by hand, so the schedule has to create the player itself. The start
    // lies two seconds ahead, which leaves about four for connecting.
    ASSERT_TRUE(waitFor([&] { return station->player && station->player->IsRecording(); }, 6000));
    // The end may show as a player that has stopped recording or as no player at all, so both are
    // accepted.
    ASSERT_TRUE(waitFor([&] { return !station->player || !station->player->IsRecording(); }, 15000));
    ASSERT_TRUE(waitFor([&] { return !FilesUnder(music).empty(); }, 10000));
    const std::vector<std::string> files = FilesUnder(music);
    ASSERT_EQ(files.size(), 1u);
    const double seconds = ProbeDuration(files[0]);
    EXPECT_GT(seconds, 4.0) << files[0];
    EXPECT_LT(seconds, 8.5) << files[0];
}

namespace {

// Reads levels in dB separated by blanks and holds when each is "-inf" or at most -99. "-inf -120"
// is muted, "-inf -6" is not. Empty text gives false, so having no stream at all is not taken for
// silence.
bool AllMuted(const std::string& dbs)
{
    std::istringstream in(dbs);
    std::string value;
    bool any = false;
    while (in >> value) {
        any = true;
        if (value != "-inf" && std::atof(value.c_str()) > -99)
            return false;
    }
    return any;
}

} // namespace

TEST_F(RadioFormEndToEnd, KeysSelectMoveAndMute)
{
    CStationListCtrl& list = form->GetList();
    // A second live station is needed because the silent one could never satisfy Plays.
    server->StartTone("/second.mp3", 600, 660);
    ASSERT_TRUE(waitFor([&] { return server->MountLive("/second.mp3"); }, 15000));
    ClickRow(1);
    ListKey(WXK_DELETE);
    ASSERT_TRUE(waitFor([&] { return list.GetItemCount() == 1; })) << "Delete removes the silent station";
    // The new station takes row 1, which the deleted one has left free.
    ASSERT_EQ(list.AddUrl(server->Url("/second.mp3")), 0);
    ClickRow(0);
    ListKey('a', WXK_CONTROL);
    ASSERT_TRUE(waitFor([&] { return list.GetSelectedCount() == 2; }));
    EXPECT_FALSE(form->GetController().IsEnabled(32803)) << "play wants one row";

    // Goes back to a single selected row, from which F8 and F7 step: 0 to 1, then 1 to 0.
    ClickRow(0);
    ListKey(WXK_F8);
    ASSERT_TRUE(waitFor([&] { return Plays(1); }, 15000)) << "F8 plays the row below";
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1});
    ListKey(WXK_F7);
    ASSERT_TRUE(waitFor([&] { return Plays(0); }, 15000)) << "F7 plays the row above";

    // Fetched after F7, so it is the stream of the station now playing; it stays valid here
    // because the station does not change again.
    CDSLibHttpRadio2* radio = Player()->GetRadio()->GetHttpRadio();
    // Reads the mute state from the stream itself, not from the form. A failed GetStatus counts as
    // not muted.
    auto muted = [&] {
        RadioStatus status{};
        return SUCCEEDED(radio->GetStatus(&status)) && status.bytes[2] != 0;
    };
    ListKey('m', WXK_CONTROL);
    ASSERT_TRUE(waitFor(muted)) << "Ctrl+M mutes the station";
    // The output level can be asked for only where a sound server is named in the environment;
    // elsewhere the stream's own state has to do.
    if (std::getenv("PULSE_SERVER")) {
        EXPECT_TRUE(waitFor([] { return AllMuted(PrivateSoundServer::SinkInputDbs()); }, 5000))
            << PrivateSoundServer::SinkInputDbs();
    }
    ListKey('m', WXK_CONTROL);
    ASSERT_TRUE(waitFor([&] { return !muted(); })) << "and again unmutes it";
    // Mutes behind the form's back. A toggle that kept its own flag would still believe the sound
    // is on and mute once more, so the wait below would fail.
    ASSERT_EQ(radio->Mute(true), S_OK);
    ListKey('m', WXK_CONTROL);
    ASSERT_TRUE(waitFor([&] { return !muted(); })) << "the toggle follows the stream's own state";
}

// The scan's ticks are the test's own (the interval is longer than the
// test): each is posted once the station before it plays.
TEST_F(RadioFormEndToEnd, ScanPlaysTheNextStationsInTurn)
{
    CStationListCtrl& list = form->GetList();
    for (auto [mount, frequency] : {std::pair{"/second.mp3", 660}, {"/third.mp3", 880}})
        server->StartTone(mount, 600, frequency);
    ASSERT_TRUE(waitFor([&] { return server->MountLive("/second.mp3") && server->MountLive("/third.mp3"); }, 15000));
    // With row 1 deleted and two stations added, the rows are live, second and third, all of them
    // playable.
    list.SelectRow(1, TRUE);
    form->GetController().DeleteSelected(); // the silent station
    ASSERT_EQ(list.AddUrl(server->Url("/second.mp3")), 0);
    ASSERT_EQ(list.AddUrl(server->Url("/third.mp3")), 0);
    ASSERT_EQ(list.GetItemCount(), 3);
    // Written before the scan starts, so that no tick of its own gets in between the posted ones.
    WriteProfileInt("Settings", "ScanInterval", 3600000);
    ClickRow(0);
    ListKey(WXK_F10, WXK_CONTROL);
    ASSERT_TRUE(form->GetController().scanMode);
    ASSERT_TRUE(waitFor([&] { return Plays(0); }, 15000)) << "the scan starts with the selected station";

    for (int row = 1; row < 3; ++row) {
        // Taken before the tick, so the station left behind can still be checked once the scan has
        // moved on.
        StationRecord* previous = list.GetStation(row - 1);
        // The message is queued and handled while the next waitFor pumps, just as a real timer
        // tick would be.
        form->PostMessage(WM_TIMER, CRadioFormController::kTimerScan);
        ASSERT_TRUE(waitFor([&] { return Plays(row); }, 15000)) << "tick " << row << ": " << Label(CRadioForm::IDC_INFO);
        EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{row});
        EXPECT_TRUE(waitFor([&] { return previous->player == nullptr; }, 10000)) << "the station before stops";
    }
    // Row 2 is the last, so this tick finds no next station.
    form->PostMessage(WM_TIMER, CRadioFormController::kTimerScan);
    ASSERT_TRUE(waitFor([&] { return !form->GetController().scanMode; })) << "past the last row the scan ends";
    EXPECT_TRUE(Plays(2)) << "and the last station goes on";
    // Deleting one station and adding two had changed the list before, so an unmodified list means
    // it has been saved since.
    EXPECT_FALSE(form->GetStationList().IsModified()) << "the scan saved the list";
}

TEST_F(RadioFormEndToEnd, TheFilterDescriptionShowsWholeInItsLabel)
{
    RadioFilterList filter(env->File("two-entries.wrf"));
    filter.Replace({{0, 0, "Queen"}, {1, 1, "Live"}}, true);
    const std::string description = filter.GetDescription();
    form->SetDlgItemText(CRadioForm::IDC_FILTER_TEXT, description.c_str());
    CWnd* label = form->GetDlgItem(CRadioForm::IDC_FILTER_TEXT);
    ASSERT_NE(label, nullptr);
    RECT box{}, formBox{};
    label->GetClientRect(&box);
    form->GetClientRect(&formBox);
    // The bitmap's size does not matter, because the context serves for measuring and nothing is
    // drawn.
    MemoryDC dc(1, 1);
    // Without the label's own font the text would be measured in the context's default one.
    SelectObject(dc.GetHDC(), reinterpret_cast<HFONT>(label->SendMessage(WM_GETFONT, 0, 0)));
    // The width is fixed to the label's; DT_CALCRECT draws nothing and moves the bottom down to
    // the height that the wrapped text needs.
    RECT needed{0, 0, box.right, 0};
    DrawText(dc.GetHDC(), description, &needed, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(needed.bottom, box.bottom) << "every line of '" << description << "' fits";
    // The label's lower right corner is taken through screen coordinates into the form's, where it
    // can be compared with the form's client area.
    POINT corner{box.right, box.bottom};
    label->ClientToScreen(&corner);
    form->ScreenToClient(&corner);
    EXPECT_LE(corner.y, formBox.bottom) << "the label lies inside the form";
}

// A save folder that no longer exists is not kept: recordings go to the
// music folder, as the edit shows, and the old folder is not made again.
class RadioFormWithLostFolder : public RadioFormEndToEnd {
protected:
    // The base creates music but not this subfolder, so the setting names a folder that does not
    // exist when the program starts.
    std::string MusicFolderSetting() const override { return music + "/gone"; }
};

TEST_F(RadioFormWithLostFolder, FallsBackToTheMusicFolder)
{
    std::string myMusic;
    // The expected folder comes from the system lookup, since it differs between machines.
    CVRXFileTool::GetFolderPath(nullptr, CSIDL_MYMUSIC, nullptr, 0, myMusic);
    EXPECT_EQ(Label(CRadioForm::IDC_MUSIC_FOLDER), myMusic);
    EXPECT_EQ(form->GetController().musicFolder, myMusic);
    EXPECT_FALSE(fs::exists(music + "/gone"));
}

// The favourites group chosen before is chosen again at the start, and the
// list shows its stations alone.
class RadioFormWithFavourites : public RadioFormEndToEnd {
protected:
    // Also writes the setting for the chosen group, which works because SetUp calls this before
    // InitInstance. Favorites1=1 still belongs to the [playlist] section and gives the first
    // station mask 1, the group "Mine"; the silent station gets no group.
    std::string StationFileText() const override
    {
        WriteProfileInt("Settings", "Favorite", 1);
        return RadioFormEndToEnd::StationFileText() + "Favorites1=1\r\n[favorites]\r\nnumberofentries=1\r\nFavorite1=Mine\r\n";
    }
};

TEST_F(RadioFormWithFavourites, TheListShowsTheChosenGroupAfterAStart)
{
    CStationListCtrl& list = form->GetList();
    ASSERT_TRUE(waitFor([&] { return list.GetFilter() == 1; }));
    // The filter is checked again after a pause, so that a later step of the start that reset it
    // would be noticed.
    pump(500);
    EXPECT_EQ(list.GetFilter(), 1u);
    EXPECT_EQ(list.GetItemCount(), 1);
    const HWND box = form->GetDlgItem(CRadioForm::IDC_FAVORITES_BOX)->m_hWnd;
    EXPECT_EQ(::SendMessage(box, CB_GETCURSEL, 0, 0), 2) << "the group, after all stations and the search results";

    // An imported station joins the group shown, and the list still shows
    // the group alone.
    const std::string imported = env->File("more.pls");
    WriteWholeFile(imported, "[playlist]\r\nnumberofentries=1\r\nFile1=http://127.0.0.1:9/more\r\nTitle1=More Radio\r\n");
    form->OpenStationFile(imported);
    pump(500);
    EXPECT_EQ(list.GetFilter(), 1u);
    EXPECT_EQ(::SendMessage(box, CB_GETCURSEL, 0, 0), 2);
    // The group's own station and the imported one; the silent station stays hidden, as it has no
    // group.
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetStation(1)->title, "More Radio");
}

namespace {

// Answers the genre download's dialog with OK (a real click) once it shows.
class GenreDialogAnswerer : public wxTimer {
public:
    GenreDialogAnswerer() { Start(50); }
    void Notify() override
    {
        if (HWND dialog = ShownWindowWith(IDC_GENRE_LIST)) {
            Stop();
            clickOn(::GetDlgItem(dialog, IDOK));
        }
    }
};

} // namespace

// The genre download fills the whole list, not the group shown: after it
// the favourites box names all stations, and the list shows them all, the
// genre's stations (in no group) with them.
TEST_F(RadioFormWithFavourites, AfterTheGenreDownloadTheBoxNamesWhatTheListShows)
{
    CStationListCtrl& list = form->GetList();
    const HWND box = form->GetDlgItem(CRadioForm::IDC_FAVORITES_BOX)->m_hWnd;
    ASSERT_TRUE(waitFor([&] { return ::SendMessage(box, CB_GETCURSEL, 0, 0) == 2; })) << "the group, chosen at the start";
    const std::string genres = env->File("site/genres");
    fs::create_directories(genres);
    // Ticks the first genre and unticks the others, so a single playlist file is enough.
    for (const Genre& genre : Genres())
        WriteProfileInt("Settings", genre.tickValue, &genre == &Genres()[0] ? 1 : 0);
    WriteWholeFile(genres + "/" + Genres()[0].file,
                   "[playlist]\nnumberofentries=2\nFile1=http://127.0.0.1:9/one\nTitle1=One\n"
                   "File2=http://127.0.0.1:9/two\nTitle2=Two\n");
    PlaylistServer playlists("http", genres, env->File("requests.log"));
    ASSERT_TRUE(playlists.IsRunning());
    ASSERT_EQ(CVRXRegistry::Init("Varnholt Media", "Melodara Audio Studio"), S_OK);
    ASSERT_EQ(CVRXRegistry::SetEntry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Varnholt Media\\Melodara Audio Studio\\Settings",
                                     "PlaylistURL", playlists.Url("genres").c_str()),
              S_OK);
    // The registry value has no slash at the end; the folder read back has one, ready for a file
    // name.
    ASSERT_EQ(PlaylistFolder(), playlists.Url("genres/"));
    GenreDialogAnswerer answerer;
    // Both answerers have to exist before the command runs, since the dialog is handled within it.
    // The texts collected here must stay empty: the download may not raise a message box.
    EveryBoxAnswerer boxes;
    ASSERT_TRUE(form->OnCommand(32812));
    pump(300);
    EXPECT_EQ(std::vector<std::string>{}, boxes.texts);
    CStationList& stations = form->GetStationList();
    // Two stations came from the station file and two from the genre. The new ones follow the old,
    // so index 2 is the first of the genre's.
    ASSERT_EQ(stations.GetCount(), 4) << "the genre's two stations came";
    EXPECT_EQ(::SendMessage(box, CB_GETCURSEL, 0, 0), 0) << "all stations";
    EXPECT_EQ(list.GetFilter(), 0u);
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(stations.GetStationAt(2)->favorites, 0u) << "a genre's station joined the group";
    EXPECT_EQ(stations.GetStationAt(0)->favorites, 1u) << "the group's station stays in it";
}

namespace {

// Types the text into the music-folder edit in place of what it holds, and
// clicks the station list: the focus leaves the edit.
void TypeFolder(CRadioForm& form, const std::string& text)
{
    HWND edit = form.GetDlgItem(CRadioForm::IDC_MUSIC_FOLDER)->m_hWnd;
    clickOn(edit);
    ASSERT_TRUE(waitForFocusIn(edit));
    pressKey('A', wxMOD_CONTROL);
    pressKey(WXK_DELETE);
    wxUIActionSimulator().Text(text.c_str());
    // Compares with the blanks still in place: trimming happens when the focus leaves, so the
    // whole text must have arrived before that.
    ASSERT_TRUE(waitFor([&] { return form.GetDlgItemText(CRadioForm::IDC_MUSIC_FOLDER) == text; }))
        << form.GetDlgItemText(CRadioForm::IDC_MUSIC_FOLDER);
    RECT r = form.GetList().GetCellRect(0, 1);
    clickOn(form.GetList().m_hWnd, r.left + 10, (r.top + r.bottom) / 2);
}

} // namespace

// The save folder as the user sets it: typed with blanks around it into the
// edit while a station plays, it is trimmed as the focus leaves and the
// recording started then goes there; an emptied edit falls back to the
// music folder; a folder chosen with the edit's button is kept and used.
TEST_F(RadioFormEndToEnd, TheFolderTypedOrChosenIsKeptAndRecordedInto)
{
    const std::string typed = env->File("typed"), chosen = env->File("chosen");
    fs::create_directories(typed);
    fs::create_directories(chosen);
    // The part before the dash names the subfolder of the recording, so "Tone Maker" is looked for
    // under the typed folder below.
    ASSERT_TRUE(server->SetTitle("/live.mp3", "Tone Maker - Typed Folder"));
    ClickRow(0);
    ASSERT_TRUE(clickToolButton(form->GetToolBar(), 32803));
    ASSERT_TRUE(waitFor([&] { return Player() && Player()->m_connected; }, 15000)) << Label(CRadioForm::IDC_INFO);

    TypeFolder(*form, "  " + typed + " ");
    ASSERT_TRUE(waitFor([&] { return Label(CRadioForm::IDC_MUSIC_FOLDER) == typed; }))
        << "'" << Label(CRadioForm::IDC_MUSIC_FOLDER) << "'";
    EXPECT_EQ(GetProfileString("Settings", "MusicFolder", ""), typed);
    // Recording starts after the folder was changed, although the station was connected before it;
    // the folder must not be fixed at the time of connecting.
    ASSERT_TRUE(clickToolButton(form->GetToolBar(), 32805));
    ASSERT_TRUE(waitFor([&] { return fs::exists(typed + "/Tone Maker"); }, 20000)) << "nothing recorded into " << typed;
    form->GetController().StopUntimedRecordings();
    // The message is built only when the check fails, that is when there is at least one file, so
    // front() is not called on an empty list.
    EXPECT_TRUE(FilesUnder(music).empty()) << "the folder of the start got " << FilesUnder(music).front();

    // A single blank is trimmed to nothing and thus counts as an emptied edit.
    TypeFolder(*form, " ");
    std::string myMusic;
    CVRXFileTool::GetFolderPath(nullptr, CSIDL_MYMUSIC, nullptr, 0, myMusic);
    ASSERT_TRUE(waitFor([&] { return Label(CRadioForm::IDC_MUSIC_FOLDER) == myMusic; }))
        << "'" << Label(CRadioForm::IDC_MUSIC_FOLDER) << "'";
    EXPECT_EQ(form->GetController().musicFolder, myMusic);

    // Installed before the click, because the folder browser it drives opens in answer to that
    // click.
    ui::SetFolderBrowserHook([&](ui::FolderBrowserDriver& browser) {
        browser.Select(chosen);
        browser.PressOk();
    });
    CWnd* button = form->GetDlgItem(IDC_VRX_MODIFY_BUTTON);
    ASSERT_NE(button, nullptr);
    clickOn(button->m_hWnd);
    const bool taken = waitFor([&] { return form->GetController().musicFolder == chosen; }, 10000);
    // The hook refers to locals of this test, so it is removed before the assertion, which could
    // leave the test early; that is why the result is kept in taken.
    ui::SetFolderBrowserHook({});
    ASSERT_TRUE(taken) << form->GetController().musicFolder;
    EXPECT_EQ(Label(CRadioForm::IDC_MUSIC_FOLDER), chosen);
    EXPECT_EQ(GetProfileString("Settings", "MusicFolder", ""), chosen);
}

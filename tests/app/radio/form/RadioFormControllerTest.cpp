/*
 * Tests the radio form's controller with a recording view, a fake radio behind the players and a
 * real station list window, and the form's key table by itself. A test selects rows and calls
 * controller commands, then hands stream events and timer ticks straight to the controller in
 * place of a network and a message loop. Results are read back from the view's fields, the station
 * records, the list's cells and the fake radio's call log. The fake must be installed before a
 * player is made, and a stream event must follow the play or record that created its player.
 */
#include "app/radio/FakeStationRadio.h"
#include "app/radio/RadioFilterList.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/StationListCtrl.h"
#include "app/radio/StationPlayer.h"
#include "app/radio/form/RadioFormController.h"
#include "app/radio/form/RadioFormResources.h"
#include "app/radio/form/RadioKeys.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Profile.h"
#include "support/SmallFileSystem.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace {

// Hidden popup that serves as parent for the list control. The constructing thread is declared the
// UI thread before the window is created, so the test's own thread plays that part.
class Parent : public CWnd {
public:
    Parent()
    {
        ui::SetUiThread();
        CreateEx(0, "RadioFormParent", "", WS_POPUP, RECT{0, 0, 600, 300}, nullptr, 0);
    }
};

// The form's window side, as the controller leaves it.
class FakeView : public IRadioFormView {
public:
    void ShowStation(const std::string& text) override { station = text; }
    void ShowTitle(const std::string& text) override { title = text; }
    void ShowInfo(const std::string& text) override { info = text; }
    void EnableTitleButton(bool enable) override { titleButton = enable; }
    void ShowTitleRecording(bool on) override { blinking = on; }
    int GetRadioState() const override { return radioState; }
    void SetRadioState(int state) override { radioState = state; }
    void SetCloseQuestion(const std::string& text) override { closeQuestion = text; }
    void SetTrayRecording(bool recording) override { trayRecording = recording; }
    void ShowTrayTip(const std::string& t, const std::string& w) override { tip = t, windowTitle = w; }
    // Setting an id again replaces its interval and KillTimer removes it, so the map holds just
    // the timers now running. Nothing fires by itself: a test calls OnTimer() to play the tick.
    void SetTimer(UINT id, UINT ms) override { timers[id] = ms; }
    void KillTimer(UINT id) override { timers.erase(id); }
    // Counts the questions apart from the answer, so a test can tell "asked and refused" from "not
    // asked". The default answer is yes.
    bool AskCancelRecording() override
    {
        ++questions;
        return answerYes;
    }
    void Tell(const std::string& text) override { told.push_back(text); }
    void LetMessagesThrough() override {}

    std::string station, title, info, closeQuestion, tip, windowTitle;
    bool titleButton = false, blinking = false, trayRecording = false, answerYes = true;
    int radioState = 0, questions = 0;
    std::map<UINT, UINT> timers;
    std::vector<std::string> told;
};

// What a player needs from its surroundings while it plays or records. Tests also pass it to
// StartRecording() directly; such a recording still reaches the controller, through
// AddRunningRecording().
class Owner : public IStationPlayerOwner {
public:
    explicit Owner(CStationListCtrl& list) : m_list(list) {}
    HWND GetStreamEventWindow() const override { return nullptr; }
    std::string GetMusicFolder() const override { return "/music"; }
    std::string GetPathPattern() override { return "%1 - %2"; }
    const RadioFilterList& GetTrackFilter() const override { return filter; }
    CStationList& GetStationList() override { return m_list.GetStationList(); }
    // Needs the controller pointer, which is null until SetUp() fills it in, so no recording may
    // start before that.
    void AddRunningRecording(StationPlayer* player) override { controller->AddRunning(player); }
    void ShowErrorMessage(UINT) override {}
    RadioFilterList filter;
    CRadioFormController* controller = nullptr;

private:
    CStationListCtrl& m_list;
};

std::unique_ptr<StreamInfoRecord> Event(LONG code)
{
    auto record = std::make_unique<StreamInfoRecord>();
    // Zeroes the whole record, so numbers start at 0 and the text arrays are empty strings. A test
    // then fills in only what its event is about.
    std::memset(record.get(), 0, sizeof(StreamInfoRecord));
    record->event = code;
    return record;
}

// Track text 0 is the artist and 1 the title; any further text stays empty. The strings are copied
// without a length check, so they must fit the record's arrays. The record is marked recordable
// even when both texts are empty.
std::unique_ptr<StreamInfoRecord> TitleEvent(LONG code, const char* artist, const char* title)
{
    auto record = Event(code);
    std::strcpy(record->track[0].text, artist);
    std::strcpy(record->track[1].text, title);
    record->recordable = 1;
    return record;
}

class RadioFormControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, so that the players made later get fake radio objects.
        FakeStationRadio::Install();
        RegisterRadioFormResources();
        RegisterStationListResources();
        ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 580, 280}, &parent, IDC_STATION_LIST));
        list.LoadStations(env.File("Station.pls"), 0);
        for (const char* url : {"http://a.example/", "http://b.example/", "http://c.example/"}) {
            StationValues values;
            values.url = url;
            values.title = std::string("Radio ") + url[7];
            list.GetStationList().AddStation(values, false, false);
        }
        list.Filter(0);
        // The owner is built before the controller and so can't get the pointer in its
        // constructor.
        owner.controller = &controller;
        controller.musicFolder = "/music";
    }
    void TearDown() override { SetStationRadioFactory({}); }

    // Goes the way a user would, selecting the row and giving the command, and returns the player
    // that the command left at the row. The row stays selected afterwards, which matters to later
    // commands that work on the selection.
    StationPlayer* PlayRow(int row)
    {
        list.SelectRow(row, TRUE);
        controller.Play();
        return list.GetPlayer(row, false);
    }
    // Records without playing: a station started this way doesn't become the current one. If the
    // row already plays, the same player does both.
    StationPlayer* RecordRow(int row)
    {
        list.SelectRow(row, TRUE);
        controller.Record();
        return list.GetPlayer(row, false);
    }
    void Send(StationPlayer* player, std::unique_ptr<StreamInfoRecord> record)
    {
        // release() gives the record up to the controller, so a test must not touch a record after
        // sending it.
        controller.OnStreamEvent(record.release(), player);
    }

    // The order of these members is the order of construction: the list needs its parent window,
    // the owner needs the list, and the controller needs view, owner and list. Destruction runs
    // backwards, so the controller goes while everything it refers to still exists.
    RadioTestEnv env;
    Parent parent;
    CStationListCtrl list;
    FakeView view;
    Owner owner{list};
    CRadioFormController controller{view, owner, list};
};

} // namespace

// Runs one tick for each combination of clock and player. The start second belongs to the schedule
// and the end second does not: at 0 a missing player is created and records, at 10 a running
// recording is stopped. Before the start the tick leaves things alone, even a recording that
// already runs.
TEST_F(RadioFormControllerTest, ScheduleTickTable)
{
    struct Case {
        const char* name;
        LONGLONG now;        // seconds after the start (the end is at 10)
        int player;          // 0 missing, 1 idle, 2 recording
        bool recordingAfter;
    };
    const Case cases[] = {
        {"before, missing", -1, 0, false}, {"within, missing", 0, 0, true},   {"within, idle", 5, 1, true},
        {"within, recording", 5, 2, true}, {"after, recording", 10, 2, false}, {"after, idle", 11, 1, false},
        {"before, recording", -1, 2, true},
    };
    const LONGLONG start = CScheduleData::Seconds(CScheduleData::Now());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationRecord* station = list.GetStation(1);
        // Nothing here resets station->player after the delete, so the "missing" cases depend on
        // the player's destructor clearing the station's pointer.
        delete station->player;
        if (c.player)
            station->player = new StationPlayer(station);
        if (c.player == 2) {
            // A length of 0 starts a recording without an end of its own, so only the tick can be
            // what stops it in the "after" case.
            ASSERT_EQ(station->player->StartRecording(&owner, "/music", "%1", 0), S_OK);
        }
        controller.schedule.m_mode = CScheduleData::Scheduled;
        controller.schedule.m_start = CScheduleData::FromSeconds(start);
        controller.schedule.m_end = CScheduleData::FromSeconds(start + 10);
        controller.scheduledStation = station;
        // Replaces the controller's clock, so no case has to wait. With c.now at 5 the tick sees
        // start + 5, which lies between start and start + 10.
        controller.now = [&] { return start + c.now; };
        controller.ScheduleTick();
        EXPECT_EQ(station->player && station->player->IsRecording(), c.recordingAfter);
        if (c.player == 0 && c.recordingAfter) {
            ASSERT_NE(station->player, nullptr);
            // The recording starts at second 0 of a ten second schedule, so about 10 seconds
            // remain; 9 allows for one passing before the check.
            EXPECT_GE(station->player->GetRemainingSeconds(), 9) << "a timed recording to the end";
        }
    }
    // The start and end times are still set from the last case; only the mode differs, so the mode
    // alone must keep the tick from making a player.
    controller.schedule.m_mode = CScheduleData::Quick;
    delete list.GetStation(1)->player;
    controller.ScheduleTick();
    EXPECT_EQ(list.GetStation(1)->player, nullptr) << "only a schedule from start to end records";
}

// Reaching zero doesn't take the recording off the controller's books; the recordings timer does.
// The tick moves the player from the running to the finished ones, and since no other recording is
// left, it empties the close question too.
TEST_F(RadioFormControllerTest, TimerEndsTimedRecordingsAndClearsTheCloseQuestion)
{
    StationPlayer* timed = list.GetPlayer(0, true);
    ASSERT_EQ(timed->StartRecording(&owner, "/music", "%1", 1), S_OK);
    view.closeQuestion = "asked";
    // Waits on the real clock: the recording lasts one second, and three are allowed for a slow
    // machine.
    ASSERT_TRUE(WaitUntil([&] { return timed->GetRemainingSeconds() == 0; }, std::chrono::milliseconds(3000)));
    controller.OnTimer(CRadioFormController::kTimerRecordings);
    EXPECT_FALSE(timed->IsRecording());
    EXPECT_TRUE(controller.Running().empty());
    EXPECT_EQ(controller.Finished(), std::vector<StationPlayer*>{timed});
    EXPECT_EQ(view.closeQuestion, "");
}

// With false, StopRecordings() asks before it stops the selected recording; with true it stops
// without regard to the answer, which is still No at that point. The recording with a 60 second
// length survives both calls, and as long as it runs, the timer and the close question must stay.
TEST_F(RadioFormControllerTest, StopQuestionAndShiftStopUntimedOnly)
{
    StationPlayer* untimed = RecordRow(0);
    StationPlayer* timed = list.GetPlayer(1, true);
    ASSERT_EQ(timed->StartRecording(&owner, "/music", "%1", 60), S_OK);
    list.SelectRow(0, TRUE);
    view.answerYes = false;
    controller.StopRecordings(false);
    EXPECT_EQ(view.questions, 1);
    EXPECT_TRUE(untimed->IsRecording()) << "No keeps the recording";
    EXPECT_EQ(view.timers.count(CRadioFormController::kTimerRecordings), 1u) << "and timer 75";
    // A planted text: if the controller cleared or rewrote the question while stopping, the check
    // below would see it.
    view.closeQuestion = "asked";
    controller.StopRecordings(true);
    EXPECT_FALSE(untimed->IsRecording());
    EXPECT_TRUE(timed->IsRecording());
    EXPECT_EQ(view.closeQuestion, "asked") << "a timed recording still runs";
    EXPECT_EQ(view.timers.count(CRadioFormController::kTimerRecordings), 1u);
}

// Each station sends a title so that it enters the history, which then reads a, b, c with c
// current. Command 32824 is enabled while there is an earlier entry and 32825 while there is a
// later one. Walking moves the position and keeps the entries.
TEST_F(RadioFormControllerTest, HistoryWalksAndEnablesPreviousAndNext)
{
    StationPlayer* a = PlayRow(0);
    Send(a, TitleEvent(radioevent::NewTitle, "Artist", "One"));
    StationPlayer* b = PlayRow(1);
    Send(b, TitleEvent(radioevent::NewTitle, "Artist", "Two"));
    StationPlayer* c = PlayRow(2);
    Send(c, TitleEvent(radioevent::NewTitle, "Artist", "Three"));
    ASSERT_EQ(controller.History().size(), 3u);
    EXPECT_TRUE(controller.IsEnabled(32824));
    EXPECT_FALSE(controller.IsEnabled(32825));
    controller.Previous();
    EXPECT_EQ(controller.GetCurrentPlayer(), b);
    EXPECT_TRUE(controller.IsEnabled(32825));
    controller.Previous();
    EXPECT_EQ(controller.GetCurrentPlayer(), a);
    EXPECT_FALSE(controller.IsEnabled(32824));
    controller.Next();
    EXPECT_EQ(controller.GetCurrentPlayer(), b);
    // The position is at b, so playing c by hand cuts the history to a, b. The size stays 2
    // because the play command alone adds no entry.
    list.SelectRow(2, TRUE);
    controller.Play();
    EXPECT_EQ(controller.History().size(), 2u) << "entries after the current station are dropped";
    controller.Play();
    EXPECT_EQ(controller.GetCurrentPlayer(), c) << "playing the current station again does nothing";
}

// The title line replaces "unknown - unknown" by the Spanish word, while the tray tip shows the
// text as it was passed. The words before the tip's text follow the radio state, and an empty
// title leaves just the program's name.
TEST_F(RadioFormControllerTest, DisplayShowsDesconocidoAndTheTrayTipByState)
{
    StationPlayer* player = PlayRow(0);
    controller.ShowDisplay(player, "Radio a", "unknown - unknown", "info");
    EXPECT_EQ(view.title, "Desconocido");
    EXPECT_EQ(view.station, "Radio a");
    EXPECT_EQ(view.tip, "En reproducción: unknown - unknown");
    // Forces the recording state through the view, from which the controller reads it.
    view.radioState = 2;
    const std::string longTitle(200, 'x');
    controller.ShowDisplay(player, "", longTitle, "");
    // The tip is cut at 127 bytes: "En grabación: " takes 15 of them, as ó is two bytes long,
    // which leaves room for 112 of the 200 letters. The window title is not cut.
    EXPECT_EQ(view.tip.size(), 127u);
    EXPECT_EQ(view.tip.rfind("En grabación: ", 0), 0u);
    EXPECT_EQ(view.windowTitle, "Melodara Audio Studio - " + longTitle);
    controller.ShowDisplay(player, "", "", "");
    EXPECT_EQ(view.tip, "Melodara Audio Studio");
    // Seventy é make 140 bytes at two bytes each. A cut at 127 would split one of them, so the tip
    // ends a byte earlier, at 126.
    EXPECT_EQ(RadioTrayTip(1, [] { std::string t; for (int i = 0; i < 70; ++i) t += "é"; return t; }()).size(), 126u) << "cut at a character boundary";
}

// Sends one event per case, either to the station that plays or to another one that records in the
// background. Only the current station may change the info line; a background recording shows its
// state in its own row.
TEST_F(RadioFormControllerTest, StreamEventTable)
{
    struct Case {
        LONG code;
        bool recording; // else playing
        bool current;
        const char* status;
        int radioState;
        bool titleButton;
    };
    const Case cases[] = {
        {radioevent::Connecting, false, true, "Inicializando...", 0, false},
        {radioevent::Connected, false, true, "Conexión establecida", 0, false},
        {radioevent::ConnectionBroken, false, true, "¡Conexión de Internet rota!", 0, false},
        {radioevent::ConnectTimeout, false, true, "¡Tiempo de conexión excedido!", 0, false},
        {radioevent::NotFound, true, false, "Emisora de radio actual no disponible.", 0, false},
        {1285, false, true, "Ancho de banda excedido", 0, false},
        {radioevent::ServerFull, true, false, "Servidor con el máximo limite de usuarios", 0, false},
        {radioevent::UnsupportedFormat, false, true, "Formato de flujo no soportado.", 0, false},
        {radioevent::ClosedByServer, true, false, "Conexión desconectada", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Takes the current player out of the list before the players are deleted, so the list
        // isn't left pointing at a deleted one.
        list.GetStationList().SetCurrentPlayer(nullptr);
        for (int row = 0; row < 3; ++row)
            delete list.GetStation(row)->player;
        // Assigns to the same object, because the controller holds a reference to it. This also
        // forgets timers and texts of the case before.
        view = FakeView{};
        // Row 2 is played in every case, so a station recorded at row 0 is never the current one.
        StationPlayer* current = PlayRow(2);
        StationPlayer* player = c.current ? current : (c.recording ? RecordRow(0) : list.GetPlayer(0, true));
        if (c.current && c.recording)
            RecordRow(2);
        Send(player, Event(c.code));
        // Codes from FirstError to LastError end the stream, and the controller then lets go of
        // the player's radio object. For these the station's stored status isn't compared; their
        // text is checked in the info line or the row.
        const bool released = c.code >= radioevent::FirstError && c.code <= radioevent::LastError;
        if (!released) {
            EXPECT_EQ(player->GetStation()->statusText, c.status);
        }
        EXPECT_EQ(view.radioState, c.radioState);
        EXPECT_EQ(view.titleButton, c.titleButton);
        if (c.current) {
            // A connection shows the stream's figures in place of the status text. They are all 0
            // here because Event() zeroes the record.
            EXPECT_EQ(view.info, c.code == radioevent::Connected ? "0 Kbit/s , 0 Canal(s), 0 Hz " : c.status);
        } else {
            EXPECT_EQ(view.info, "") << "only the station's status and row change";
        }
        if (c.recording && !c.current) {
            EXPECT_EQ(list.GetItemText(0, 0), c.status) << "the status column of a recording";
        }
        // Compares both ways: an error must release the radio object, and any other code must keep
        // it.
        EXPECT_EQ(player->GetRadio() == nullptr, released) << "a broken stream's radio object goes";
    }
}

// A file the disk refuses ends the recording with a box that names it, and
// says when the disk is full; a station that plays plays on, one that only
// records lets its stream go.
TEST_F(RadioFormControllerTest, AFileTheDiskRefusesIsToldAndAPlayingStationPlaysOn)
{
    SmallFileSystem full(16);
    if (!full.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    // The end of the message is the same for both causes. The events carry the same code and
    // differ in the file name, so the cause must be found from where the file lies: the small file
    // system gives "no space", the test's ordinary folder gives "could not write".
    const std::string kept = " la grabación se ha detenido y se conserva lo grabado hasta ahora.";
    struct Case {
        std::string file;
        bool playing;
        std::string told;
    } cases[] = {
        {full.file("A - One.mp3"), true, "No queda espacio en el disco para " + full.file("A - One.mp3") + ":" + kept},
        {full.file("A - One.mp3"), false, "No queda espacio en el disco para " + full.file("A - One.mp3") + ":" + kept},
        {env.File("A - One.mp3"), true, "No se pudo escribir " + env.File("A - One.mp3") + ":" + kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (c.playing ? " playing" : " recording only"));
        list.GetStationList().SetCurrentPlayer(nullptr);
        for (int row = 0; row < 3; ++row)
            delete list.GetStation(row)->player;
        view = FakeView{};
        // Playing first and recording the same row afterwards gives one player that does both;
        // without this step it only records.
        if (c.playing)
            PlayRow(0);
        StationPlayer* player = RecordRow(0);
        auto record = Event(radioevent::CannotWrite);
        std::strcpy(record->fileName, c.file.c_str());
        Send(player, std::move(record));
        // Comparing the whole list also proves that there was exactly one box.
        EXPECT_EQ(std::vector<std::string>{c.told}, view.told);
        EXPECT_EQ(player->GetRadio() != nullptr, c.playing);
    }
}

// A recording's row says what it saves while it records, and that it
// stopped once it has.
TEST_F(RadioFormControllerTest, TheStateColumnLeavesSavingWhenARecordingEnds)
{
    StationPlayer* player = RecordRow(0);
    // The row's text is built from the event's artist and title, joined by " - ".
    Send(player, Event(radioevent::Connected));
    Send(player, TitleEvent(radioevent::Saving, "Artist", "Song"));
    ASSERT_EQ(list.GetItemText(0, 0), "Guardando: Artist - Song");
    // The user stops it; the radio object says so after.
    player->StopRecording();
    // This event arrives after the stop was asked for, so the row must still be updated for a
    // player whose recording is already over.
    Send(player, Event(radioevent::RecordingStopped));
    EXPECT_EQ(list.GetItemText(0, 0), "Parado");
}

// Follows one station through a title recording: a title enables the button, the toggle arms it,
// and the saved event disarms it and returns the state from 2 to 1, as the station still plays. An
// empty title disables the button again.
TEST_F(RadioFormControllerTest, TitleEventsArmTheTitleButtonAndRecordingInfoTheCloseQuestion)
{
    StationPlayer* player = PlayRow(0);
    Send(player, Event(radioevent::Connected));
    Send(player, TitleEvent(radioevent::NewTitle, "Artist", "Song"));
    EXPECT_EQ(controller.CurrentTitle(), "Artist - Song") << "an empty album adds no dash";
    EXPECT_TRUE(view.titleButton);
    EXPECT_EQ(view.radioState, 1);
    EXPECT_TRUE(controller.IsTitlePossible());
    controller.ToggleRecording();
    EXPECT_TRUE(controller.IsTitleArmed());
    EXPECT_EQ(view.radioState, 2);
    EXPECT_TRUE(view.trayRecording);
    // The argument is 1 for recording a single title; a recording of the station itself gives 0.
    EXPECT_EQ(FakeStationRadio::Calls().back(), "StartRecording(1)");
    // Arming the title alone isn't what is checked for the close question; it is looked at once
    // the radio reports a file that is being saved.
    auto info = Event(radioevent::RecordingInfo);
    std::strcpy(info->fileName, "/music/Artist - Song.mp3");
    info->saving = 1;
    Send(player, std::move(info));
    EXPECT_EQ(view.closeQuestion, "Actualmente esta en modo de grabación,\n¿Realmente desea salir?");
    auto saved = Event(radioevent::TitleSaved);
    saved->recordValue1 = saved->recordValue2 = 1;
    Send(player, std::move(saved));
    EXPECT_FALSE(controller.IsTitleArmed());
    EXPECT_EQ(view.radioState, 1);
    Send(player, TitleEvent(radioevent::NewTitle, "", ""));
    EXPECT_EQ(controller.CurrentTitle(), "Desconocido");
    EXPECT_FALSE(view.titleButton);
    // A stream that clears its title shows no empty title line either.
    Send(player, TitleEvent(radioevent::NewTitle, "Artist", "Song"));
    Send(player, TitleEvent(radioevent::ClearTitle, "", ""));
    EXPECT_EQ(view.title, "Desconocido");
    EXPECT_EQ(controller.CurrentTitle(), "Desconocido");
    // Blanks alone are no title; control characters are not drawn.
    const struct {
        const char* artist;
        const char* title;
        const char* shown;
    } texts[] = {{"   ", "  ", "Desconocido"}, {"Art\x01ist", "So\x1bng\r\n", "Artist - Song"}, {" ", "Song", "Song"}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.shown);
        // Control characters are dropped and outer blanks trimmed: "So\x1bng\r\n" becomes "Song".
        // If one part is blank, the other stands alone, so " " and "Song" give "Song" without a
        // dash. The view and CurrentTitle() must agree.
        Send(player, TitleEvent(radioevent::NewTitle, t.artist, t.title));
        EXPECT_EQ(view.title, t.shown);
        EXPECT_EQ(controller.CurrentTitle(), t.shown);
    }
}

// With a budget of 2, two disconnections each set a timer and the third sets none. No Connected
// event is sent in between, so nothing here could give the budget back.
TEST_F(RadioFormControllerTest, ReconnectsAsOftenAsTheBudgetSaysThenShowsDisconnected)
{
    WriteProfileInt("Settings", "ReconnectCount", 2);
    StationPlayer* player = PlayRow(0);
    Send(player, Event(radioevent::Connected));
    // Each player has its own reconnect timer, numbered from a common base by the player's id. Two
    // stations can therefore wait at the same time.
    const UINT timer = CRadioFormController::kTimerReconnect + static_cast<UINT>(controller.PlayerId(player));
    for (int reconnection = 0; reconnection < 2; ++reconnection) {
        const int made = FakeStationRadio::Made();
        Send(player, Event(radioevent::Disconnected));
        // Must pass before the next line, as operator[] on the map would add a missing timer.
        ASSERT_EQ(view.timers.count(timer), 1u);
        EXPECT_EQ(view.timers[timer], 5000u);
        EXPECT_EQ(player->GetRadio(), nullptr);
        controller.OnTimer(timer);
        EXPECT_EQ(FakeStationRadio::Made(), made + 1) << "played again";
        EXPECT_EQ(view.timers.count(timer), 0u) << "one shot";
    }
    Send(player, Event(radioevent::Disconnected));
    EXPECT_EQ(view.timers.count(timer), 0u);
    EXPECT_EQ(player->GetStation()->statusText, "Conexión desconectada");
}

// A server that takes each connection and drops it at once gets no more
// than the budget's reconnections; only a connection that lasted earns the
// budget back, and a station the user plays again starts with a full one.
TEST_F(RadioFormControllerTest, ConnectionsDroppedAtOnceSpendTheBudget)
{
    WriteProfileInt("Settings", "ReconnectCount", 3);
    StationPlayer* player = PlayRow(0);
    const UINT timer = CRadioFormController::kTimerReconnect + static_cast<UINT>(controller.PlayerId(player));
    // Connects and drops, each connection lasting the given time; whether
    // a reconnection was set up.
    auto cycle = [&](std::chrono::seconds lasted) {
        Send(player, Event(radioevent::Connected));
        // Moves the connect time into the past instead of sleeping, so the connection seems to
        // have lasted that long when Disconnected arrives.
        player->m_connectTime -= lasted;
        Send(player, Event(radioevent::Disconnected));
        const bool again = view.timers.count(timer) == 1;
        // Running the tick also removes the timer. Otherwise the next cycle would find the old one
        // and count it as a new reconnection.
        if (again)
            controller.OnTimer(timer);
        return again;
    };
    const auto brief = std::chrono::seconds(1), steady = CRadioFormController::kSteadyConnection;
    // A budget of 3 allows three reconnections; the fourth drop gets none.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(cycle(brief)) << i;
    EXPECT_FALSE(cycle(brief)) << "the budget is spent";
    EXPECT_EQ(player->GetStation()->statusText, "Conexión desconectada");

    // Play() makes 3 available again and the two brief cycles use 2. The steady one restores all 3
    // before taking its own, which leaves 2 for the loop below. Had it not restored them, the
    // first cycle of that loop would already fail.
    player->Play(&owner);
    EXPECT_TRUE(cycle(brief)) << "played again: a new budget";
    EXPECT_TRUE(cycle(brief));
    EXPECT_TRUE(cycle(steady)) << "a lasting connection gives the budget back";
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(cycle(brief)) << i;
    EXPECT_FALSE(cycle(brief));
}

// An unreachable host takes the radio object away while the recording stays wanted. The reconnect
// tick must therefore create a new object first and only then start the recording on it.
TEST_F(RadioFormControllerTest, ARecordingWithoutPlayingGetsItsStreamBackBeforeResuming)
{
    StationPlayer* player = RecordRow(1);
    Send(player, Event(radioevent::Connected));
    Send(player, Event(radioevent::HostUnreachable));
    ASSERT_EQ(player->GetRadio(), nullptr);
    // Empties the log, so that the StartRecording(0) found below can only come from the
    // reconnection.
    FakeStationRadio::Calls().clear();
    controller.OnTimer(CRadioFormController::kTimerReconnect + static_cast<UINT>(controller.PlayerId(player)));
    ASSERT_NE(player->GetRadio(), nullptr);
    EXPECT_EQ(FakeStationRadio::Calls().back(), "StartRecording(0)");
    EXPECT_TRUE(player->IsRecording());
}

TEST_F(RadioFormControllerTest, StreamNameTitlesOnlyAnUntitledStation)
{
    list.GetStation(0)->title.clear();
    StationPlayer* untitled = list.GetPlayer(0, true);
    // The player has a title of its own beside the station's. Both must be empty for the station
    // to count as untitled, and both are filled from the stream's name.
    untitled->m_title.clear();
    StationPlayer* titled = list.GetPlayer(1, true);
    for (StationPlayer* player : {untitled, titled}) {
        list.SelectPlayer(player);
        controller.Play();
        auto connected = Event(radioevent::Connected);
        std::strcpy(connected->name, "Stream Name");
        Send(player, std::move(connected));
    }
    EXPECT_EQ(list.GetStation(0)->title, "Stream Name");
    EXPECT_EQ(untitled->m_title, "Stream Name");
    EXPECT_EQ(list.GetStation(1)->title, "Radio b");
}

// What the stream tells of itself reaches the station file at the next
// idle save; events that repeat it change nothing to save.
TEST_F(RadioFormControllerTest, StreamDetailsMarkTheListModifiedOnlyWhenTheyChange)
{
    list.GetStation(0)->title.clear();
    StationPlayer* player = PlayRow(0);
    const std::string url = player->GetStation()->url;
    auto details = [](LONG code, DWORD bitrate) {
        auto record = Event(code);
        std::strcpy(record->name, "Stream Name");
        std::strcpy(record->genre, "Jazz");
        std::strcpy(record->contentType, "audio/mpeg");
        record->bitrate = bitrate;
        return record;
    };
    CStationList& stations = list.GetStationList();
    // Saves first, so the modified mark seen below comes from the event and not from setting up
    // the list.
    ASSERT_EQ(stations.Save(), S_OK);
    Send(player, details(radioevent::Connected, 128));
    EXPECT_TRUE(stations.IsModified());
    ASSERT_EQ(stations.SaveIfModified(), S_OK);
    {
        // A second list reads the file afresh, so these checks see what was written and not what
        // is in memory. The content type "audio/mpeg" is kept as "mp3" and the bit rate as text.
        CStationList saved(env.File("Station.pls"));
        const StationRecord* station = saved.FindStationByUrl(url);
        ASSERT_NE(station, nullptr);
        EXPECT_EQ(station->title, "Stream Name");
        EXPECT_EQ(station->type, "mp3");
        EXPECT_EQ(station->genre, "Jazz");
        EXPECT_EQ(station->bitrate, "128");
    }
    Send(player, details(radioevent::MetaData, 128));
    Send(player, details(radioevent::Connected, 128)); // a reconnection
    EXPECT_FALSE(stations.IsModified()) << "nothing changed";
    // Only the bit rate differs from the last event, and that one change is enough to mark the
    // list.
    Send(player, details(radioevent::MetaData, 192));
    EXPECT_TRUE(stations.IsModified());
    EXPECT_EQ(player->GetStation()->bitrate, "192");
}

// The Stopped event deletes the player, its reconnect timer and its place as the current one. The
// timer's number is worked out beforehand, because it needs the player's id.
TEST_F(RadioFormControllerTest, StoppedDeletesThePlayerAndLaterEventsAreIgnored)
{
    StationPlayer* player = PlayRow(0);
    Send(player, Event(radioevent::Connected));
    Send(player, Event(radioevent::Disconnected)); // a reconnection waits
    const UINT timer = CRadioFormController::kTimerReconnect + static_cast<UINT>(controller.PlayerId(player));
    Send(player, Event(radioevent::Stopped));
    EXPECT_EQ(list.GetStation(0)->player, nullptr);
    EXPECT_EQ(controller.GetCurrentPlayer(), nullptr);
    EXPECT_EQ(view.timers.count(timer), 0u) << "what was queued for it is dropped";
    // The pointer now leads to a deleted object, so the controller may use it only to look the
    // player up, never to read through it.
    Send(player, Event(radioevent::Connected)); // ignored: the player is gone
    controller.OnTimer(timer);
    // The new player may be given the old one's address. It must still be taken as a known player,
    // with an id other than 0, although events for that address were just ignored.
    StationPlayer* again = PlayRow(0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(controller.PlayerId(again), 0);
    EXPECT_EQ(controller.GetCurrentPlayer(), again);
}

// A station whose player holds a radio object can't be deleted. Stop() leaves the player in place
// here, so the test releases the radio object itself, as no Stopped event comes to do it.
TEST_F(RadioFormControllerTest, DeleteRefusesAConnectedStation)
{
    PlayRow(0);
    controller.DeleteSelected();
    EXPECT_EQ(list.GetItemCount(), 3);
    controller.Stop();
    list.GetStation(0)->player->ReleaseRadio();
    list.SelectRow(0, TRUE);
    controller.DeleteSelected();
    EXPECT_EQ(list.GetItemCount(), 2);
    controller.Stop();
    // The cleared station line is a single blank, not an empty string.
    EXPECT_EQ(view.station, " ") << "a second stop only clears the display";
}

TEST_F(RadioFormControllerTest, SelectedRowsShareOneQuestionAndTheDeleteWalk)
{
    StationPlayer* first = RecordRow(0);
    StationPlayer* third = RecordRow(2);
    list.SelectRow(0, TRUE);
    // Adds row 2 to the selection, whereas SelectRow() leaves one row selected.
    list.SetRowSelected(2, TRUE);
    EXPECT_FALSE(controller.IsEnabled(32803)) << "play wants exactly one row";
    EXPECT_FALSE(controller.IsEnabled(32810));
    EXPECT_TRUE(controller.IsEnabled(32809));
    EXPECT_TRUE(controller.IsEnabled(100));
    view.answerYes = false;
    controller.StopRecordings(false);
    EXPECT_EQ(view.questions, 1);
    EXPECT_TRUE(first->IsRecording() && third->IsRecording());
    view.answerYes = true;
    controller.StopRecordings(false);
    EXPECT_EQ(view.questions, 2) << "one question for all selected rows";
    EXPECT_FALSE(first->IsRecording() || third->IsRecording());

    // Deletes the two players, so their stations can go; only row 1 will be connected when the
    // delete comes.
    Send(first, Event(radioevent::Stopped));
    Send(third, Event(radioevent::Stopped));
    PlayRow(1); // connected: refused, the others go
    list.SelectAllRows();
    // Rows move up as others are removed: once row 0 is gone, the old row 2 is row 1. The walk
    // must allow for this and step over the refused station, so that b alone remains in both the
    // rows and the list behind them.
    controller.DeleteSelected();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetStation(0)->url, "http://b.example/");
    EXPECT_EQ(list.GetStationList().GetCount(), 1);
}

// The same key can mean different commands by modifier: S with Alt saves the list, S with Ctrl
// gives 32804, and Enter without either gives none.
TEST(RadioKeys, KeyTable)
{
    struct Case {
        UINT key;
        bool ctrl, alt;
        UINT command;
    };
    // One below F1, so that f + 3 is F3 and f + 10 is F10.
    const UINT f = static_cast<UINT>(VK_F1) - 1;
    const Case cases[] = {
        {VK_RETURN, false, true, 32810},       {'S', false, true, kKeySaveList},   {'S', true, false, 32804},
        {VK_DELETE, false, false, 32809},      {'F', true, false, 32819},          {'F', false, false, kKeyNone},
        {f + 3, false, false, kKeyFindNext},   {f + 10, true, false, kKeyScan},    {f + 10, false, false, 32825},
        {'A', true, false, kKeySelectAll},     {VK_RETURN, true, false, 32803},    {VK_SPACE, false, false, 32803},
        {VK_MEDIA_PLAY_PAUSE, false, false, 32803}, {'R', true, false, kKeyRecordToggle},
        {f + 9, false, false, 32824},          {VK_BROWSER_BACK, false, false, 32824},
        {VK_BROWSER_FORWARD, false, false, 32825}, {VK_VOLUME_MUTE, false, false, 1096}, {'M', true, false, 1096},
        {'X', true, false, kKeyStopAll},       {VK_MEDIA_STOP, false, false, 32804},
        {f + 7, false, false, kKeyRowUp},      {VK_MEDIA_NEXT_TRACK, false, false, kKeyRowDown},
        {VK_BROWSER_FAVORITES, false, false, 32823}, {VK_BROWSER_SEARCH, false, false, 32834},
        {f + 2, false, false, 32834},          {'O', true, false, 32834},          {VK_RETURN, false, false, kKeyNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RadioKeyCommand(c.key, c.ctrl, c.alt), c.command) << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
}

// The scan moves from the selected row to the next at each tick, whether or not the station has
// connected by then. It ends at the tick that finds no further row, and the last station keeps
// playing.
TEST_F(RadioFormControllerTest, ScanPlaysEachNextRowOnItsTickAndEndsPastTheLast)
{
    const UINT scan = CRadioFormController::kTimerScan;
    StationPlayer* first = PlayRow(0);
    Send(first, Event(radioevent::Connected));
    controller.ToggleScan(1500);
    ASSERT_TRUE(controller.scanMode);
    EXPECT_EQ(view.timers[scan], 1500u);
    EXPECT_EQ(controller.GetCurrentPlayer(), first) << "the selected station already plays";
    ASSERT_FALSE(std::filesystem::exists(env.File("Station.pls")));

    controller.OnTimer(scan);
    StationPlayer* second = list.GetPlayer(1, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(controller.GetCurrentPlayer(), second);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(std::filesystem::exists(env.File("Station.pls"))) << "the first step saves the list";
    // The old station's Stopped event comes after the scan has moved on, so deleting its player
    // must not disturb the new current one.
    Send(first, Event(radioevent::Stopped));

    controller.OnTimer(scan); // before the second station connected
    StationPlayer* third = list.GetPlayer(2, false);
    EXPECT_EQ(controller.GetCurrentPlayer(), third);
    Send(second, Event(radioevent::Connected)); // late: the scan has moved on
    Send(second, Event(radioevent::Stopped));
    EXPECT_EQ(controller.GetCurrentPlayer(), third);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});

    controller.OnTimer(scan);
    EXPECT_FALSE(controller.scanMode) << "past the last row the scan ends";
    EXPECT_EQ(view.timers.count(scan), 0u);
    EXPECT_EQ(controller.GetCurrentPlayer(), third) << "and the last station goes on";
    // Killing a timer doesn't take back a tick that is already in the message queue, so a late one
    // must do nothing once the scan is over.
    controller.OnTimer(scan); // a tick already queued
    EXPECT_EQ(controller.GetCurrentPlayer(), third);

    // A scan can be started again from the last row; this one is ended by Stop(), which must
    // remove its timer as well.
    controller.ToggleScan(1500);
    ASSERT_TRUE(controller.scanMode);
    controller.Stop();
    EXPECT_FALSE(controller.scanMode) << "stop leaves the scan";
    EXPECT_EQ(view.timers.count(scan), 0u);
}

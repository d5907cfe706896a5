// The internet radio as a user meets it on a first start: a station added
// by its address plays and records one file per title from icecast2 on
// 127.0.0.1 (the tags read back by ffprobe and id3v2), a playlist handed to
// the running program adds its station and plays it, and a restart keeps
// the station list.
#include "e2e/support/Jobs.h"

#include "platform/win/Profile.h"
#include "support/RadioServer.h"
#include "support/WrittenFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>

namespace e2e {

namespace {

constexpr const char* kTitle = "Melodara Audio Studio";
// A 128 kbit/s stream writes this many bytes a second.
constexpr std::uintmax_t kBytesPerSecond = 16000;

// The middle of the first row of the station list, in its name column.
Point FirstRowPoint(const ProgramWindow& main)
{
    return Point{main.x + 366, main.y + 281};
}

// The main window, whatever title it shows.
bool IsAnyMainWindow(const ProgramWindow& w)
{
    return w.name.rfind(kTitle, 0) == 0 && w.width >= 800 && w.height >= 600;
}

// Waits until the file holds this many more seconds of the stream than
// when the wait began (it may not exist yet; it is written beside its name).
bool GrowsBy(const std::string& path, int seconds)
{
    const std::uintmax_t before = WrittenBytes(path);
    return WaitUntil([&] { return WrittenBytes(path) >= before + seconds * kBytesPerSecond; });
}

class Radio : public ProgramTest {
protected:
    void SetUp() override
    {
        if (!RadioServer::Available())
            GTEST_SKIP() << "icecast2, ffmpeg or curl is missing";
        ProgramTest::SetUp();
        ASSERT_TRUE(m_server.Started());
    }

    void StartStream(const std::string& mount, int frequency, const std::string& title)
    {
        m_server.StartTone(mount, 240, frequency);
        ASSERT_TRUE(WaitUntil([&] { return m_server.MountLive(mount); })) << mount;
        ASSERT_TRUE(m_server.SetTitle(mount, title));
    }

    // Waits for the main window to name the title the radio plays.
    std::optional<ProgramWindow> WaitForPlaying(const std::string& title, int timeoutMs = kWaitMs)
    {
        m_playing = std::string(kTitle) + " - " + title;
        return WaitForWindow(+[](const ProgramWindow& w) { return IsAnyMainWindow(w) && w.name == m_playing; },
                             timeoutMs);
    }
    // Gives the input until the radio plays the title (input that reaches
    // a busy program before it takes it is lost; given again, it changes
    // nothing once taken).
    bool PlaysAfter(const std::function<void()>& input, const std::string& title)
    {
        return WaitUntil([&] {
            input();
            return WaitForPlaying(title, 10000).has_value();
        });
    }

    // Stops the recording and answers the question whether to with "Sí";
    // returns once the program has named each of the files (it names a
    // title's file once it is whole, its tags written).
    void StopRecording(const ProgramWindow& main, const std::vector<std::string>& files)
    {
        // Pressed until the question comes.
        std::optional<ProgramWindow> question;
        WaitUntil([&] {
            PressRadioTool(main, RadioTool::StopRecording);
            question = WaitForWindow(IsQuestionBox, 5000);
            return question.has_value();
        });
        ASSERT_TRUE(question) << "no question before the recording stops";
        ASSERT_TRUE(AnswerBox(*question, {"Return"})) << "the question stayed";
        for (const std::string& file : files)
            ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(file); })) << file << " was not named";
    }

    std::string StationFile() const { return m_dir.file("data") + "/melodara/Station.pls"; }

    RadioServer m_server;
    static inline std::string m_playing;
};

std::string Probe(const std::string& path, const std::string& entries)
{
    return CommandText({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1", path});
}

} // namespace

TEST_F(Radio, AStationRecordsOneFilePerTitleAndAPlaylistStationIsKeptOverARestart)
{
    StartStream("/live.mp3", 500, "Primer Artista - Canción Uno");
    StartStream("/second.mp3", 700, "Tercer Artista - Otra Canción");

    Start();
    std::optional<ProgramWindow> box = WaitForWindow(IsQuestionBox);
    ASSERT_TRUE(box) << Errors();
    AnswerNo(*box);
    std::optional<ProgramWindow> main = WaitForWindow(IsMainWindow);
    ASSERT_TRUE(main) << Errors();
    main = WhereItStays(*main);
    ASSERT_TRUE(ChooseTask(*main, Task::Radio, kTaskRadio));

    // Added by its address, played and recorded split by title.
    AddStation(*main, m_server.Url("/live.mp3"));
    ASSERT_TRUE(PlaysAfter([&] { PressRadioTool(*main, RadioTool::Play); }, "Primer Artista - Canción Uno"))
        << "the station does not play; " << Errors();
    const std::string music = m_dir.file("home") + "/Mi Música";
    const std::string first = music + "/Primer Artista/Canción Uno.mp3";
    const std::string second = music + "/Segundo Artista/Título Dos.mp3";
    // Pressed until the recording writes.
    ASSERT_TRUE(WaitUntil([&] {
        PressRadioTool(*main, RadioTool::Record);
        return WaitUntil([&] { return WrittenBytes(first) > 0; }, 5000);
    })) << "the recording did not start";
    ASSERT_TRUE(GrowsBy(first, 3)) << "nothing recorded of the first title";
    ASSERT_TRUE(m_server.SetTitle("/live.mp3", "Segundo Artista - Título Dos"));
    ASSERT_TRUE(WaitForPlaying("Segundo Artista - Título Dos"));
    ASSERT_TRUE(GrowsBy(second, 3)) << "nothing recorded of the second title";
    // The pointer leaves the tool bar, and its tooltip goes.
    RunCommand({"xdotool", "mousemove", "--sync", std::to_string(main->x + 600), std::to_string(main->y + 30)});
    Shot();
    StopRecording(*main, {first, second});
    for (const auto& [path, artist, title] :
         {std::tuple{first, "Primer Artista", "Canción Uno"}, {second, "Segundo Artista", "Título Dos"}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Probe(path, "format_tags=artist,title"),
                  std::string("TAG:title=") + title + "\nTAG:artist=" + artist + "\n");
        EXPECT_GE(std::atof(Probe(path, "format=duration").c_str() + 9), 3.0);
        const std::string id3 = CommandText({"id3v2", "-l", path});
        EXPECT_NE(id3.find(std::string("TIT2 (Title/songname/content description): ") + title), std::string::npos)
            << id3;
        EXPECT_NE(id3.find(std::string("TPE1 (Lead performer(s)/Soloist(s)): ") + artist), std::string::npos);
    }

    // A playlist handed to the running program joins the list and plays.
    const std::string playlist = m_dir.file("Emisora.pls");
    std::ofstream(playlist) << "[playlist]\r\nnumberofentries=1\r\nFile1=" << m_server.Url("/second.mp3")
                            << "\r\nTitle1=Emisora de prueba\r\nLength1=-1\r\nVersion=2\r\n";
    CommandResult handed = StartAgain({playlist});
    EXPECT_EQ(handed.exitCode, 0) << handed.errors;
    EXPECT_TRUE(WaitForPlaying("Tercer Artista - Otra Canción")) << "the playlist's station does not play";
    const std::string entry = "File2=" + m_server.Url("/second.mp3") + "\r\nTitle2=Emisora de prueba\r\n";
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(StationFile()).find(entry) != std::string::npos; }))
        << ReadWholeFile(StationFile());

    // The restart shows the list it left: both stations, the second one plays.
    std::optional<ProgramWindow> again = Restart();
    ASSERT_TRUE(again);
    const std::string kept = ReadWholeFile(StationFile());
    EXPECT_NE(kept.find("File1=" + m_server.Url("/live.mp3") + "\r\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find(entry), std::string::npos) << kept;
    const Point row = FirstRowPoint(*again);
    EXPECT_TRUE(PlaysAfter(
        [&] {
            Screen::Click(row.x, row.y);
            Screen::Keys({"Down", "ctrl+p"});
        },
        "Tercer Artista - Otra Canción"))
        << "the second row does not play the playlist's station";
}

// A save folder typed into the form, with blanks about it, while the
// station plays: once the user goes on to the list the form shows it trimmed
// and keeps it, and the recording started then is written there.
TEST_F(Radio, AFolderTypedIntoTheFormTakesTheRecording)
{
    StartStream("/live.mp3", 500, "Artista Tecleado - Carpeta Nueva");
    const std::string folder = m_dir.file("grabaciones");
    std::filesystem::create_directories(folder);
    const ProgramWindow main = StartToMainWindow();
    ASSERT_TRUE(ChooseTask(main, Task::Radio, kTaskRadio)) << Errors();
    AddStation(main, m_server.Url("/live.mp3"));
    PressRadioTool(main, RadioTool::Play);
    ASSERT_TRUE(WaitForPlaying("Artista Tecleado - Carpeta Nueva")) << "the station does not play; " << Errors();

    // The edit lies under the tool bar, at the form's left.
    Screen::Click(main.x + 335, main.y + main.height - 93);
    Screen::Keys({"ctrl+a"});
    Screen::Type("  " + folder + "  ");
    const Point row = FirstRowPoint(main);
    Screen::Click(row.x, row.y);
    EXPECT_TRUE(WaitUntil([&] { return GetProfileString("Settings", "MusicFolder", "") == folder; }))
        << "'" << GetProfileString("Settings", "MusicFolder", "") << "'";
    PressRadioTool(main, RadioTool::Record);
    const std::string file = folder + "/Artista Tecleado/Carpeta Nueva.mp3";
    EXPECT_TRUE(GrowsBy(file, 2)) << "nothing recorded into the folder typed; " << Errors();
    Shot();
    StopRecording(main, {file});
    EXPECT_TRUE(FilesBelow(m_dir.file("home") + "/Mi Música").empty()) << "the folder of the start took the recording";
}

// The station dialog by keyboard alone: Esc leaves it without a station,
// Enter in the address takes its default "Aceptar", and so does Alt+A.
TEST_F(Radio, TheStationDialogGoesByKeyboardAlone)
{
    const ProgramWindow main = StartToMainWindow();
    ASSERT_TRUE(ChooseTask(main, Task::Radio, kTaskRadio));
    struct Case {
        std::string url;
        std::vector<std::string> keys;
        bool added;
    } cases[] = {
        {m_server.Url("/dejada.mp3"), {"Escape"}, false},
        {m_server.Url("/aceptada.mp3"), {"Return"}, true},
        {m_server.Url("/marcada.mp3"), {"alt+a"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front());
        ASSERT_TRUE(OpenAddStationDialog(main)) << "no dialog to add a station";
        Screen::Keys({"End"});
        Screen::Type(c.url.substr(std::string("http://").size()));
        if (c.added && c.keys.front() == "Return") {
            ASSERT_TRUE(Screen::Shot("e2e-Radio-station-dialog-mnemonics.png"));
        }
        Screen::Keys(c.keys);
        ASSERT_TRUE(WaitUntil([] { return !IsOnScreen(IsAddStationDialog); }, 20000));
        if (c.added) {
            EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(StationFile()).find(c.url) != std::string::npos; }))
                << ReadWholeFile(StationFile());
        }
    }
    EXPECT_EQ(ReadWholeFile(StationFile()).find(cases[0].url), std::string::npos) << "the dialog left by Esc";
}

} // namespace e2e

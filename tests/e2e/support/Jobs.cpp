#include "e2e/support/Jobs.h"

#include "e2e/support/BrowseForFiles.h"
#include "e2e/support/FileChooser.h"

#include "app/rip/CddbTestServer.h"
#include "platform/win/Profile.h"
#include "platform/win/Registry.h"
#include "support/HttpTestServer.h"
#include "support/RadioServer.h"
#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {

namespace {

// How long the jobs' sources last: long enough that a job still runs
// when a test acts on it.
constexpr int kDiscSeconds = 600;
constexpr int kSourceSeconds = 600;
constexpr int kBurnToneSeconds = 300;

std::string SourceDir()
{
    const char* source = std::getenv("MELODARA_SOURCE_DIR");
    return source ? source : "..";
}

// An audio CD image (long.cue, long.bin) in the folder, made by the disc
// fixtures' script with the arguments; its cue sheet's path, empty when it
// could not be made.
std::string MakeCd(const std::string& folder, const std::vector<std::string>& args)
{
    std::vector<std::string> command{SourceDir() + "/tests/fixtures/make_disc_fixtures.sh", folder};
    command.insert(command.end(), args.begin(), args.end());
    const CommandResult made = RunCommand(command, 120000);
    EXPECT_EQ(made.exitCode, 0) << made.errors;
    return made.exitCode == 0 ? folder + "/long.cue" : std::string();
}

// One track per minute.
std::string MakeLongCd(const std::string& folder, int seconds)
{
    return MakeCd(folder, {"--long", std::to_string(seconds)});
}

// A stereo tone made by sox (its kind by the name's extension).
bool MakeTone(const std::string& path, int seconds, int hertz)
{
    return RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", std::to_string(seconds), "sine",
                       std::to_string(hertz), "vol", "0.5"},
                      120000)
               .exitCode == 0;
}

bool IsListPopup(const ProgramWindow& w)
{
    return w.type == "COMBO" || w.type == "POPUP_MENU" || w.type == "DROPDOWN_MENU";
}

bool IsBurnAddDialog(const ProgramWindow& w)
{
    return w.name.rfind("Selecciona ", 0) == 0;
}

constexpr const char* kUpdatePlaylistTitle = "Actualización de la lista de reproducción por Internet";

bool IsUpdatePlaylistDialog(const ProgramWindow& w)
{
    return w.name == kUpdatePlaylistTitle;
}

// The window that shows each genre's address while the download runs.
bool IsDownloadProgress(const ProgramWindow& w)
{
    return w.type == "DIALOG" && w.name != kUpdatePlaylistTitle && !ProgramTest::IsQuestionBox(w);
}

std::uintmax_t SizeOf(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// Whether a file below the folder holds bytes; a log the job keeps beside
// its results does not count.
bool SomethingWrittenBelow(const std::string& folder)
{
    for (const std::string& file : FilesBelow(folder))
        if (SizeOf(file) > 0 && std::filesystem::path(file).filename() != "log.txt")
            return true;
    return false;
}

// The machine-wide value of the program's "Settings", as an administrator
// sets it.
bool SetMachineSetting(const char* name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Varnholt Media\\Melodara Audio Studio\\Settings", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LSTATUS set = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}

} // namespace

std::string JobName(Job job)
{
    switch (job) {
    case Job::Rip: return "Rip";
    case Job::Conversion: return "Conversion";
    case Job::Recording: return "Recording";
    case Job::RadioRecording: return "RadioRecording";
    case Job::AudioBurn: return "AudioBurn";
    case Job::DataBurn: return "DataBurn";
    case Job::Copy: return "Copy";
    case Job::Erase: return "Erase";
    case Job::GenreDownload: return "GenreDownload";
    case Job::EditorSave: return "EditorSave";
    }
    return "Job";
}

JobTest::JobTest() = default;
JobTest::~JobTest() = default;

JobOutput JobTest::StartJob(Job job)
{
    switch (job) {
    case Job::Rip: return StartRip();
    case Job::Conversion: return StartConversion();
    case Job::Recording: return StartRecording();
    case Job::RadioRecording: return StartRadioRecording();
    case Job::AudioBurn: return StartBurn(true);
    case Job::DataBurn: return StartBurn(false);
    case Job::Copy: return StartCopy();
    case Job::Erase: return StartErase();
    case Job::GenreDownload: return StartGenreDownload();
    case Job::EditorSave: return StartEditorSave();
    }
    return {};
}

bool JobTest::OpenForm(Task task, unsigned storedAs, Point (*button)(const ProgramWindow&))
{
    m_main = StartToMainWindow();
    if (!m_main.id)
        return false;
    const bool open = OpenTaskForm(m_main, task, storedAs, button(m_main));
    EXPECT_TRUE(open) << "the form of task " << storedAs << " is not up";
    return open;
}

bool JobTest::OpenRadioForm()
{
    m_main = StartToMainWindow();
    if (!m_main.id)
        return false;
    const bool open = ChooseTask(m_main, Task::Radio, kTaskRadio);
    EXPECT_TRUE(open) << "the radio form is not up";
    return open;
}

// The disc job started by the form's button, running once its progress
// window is up.
JobOutput JobTest::RunDiscJob(const std::string& discs, std::vector<std::string> results)
{
    ClickDiscFormButton(m_main);
    JobOutput out{WaitUntil([] { return IsOnScreen(IsDiscProgress); }), {discs}, std::move(results)};
    EXPECT_TRUE(out.started) << "the disc job did not start; " << Errors();
    return out;
}

bool JobTest::OpenRipperOnLongCd(CddbAnswer answer)
{
    return OpenRipperOnCd(MakeLongCd(m_dir.file("cd"), kDiscSeconds), answer);
}

bool JobTest::OpenRipperOnCdOfTracks(const std::vector<int>& seconds)
{
    std::string lengths;
    for (int length : seconds)
        lengths += (lengths.empty() ? "" : " ") + std::to_string(length);
    return OpenRipperOnCd(MakeCd(m_dir.file("cd"), {"--tracks", lengths}), CddbAnswer::NoMatch);
}

bool JobTest::OpenRipperOnCd(const std::string& cue, CddbAnswer answer)
{
    if (cue.empty())
        return false;
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;reader:" + cue).c_str(), 1);
    m_cddb = std::make_unique<CddbTestServer>();
    if (answer == CddbAnswer::NoMatch)
        m_cddb->Queue(CddbTestServer::Whole("202 No match for disc ID\r\n"));
    else
        m_cddb->Queue({{{CddbTestServer::Header(), 0}}, true});
    WriteProfileString("Settings", "CDDBServer", ("127.0.0.1:" + std::to_string(m_cddb->Port())).c_str());
    m_main = StartToMainWindow();
    return m_main.id && OpenRipper(m_main);
}

// Ten tracks of a minute ripped to MP3 into the music folder; the CDDB
// server knows no such disc.
JobOutput JobTest::StartRip()
{
    if (!OpenRipperOnLongCd(CddbAnswer::NoMatch))
        return {};
    StartRipRun(m_main);
    const std::string music = m_dir.file("home") + "/Mi Música";
    JobOutput out{WaitUntil([&] { return SomethingWrittenBelow(music); }), {music}, {}};
    EXPECT_TRUE(out.started) << "the rip wrote nothing; " << Errors();
    return out;
}

// A ten-minute WAV converted to MP3 into a folder of the user's.
JobOutput JobTest::StartConversion()
{
    const std::string sources = m_dir.file("home/fuentes"), destination = m_dir.file("home/convertidos");
    std::filesystem::create_directories(sources);
    std::filesystem::create_directories(destination);
    if (!MakeTone(sources + "/larga.wav", kSourceSeconds, 440)) {
        ADD_FAILURE() << "no source";
        return {};
    }
    if (!OpenForm(Task::Convert, kTaskConvert, &ConvertStartButton))
        return {};
    if (!AddConvertFilesOfSubfolder(m_main, "fuentes")) {
        ADD_FAILURE() << "no browse-for-files dialog";
        return {};
    }
    TypeConvertDestination(m_main, destination);
    const Point start = ConvertStartButton(m_main);
    Screen::Click(start.x + 40, start.y);
    JobOutput out{WaitUntil([&] { return SomethingWrittenBelow(destination); }), {destination},
                  {destination + "/larga.mp3"}};
    EXPECT_TRUE(out.started) << "the conversion wrote nothing; " << Errors();
    return out;
}

// The sound server's monitor recorded into a folder of the user's.
std::string JobTest::RecordingsFolder() const
{
    return m_dir.file("home/grabaciones");
}

bool JobTest::OpenRecorder()
{
    const std::string folder = RecordingsFolder();
    std::filesystem::create_directories(folder);
    WriteProfileString("Settings", "CaptureDefaultDestinationDir", folder.c_str());
    return OpenForm(Task::Capture, kTaskCapture, &CaptureFormButton);
}

JobOutput JobTest::StartRecording()
{
    if (!std::getenv("PULSE_SERVER")) {
        ADD_FAILURE() << "no sound server of the test environment";
        return {};
    }
    const std::string folder = RecordingsFolder();
    if (!OpenRecorder())
        return {};
    const Point button = RecordButton(m_main);
    Screen::Click(button.x, button.y);
    JobOutput out{WaitUntil([&] { return SomethingWrittenBelow(folder); }), {folder}, {folder + "/Nuevo fichero.mp3"}};
    EXPECT_TRUE(out.started) << "the recording did not start; " << Errors();
    return out;
}

// A station of an icecast2 of the test's own played and recorded, one
// file per title, into the music folder.
JobOutput JobTest::StartRadioRecording()
{
    if (!RadioServer::Available()) {
        ADD_FAILURE() << "icecast2, ffmpeg or curl is missing";
        return {};
    }
    m_radio = std::make_unique<RadioServer>();
    if (!m_radio->Started()) {
        ADD_FAILURE() << "icecast2 did not start";
        return {};
    }
    m_radio->StartTone("/live.mp3", 240, 500);
    if (!WaitUntil([&] { return m_radio->MountLive("/live.mp3"); }) ||
        !m_radio->SetTitle("/live.mp3", "Primer Artista - Canción Uno")) {
        ADD_FAILURE() << "the stream is not live";
        return {};
    }
    if (!OpenRadioForm())
        return {};
    AddStation(m_main, m_radio->Url("/live.mp3"));
    PressRadioTool(m_main, RadioTool::Play);
    const std::string music = m_dir.file("home") + "/Mi Música";
    // The player connects before it records: pressed until the file grows.
    JobOutput out{WaitUntil([&] {
                      PressRadioTool(m_main, RadioTool::Record);
                      return WaitUntil([&] { return SomethingWrittenBelow(music); }, 3000);
                  }),
                  {music},
                  {}};
    EXPECT_TRUE(out.started) << "nothing recorded; " << Errors();
    return out;
}

// Two tones of five minutes as an audio CD, or the same files as a data
// disc, burnt onto a writer whose disc is a file.
JobOutput JobTest::StartBurn(bool audio)
{
    const std::string home = m_dir.file("home"), discs = m_dir.file("discos");
    std::filesystem::create_directories(discs);
    if (!MakeTone(home + "/a-primera.wav", kBurnToneSeconds, 440) ||
        !MakeTone(home + "/b-segunda.wav", kBurnToneSeconds, 660)) {
        ADD_FAILURE() << "no tones";
        return {};
    }
    const std::string disc = discs + (audio ? "/disco.img" : "/disco.iso");
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + disc).c_str(), 1);
    if (!OpenForm(Task::Burn, kTaskBurn, &DiscFormButton))
        return {};
    if (audio)
        ChooseAudioBurn(m_main);
    AddEverythingOfTheHomeFolder(m_main);
    return RunDiscJob(discs, {audio ? discs + "/disco.cue" : disc});
}

// The slow entries lie a level down: the add dialog shows the size of the
// folder it lists, which is the folder's own entries only.
bool JobTest::StartBurnWaitingForASlowFolder(const char* slowReads)
{
    const std::string folder = m_dir.file("home/lenta/dentro");
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 2000; ++i)
        std::ofstream(folder + "/" + std::to_string(i) + ".txt") << i;
    ::setenv("LD_PRELOAD", slowReads, 1);
    ::setenv("SLOW_READS_BELOW", (folder + "/").c_str(), 1);
    ::setenv("SLOW_STATS_MILLISECONDS", "100", 1);
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + m_dir.file("disco.iso")).c_str(), 1);
    if (!OpenForm(Task::Burn, kTaskBurn, &DiscFormButton))
        return false;
    AddEverythingOfTheHomeFolder(m_main);
    ClickDiscFormButton(m_main);
    const bool waits = WaitForWindow(IsMeasureProgress, 20000).has_value();
    EXPECT_TRUE(waits) << "Start did not wait in its window; " << Errors();
    return waits;
}

// A CD of ten minutes copied onto a writer whose disc is a file.
JobOutput JobTest::StartCopy()
{
    const std::string cue = MakeLongCd(m_dir.file("cd"), kDiscSeconds), discs = m_dir.file("discos");
    if (cue.empty())
        return {};
    std::filesystem::create_directories(discs);
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;reader:" + cue + ";writer:" + discs + "/copia.img").c_str(), 1);
    if (!OpenForm(Task::CopyCd, kTaskCopy, &DiscFormButton))
        return {};
    return RunDiscJob(discs, {discs + "/copia.cue"});
}

// A written disc (an image xorriso made) erased on a writer whose disc is
// that file.
JobOutput JobTest::StartErase()
{
    const std::string tree = m_dir.file("tree"), discs = m_dir.file("discos");
    std::filesystem::create_directories(tree);
    std::filesystem::create_directories(discs);
    std::ofstream(tree + "/uno.txt") << "uno\n";
    const std::string disc = discs + "/disco.iso";
    if (RunCommand({"xorriso", "-as", "mkisofs", "-o", disc, tree}).exitCode != 0) {
        ADD_FAILURE() << "no written disc";
        return {};
    }
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + disc).c_str(), 1);
    if (!OpenForm(Task::Erase, kTaskErase, &DiscFormButton))
        return {};
    return RunDiscJob(discs, {});
}

// Every genre's playlist fetched from a server of the test's own that
// stalls after the first byte, so the download runs until it is ended. The
// program downloads into a temporary folder of its own.
JobOutput JobTest::StartGenreDownload()
{
    const std::string scratch = m_dir.file("tmp");
    std::filesystem::create_directories(scratch);
    m_scratch = std::make_unique<ScopedEnvironment>("TMPDIR", scratch);
    m_http = std::make_unique<HttpServer>();
    if (!m_http->Port() || !SetMachineSetting("PlaylistURL", m_http->Url("/slow/"))) {
        ADD_FAILURE() << "no playlist server";
        return {};
    }
    if (!OpenRadioForm())
        return {};
    std::optional<ProgramWindow> dialog;
    WaitUntil([&] {
        PressRadioTool(m_main, RadioTool::UpdatePlaylist);
        dialog = WaitForWindow(IsUpdatePlaylistDialog, 3000);
        return dialog.has_value();
    });
    if (!dialog) {
        ADD_FAILURE() << "no dialog of the genres";
        return {};
    }
    Screen::Activate(dialog->id);
    Screen::Keys({"alt+d"});
    const std::string stations = m_dir.file("data") + "/melodara";
    JobOutput out{WaitForWindow(IsDownloadProgress).has_value(), {stations, m_dir.file("home")}, {}, scratch};
    EXPECT_TRUE(out.started) << "the download did not start; " << Errors();
    return out;
}

void ChooseRipFormat(const ProgramWindow& main, RipFormat from, RipFormat to)
{
    // The format list keeps its distance to the form's bottom (template
    // 80,134, 76 wide, a closed list 13 high; the form is 260 units high,
    // right of the 205 pixels of the task pane, 8 by 17 pixels per 4 by 8
    // units).
    const Point list{main.x + 205 + (80 + 76 / 2) * 2, main.y + main.height - (260 - 134 - 13 / 2) * 17 / 8};
    ClickUntil(list, [] { return ProgramTest::IsOnScreen(IsListPopup); });
    std::vector<std::string> keys(std::size_t(std::abs(to - from)), to > from ? "Down" : "Up");
    keys.push_back("Return");
    // The list's menu takes keys once it is on show.
    if (!ProgramTest::WaitForWindow(IsListPopup, 10000)) {
        ADD_FAILURE() << "the format list did not open";
        return;
    }
    Screen::Keys(keys);
    EXPECT_TRUE(WaitUntil([&] { return GetProfileInt("Settings", "DvdComboSel", 99) == UINT(to); }))
        << "the chosen format is " << GetProfileInt("Settings", "DvdComboSel", 99);
}

Point RipStartButton(const ProgramWindow& main)
{
    // The button keeps its distance to the form's right and bottom edges
    // (template 229,245, 54 by 14, in a form of 290 by 260 units).
    return {main.x + main.width - (290 - 229 - 54 / 2) * 2, main.y + main.height - (260 - 245 - 14 / 2) * 17 / 8};
}

void StartRipRun(const ProgramWindow& main)
{
    Screen::Activate(main.id);
    Screen::Keys({"alt+c"});
}

bool OpenRipper(const ProgramWindow& main)
{
    const bool open = ChooseTask(main, Task::Ripper, kTaskRipper);
    EXPECT_TRUE(open) << "the ripping form is not up";
    // The form keeps the source it loaded.
    const bool loaded = open && WaitUntil([] { return !GetProfileString("Settings", "Dvd2SrcPath", "").empty(); });
    EXPECT_TRUE(!open || loaded) << "the disc did not load";
    return loaded;
}

namespace {

// The list's menu opened by a right click at the point and its first item
// taken by keys, the click and the keys given again while the dialog the
// item opens does not come (a click or key that reaches a busy program
// before it takes input is lost; the menu closes with the dialog's start).
std::optional<ProgramWindow> OpenDialogOfListMenu(Point list, bool (*dialogFits)(const ProgramWindow&))
{
    std::optional<ProgramWindow> dialog;
    WaitUntil([&] {
        if (ClickUntil(list, [] { return ProgramTest::IsOnScreen(ProgramTest::IsMenu); }, 3))
            Screen::Keys({"Down", "Return"});
        dialog = ProgramTest::WaitForWindow(dialogFits, 10000);
        return dialog.has_value();
    });
    return dialog;
}

} // namespace

std::optional<ProgramWindow> OpenConvertBrowseDialog(const ProgramWindow& main)
{
    return OpenDialogOfListMenu({main.x + 500, main.y + 150}, IsBrowseForFilesDialog);
}

bool AddConvertFilesOfSubfolder(const ProgramWindow& main, const std::string& subfolder)
{
    std::optional<ProgramWindow> dialog = OpenConvertBrowseDialog(main);
    if (!dialog)
        return false;
    CollectFilesOfSubfolder(*dialog, subfolder);
    EXPECT_TRUE(WaitUntil([] { return !ProgramTest::IsOnScreen(IsBrowseForFilesDialog); }, 20000));
    return true;
}

void ClickFromBottom(const ProgramWindow& main, int x, int fromBottom)
{
    Screen::Click(x, main.y + main.height - fromBottom);
}

void TypeConvertDestination(const ProgramWindow& main, const std::string& folder)
{
    ClickFromBottom(main, main.x + 460, 252);
    Screen::Keys({"ctrl+a"});
    Screen::Type(folder);
}

Point ConvertStartButton(const ProgramWindow& main)
{
    return {main.x + main.width - 111, main.y + main.height - 26};
}

Point CaptureFormButton(const ProgramWindow& main)
{
    return {main.x + main.width - 115, main.y + main.height - 25};
}

Point RecordButton(const ProgramWindow& main)
{
    return {main.x + main.width - 40, main.y + main.height - 22};
}

void PressRadioTool(const ProgramWindow& main, RadioTool tool)
{
    // The tool bar lies at a fixed place from the main window's left and
    // bottom edges; its buttons are 23 pixels wide, its separators 8.
    struct Place {
        int buttons, separators; // before the button
    };
    const Place places[] = {{0, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {12, 3}};
    const Place place = places[static_cast<int>(tool)];
    Screen::Click(main.x + 221 + 23 * place.buttons + 8 * place.separators + 11, main.y + main.height - 158);
}

bool IsAddStationDialog(const ProgramWindow& w)
{
    return w.name == "Añadir emisora";
}

std::optional<ProgramWindow> OpenAddStationDialog(const ProgramWindow& main)
{
    // The form takes clicks once it has shown: pressed until the dialog comes.
    std::optional<ProgramWindow> dialog;
    WaitUntil([&] {
        PressRadioTool(main, RadioTool::AddUrl);
        dialog = ProgramTest::WaitForWindow(IsAddStationDialog, 3000);
        return dialog.has_value();
    });
    if (dialog)
        Screen::Activate(dialog->id);
    return dialog;
}

void AddStation(const ProgramWindow& main, const std::string& url)
{
    ASSERT_TRUE(OpenAddStationDialog(main)) << "no dialog to add a station";
    RunCommand({"xdotool", "type", "--delay", "20", url});
    // "Aceptar" follows the address.
    Screen::Keys({"Tab", "Return"});
    ASSERT_TRUE(WaitUntil([] { return !ProgramTest::IsOnScreen(IsAddStationDialog); }, 20000));
}

Point DiscFormButton(const ProgramWindow& main)
{
    return {main.x + main.width - 106, main.y + main.height - 25}; // beside its text
}

void ClickDiscFormButton(const ProgramWindow& main)
{
    const Point button = DiscFormButton(main);
    ASSERT_TRUE(WaitForWarmButton(button)) << "the button is not there or not enabled";
    // Clicked until the job has taken it: the button greys while its job
    // runs, or the job's window lies over it.
    EXPECT_TRUE(ClickUntil({main.x + main.width - 66, main.y + main.height - 25},
                           [button] { return !IsWarmColour(Screen::Pixel(button.x, button.y)); }))
        << "the button did not start its job";
}

void ChooseAudioBurn(const ProgramWindow& main)
{
    Screen::Click(main.x + 300, main.y + 101); // "Crear Audio CD", at the form's top left
}

bool IsMeasureProgress(const ProgramWindow& w)
{
    return w.name == "Progreso";
}

std::string SaveLogUntilItHolds(const ProgramWindow& progress, const std::string& folder,
                                const std::vector<std::string>& texts)
{
    std::string log;
    int saves = 0;
    WaitUntil([&] {
        const std::string saved = folder + "/registro-" + std::to_string(++saves) + ".log";
        Screen::Activate(progress.id);
        // The window takes no input until a cancelled run has ended.
        Screen::Keys({"alt+g"});
        if (!WaitUntil([] { return ProgramTest::IsOnScreen(IsFileChooser); }, 5000))
            return false;
        ChooseInFileChooser(saved);
        WaitUntil([&] { return std::filesystem::exists(saved); }, 10000);
        log = ReadWholeFile(saved);
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return log.find(text) != std::string::npos; });
    });
    return log;
}

bool IsDiscProgress(const ProgramWindow& w)
{
    for (const char* name : {"Crear datos CD/DVD", "Crear Audio CD", "Copiar Audio CD", "Borrado rápido"})
        if (w.name == name)
            return true;
    return false;
}

void AddEverythingOfTheHomeFolder(const ProgramWindow& main)
{
    // Inside the list.
    std::optional<ProgramWindow> dialog =
        OpenDialogOfListMenu({main.x + main.width - 250, main.y + 260}, IsBurnAddDialog);
    ASSERT_TRUE(dialog) << "no dialog to add files";
    Screen::Activate(dialog->id);
    Screen::Keys({"Tab", "ctrl+a"});
    Screen::Shot("e2e-Disc-add-dialog.png");
    Screen::Keys({"Tab", "Tab", "space"}); // past the lower list to "Aceptar"
    EXPECT_TRUE(WaitUntil([] { return !ProgramTest::IsOnScreen(IsBurnAddDialog); }, 20000));
}

std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path().string());
    return files;
}

// Ten minutes of a tone opened in the editor and saved under another name:
// the save writes for a while.
JobOutput JobTest::StartEditorSave()
{
    const std::string home = m_dir.file("home"), source = home + "/larga.mp3", saved = home + "/guardada.mp3";
    std::filesystem::create_directories(home);
    if (RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=600", "-c:a",
                    "libmp3lame", "-b:a", "128k", source})
            .exitCode != 0) {
        ADD_FAILURE() << "ffmpeg made no source";
        return {};
    }
    if (!OpenForm(Task::Edit, kTaskEdit, +[](const ProgramWindow& main) {
            return Point{main.x + kEditorOpenX, main.y + kEditorToolBarY};
        }))
        return {};
    const Point open{m_main.x + kEditorOpenX, m_main.y + kEditorToolBarY};
    const Point save{m_main.x + kEditorSaveX, m_main.y + kEditorToolBarY};
    if (!ClickUntil(open, [] { return IsOnScreen(IsFileChooser); })) {
        ADD_FAILURE() << "no file dialog to open";
        return {};
    }
    ChooseInFileChooser(source);
    // Saving is offered once the file is in.
    if (!ClickUntil(save, [] { return IsOnScreen(IsFileChooser); })) {
        ADD_FAILURE() << "no file dialog to save";
        return {};
    }
    ChooseInFileChooser(saved);
    JobOutput out{WaitUntil([&] {
                      for (const std::string& file : FilesBelow(home))
                          if (file != source && SizeOf(file) > 0)
                              return true;
                      return false;
                  }),
                  {home},
                  {saved}};
    EXPECT_TRUE(out.started) << "the save wrote nothing; " << Errors();
    return out;
}

} // namespace e2e

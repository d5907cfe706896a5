// The program's long jobs started as a user starts them: the sources, the
// drive and the servers a job needs made first, then the program started
// to its main window, the job's form opened from the task pane and the job
// started by its button. A test derives from JobTest and calls StartJob;
// it returns once the job is writing. The form steps the jobs share with
// the tests of each task are here too.
#pragma once

#include "e2e/support/ProgramTest.h"
#include "e2e/support/TaskPane.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CddbTestServer;
class RadioServer;
class HttpServer;
class ScopedEnvironment;

namespace e2e {

enum class Job { Rip, Conversion, Recording, RadioRecording, AudioBurn, DataBurn, Copy, Erase, GenreDownload, EditorSave };

// A name for test names: letters only.
std::string JobName(Job job);

// What a job writes. A file of `results` appears only once the job has
// written it whole; while it writes, the job's other files lie in
// `folders` too.
struct JobOutput {
    bool started = false;              // the job runs and has begun to write
    std::vector<std::string> folders;  // the user's folders the job writes into
    std::vector<std::string> results;  // what the finished job leaves, by its final names
    std::string scratch;               // the program's own temporary folder, when the job keeps files there
};

class JobTest : public ProgramTest {
protected:
    JobTest();
    ~JobTest() override;

    // Makes what the job needs, starts the program to its main window,
    // opens the job's form and starts the job; returns once it writes
    // (started false, with a failure added, when it did not start or its
    // environment lacks a peer it needs: a sound server, icecast2).
    JobOutput StartJob(Job job);
    // The program's main window, once StartJob has found it.
    ProgramWindow m_main;

    // The CDDB server knows no such disc, or sends its header and then
    // nothing until the program gives up.
    enum class CddbAnswer { NoMatch, Silence };
    // Makes a CD of ten tracks of a minute, starts the program to its main
    // window and opens the ripping task's form on the CD, whose look-up the
    // CDDB server answers so; true once the form holds the disc.
    bool OpenRipperOnLongCd(CddbAnswer answer);
    // The folder the recorder writes into, and the recording form opened
    // on it (true once its button is enabled).
    std::string RecordingsFolder() const;
    bool OpenRecorder();
    // Starts the program to its burn form with a data disc's folder whose
    // walk takes minutes (each status of an entry a tenth of a second, as
    // on a network mount that hangs: the slow-reads library at slowReads
    // preloaded) and presses Start; true once Start waits for the folder
    // in its progress window.
    bool StartBurnWaitingForASlowFolder(const char* slowReads);
    // As that, on a CD of tracks of these lengths (seconds) the server
    // knows not.
    bool OpenRipperOnCdOfTracks(const std::vector<int>& seconds);

private:
    // Starts the program to its main window and opens the task's form; true
    // once the form's button (where `button` says) is enabled.
    bool OpenForm(Task task, unsigned storedAs, Point (*button)(const ProgramWindow&));
    bool OpenRadioForm();
    bool OpenRipperOnCd(const std::string& cue, CddbAnswer answer);
    JobOutput RunDiscJob(const std::string& discs, std::vector<std::string> results);
    JobOutput StartRip();
    JobOutput StartConversion();
    JobOutput StartRecording();
    JobOutput StartRadioRecording();
    JobOutput StartBurn(bool audio);
    JobOutput StartCopy();
    JobOutput StartErase();
    JobOutput StartGenreDownload();
    JobOutput StartEditorSave();

    std::unique_ptr<CddbTestServer> m_cddb;
    std::unique_ptr<RadioServer> m_radio;
    std::unique_ptr<HttpServer> m_http;
    std::unique_ptr<ScopedEnvironment> m_scratch;
};

// The task ids the program stores as "LastProjectType".
constexpr unsigned kTaskRadio = 0, kTaskCapture = 1, kTaskEdit = 2, kTaskCopy = 3, kTaskConvert = 4, kTaskBurn = 6,
                   kTaskErase = 10, kTaskRipper = 12;

// The editor's upper tool bar at the main window's first size, from the
// top left of the window's area: its line and its "Abrir" and "Guardar".
constexpr int kEditorToolBarY = 196, kEditorOpenX = 253, kEditorSaveX = 276;

// The rip form: its format list opened by a click and the format chosen
// with the arrow keys (the formats in the list's order, as the program
// stores the choice); the run started by the start button's letter.
enum RipFormat { kRipMp3 = 0, kRipOgg = 2, kRipWav = 6 };
void ChooseRipFormat(const ProgramWindow& main, RipFormat from, RipFormat to);
void StartRipRun(const ProgramWindow& main);
// The start button ("&Convertir", "&Parar" while a run goes).
Point RipStartButton(const ProgramWindow& main);
// The ripping task picked in the pane; true once its form holds the disc.
bool OpenRipper(const ProgramWindow& main);

// The converter: "Añadir ficheros" from the list's context menu (the
// dialog on show, none when it did not come), the destination typed into
// its field, the start button (at the bottom right).
std::optional<ProgramWindow> OpenConvertBrowseDialog(const ProgramWindow& main);
// Every file of the subfolder (of the folder the dialog opens at) added
// to the list through that dialog; false when the dialog did not come.
bool AddConvertFilesOfSubfolder(const ProgramWindow& main, const std::string& subfolder);
void TypeConvertDestination(const ProgramWindow& main, const std::string& folder);
Point ConvertStartButton(const ProgramWindow& main);
// A click at a distance from the window's bottom (the converter's lower
// part keeps it).
void ClickFromBottom(const ProgramWindow& main, int x, int fromBottom);

// The recording form's button, "Comenzar" and then "Parar"; beside its
// text, where it shows its enabled face.
Point RecordButton(const ProgramWindow& main);
Point CaptureFormButton(const ProgramWindow& main);

// The radio form's tool bar, and the station added by its address.
enum class RadioTool { Play, Record, StopRecording, Import, AddUrl, UpdatePlaylist };
void PressRadioTool(const ProgramWindow& main, RadioTool tool);
bool IsAddStationDialog(const ProgramWindow& w);
std::optional<ProgramWindow> OpenAddStationDialog(const ProgramWindow& main);
void AddStation(const ProgramWindow& main, const std::string& url);

// The disc forms' button at the bottom right ("Inicio", "Borrar"), where
// it is and clicked once it is enabled; the burn form's audio mode; what
// the home folder holds added to the burn list through its dialog.
Point DiscFormButton(const ProgramWindow& main);
void ClickDiscFormButton(const ProgramWindow& main);
void ChooseAudioBurn(const ProgramWindow& main);
void AddEverythingOfTheHomeFolder(const ProgramWindow& main);
// The progress window of the burn form's Start while it waits for the
// entries still being measured.
bool IsMeasureProgress(const ProgramWindow& w);
// The window of a running disc job: a burn's or an erase's task progress
// dialog, the copy's window.
bool IsDiscProgress(const ProgramWindow& w);

// The log of a disc job's progress window as its "Guardar registro…" saves
// it (into the folder, a file for each save), saved again until it holds
// one of the texts; the last log saved.
std::string SaveLogUntilItHolds(const ProgramWindow& progress, const std::string& folder,
                                const std::vector<std::string>& texts);

// The files below the folder, by their full paths.
std::vector<std::string> FilesBelow(const std::string& folder);

} // namespace e2e

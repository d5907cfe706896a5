// The recording form inside the real main window under Xvfb: its source
// list from a capture backend of the test's own, quick and scheduled
// recordings on a clock the test sets, monitoring while the form is shown,
// an existing file and a failing write; then real recordings of a tone
// played into the test sound server's null sink, read back by ffprobe.
#include "app/Aurivo.h"
#include "app/MainFrame.h"
#include "app/SettingsForms.h"
#include "app/ShellHooks.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/TasksPaneView.h"
#include "app/WndVisuImpl.h"
#include "app/audio/AudioForms.h"
#include "app/audio/CaptureForm.h"
#include "app/audio/CaptureSources.h"
#include "app/audio/ScheduleDlg.h"
#include "platform/audiocontrols/AudioRecord2Ptr.h"
#include "platform/audiocontrols/CaptureBackend.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/SpinButton.h"
#include "platform/com/Apartment.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ModalDialogs.h"
#include "platform/win/Profile.h"
#include "support/CommandOutput.h"
#include "support/ProbeText.h"
#include "support/PrivateSoundServer.h"
#include "support/RegistryEnv.h"
#include "support/TempDir.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <cmath>
#include <filesystem>
#include <thread>

namespace {

using F = CCaptureForm;
using audiocontrols::CaptureDevice;
using audiocontrols::CaptureInput;

// Drives the recording form as a user would, by clicks, window messages and ticks of a clock that
// stands still between settings, and checks the form, the boxes it raises and the files it leaves.
// A test first puts the devices and any saved schedule in place, then calls start(), which
// registers the test's form and opens the main window on it. The program itself creates the
// backend and the form, so the tests reach both through static members. Those statics outlive a
// test, which is why the fixture or the test resets them.
struct QuietApp : CAurivoApp {
    // Answers No at once to what the application object asks, so that no box waits for a user in
    // an unattended run.
    int AskUser(UINT, UINT) override { return IDNO; }
};

// Devices as the test lists them; an open capture delivers a 1 kHz tone
// from a thread of its own.
class FakeBackend : public audiocontrols::CaptureBackend {
public:
    // Static because the maker creates the backend inside the program and the test never holds the
    // object. Fill it before the list of sources is read.
    static std::vector<CaptureDevice> devices;
    // Destroying a std::thread that is still joinable ends the process, and the thread uses this
    // object, so it has to be joined first.
    ~FakeBackend() override { Close(); }
    std::vector<CaptureDevice> Devices() override { return devices; }
    bool SelectInput(const CaptureDevice&, const CaptureInput&) override { return true; }
    // Returns at once; the samples then arrive on the worker thread in blocks of 10 ms. At 44,100
    // Hz in stereo a block is 441 frames, or 882 samples. The failure sink is left unused, so this
    // device never reports an error.
    bool Open(const CaptureDevice&, int rate, int channels, SampleSink samples, FailureSink) override
    {
        // A second Open would otherwise assign to a joinable std::thread, which ends the process.
        Close();
        // Set before the thread starts: a loop that found it still false would end without
        // delivering a block.
        m_running = true;
        // The sink is captured by value because the thread goes on after Open has returned.
        // Capturing this is sound as long as Close joins the thread before the object goes.
        m_thread = std::thread([this, rate, channels, samples] {
            std::vector<int16_t> block(static_cast<std::size_t>(rate / 100 * channels));
            long frame = 0;
            while (m_running) {
                // The samples are interleaved, and the whole-number division i / channels gives
                // the channels of a frame the same value: in stereo, samples 4 and 5 both belong
                // to frame 2. The running frame count carries the phase over from block to block,
                // so the tone has no clicks.
                for (std::size_t i = 0; i < block.size(); ++i)
                    block[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1000 * (frame + long(i) / channels) / rate));
                frame += rate / 100;
                samples(block.data(), block.size());
                // The pause comes on top of the time spent computing and delivering, so the tone
                // arrives slightly slower than real time.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        return true;
    }
    // Clears the flag, then waits for the block under way to finish; after the return the sink is
    // no longer called. Closing twice, or without an Open, does nothing. It must not be called
    // from within the sink, since a thread cannot join itself.
    void Close() override
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Atomic because the caller's thread writes it while the worker reads it.
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
std::vector<CaptureDevice> FakeBackend::devices;

// Uses one name for both text fields of the device. In the inputs, as the source list test shows,
// the third value says whether the input can be selected and the fourth whether it is selected
// now.
CaptureDevice Device(const char* name, std::vector<CaptureInput> inputs, bool enabled = true)
{
    return CaptureDevice{name, name, enabled, std::move(inputs)};
}

// The date is the same in every call, so two times made here differ by their time of day alone.
SYSTEMTIME At(int hour, int minute, int second, int ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 5, t.wDay = 4;
    t.wHour = WORD(hour), t.wMinute = WORD(minute), t.wSecond = WORD(second), t.wMilliseconds = WORD(ms);
    return t;
}

// The form on the test's clock, its boxes answered by the test.
struct ClockedForm : CCaptureForm {
    // Static so that a test can set the time before the program has created the form.
    static SYSTEMTIME clock;
    static int answer;
    // The ids of the questions in the order they came. Tests compare the whole list, so an extra
    // or repeated question fails them too.
    static std::vector<UINT> asked;
    SYSTEMTIME Now() const override { return clock; }
    int Ask(UINT id, UINT) override
    {
        asked.push_back(id);
        return answer;
    }
    int Tell(const std::string& text, UINT) override
    {
        told.push_back(text);
        return IDOK;
    }
    static inline std::vector<std::string> told;
};
SYSTEMTIME ClockedForm::clock = At(9, 0, 0);
int ClockedForm::answer = IDYES;
std::vector<UINT> ClockedForm::asked;

// The strongest whole ten hertz from 100 to 5,000 of a mono window (a plain DFT).
int DominantFrequency(const int16_t* samples, int count, int rate)
{
    int best = 0;
    double bestPower = 0;
    // Tries 491 frequencies. With 4,410 samples at 44,100 Hz the window lasts 0.1 s, so each
    // multiple of 10 Hz fits in whole cycles (880 Hz in 88) and a pure tone on the grid does not
    // spread into its neighbours.
    for (int hz = 100; hz <= 5000; hz += 10) {
        double re = 0, im = 0;
        for (int i = 0; i < count; ++i) {
            const double phase = 2 * M_PI * hz * i / rate;
            re += samples[i] * std::cos(phase);
            im += samples[i] * std::sin(phase);
        }
        // Squared magnitudes order the same way as magnitudes, so no root is needed. A silent
        // window never exceeds zero and gives 0; of two equal peaks the lower frequency stays.
        if (re * re + im * im > bestPower)
            bestPower = re * re + im * im, best = hz;
    }
    return best;
}

// SetUp prepares only the settings; opening the window is left to start(), so that a test can save
// a schedule and list its devices in between.
class CaptureFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // as the application base does before InitInstance
        // Makes the test's temporary folder the default destination, where the tests look for
        // "Nuevo fichero".
        WriteProfileString("Settings", "CaptureDefaultDestinationDir", dir.path().c_str());
        WriteProfileInt("Settings", "FirstTimeRun", 0);
        // The setting holds the task's number plus one. It opens the program on the recording
        // task, which start() relies on when it takes the second pane for the form.
        WriteProfileInt("", "StartWithProjectType", TASK_CAPTURE + 1);
        // An hour before the schedules the tests save, so that none is due while the window opens.
        ClockedForm::clock = At(9, 0, 0);
        ClockedForm::answer = IDYES;
        ClockedForm::asked.clear();
    }
    void TearDown() override
    {
        // A test's hook refers to local variables of the test body, which are gone by now.
        ui::SetFileDialogHook({});
        // A test that was skipped or failed before start() has no main window.
        if (app.m_pMainFrame && app.m_pMainFrame->IsWindow())
            app.m_pMainFrame->DestroyWindow();
        ClearTaskForms();
        CoUninitialize();
        audiocontrols::SetCaptureBackendMaker(nullptr);
        GetShellHooks() = ShellHooks{};
    }
    // With fake false no maker is set, and the program records through its own backend; the sound
    // server test needs that.
    void start(bool fake = true)
    {
        if (fake)
            audiocontrols::SetCaptureBackendMaker([] { return std::make_unique<FakeBackend>(); });
        ClearTaskForms();
        RegisterSettingsForms();
        InstallVisualisationWindow();
        RegisterAudioForms();
        // Comes after RegisterAudioForms, so that the clocked form is the last one registered for
        // the recording task.
        RegisterTaskForm(TASK_CAPTURE, [] { return std::make_unique<ClockedForm>(); });
        ASSERT_TRUE(app.InitInstance());
        // The cast gives null when the pane shows some other form, and the check below then
        // reports it.
        form = dynamic_cast<F*>(app.m_pMainFrame->GetSplitter()->GetSecondPane());
        ASSERT_NE(form, nullptr);
    }
    HWND item(UINT id) const { return form->GetDlgItem(static_cast<int>(id))->m_hWnd; }
    std::string entry(int i) const
    {
        // CB_GETLBTEXT is given no buffer size, so an entry and its closing zero have to fit in
        // these 512 bytes.
        char text[512] = {};
        ::SendMessage(item(F::IDC_SOURCE), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        return text;
    }
    int entries() const { return static_cast<int>(::SendMessage(item(F::IDC_SOURCE), CB_GETCOUNT, 0, 0)); }
    void setOutput(const std::string& path)
    {
        form->SetDlgItemText(F::IDC_OUTPUT, path.c_str());
    }
    // Sets the clock first, since the tick is to see the new time, and calls Tick directly instead
    // of waiting for a timer.
    void tickAt(const SYSTEMTIME& t)
    {
        ClockedForm::clock = t;
        form->Tick();
    }

    // Members are destroyed in reverse order, so the registry environment and the temporary folder
    // outlive the application.
    RegistryEnv env;
    TempDir dir;
    QuietApp app;
    F* form = nullptr;
};

TEST_F(CaptureFormTest, TheSourceListKeepsSelectableInputsOfEnabledDevices)
{
    // The data hold the device's index times 65,536 plus the input's index, both counted before
    // anything is left out. In the third case "Off" is device 0 and the unselectable "Line" is
    // input 0, so "Card - Mic" is 65536 + 1 = 65537. The second case leaves out "MICROSOFT
    // SOUNDMAPPER" although it is enabled, while the first keeps the spelling "Microsoft Sound
    // Mapper".
    const struct {
        std::vector<CaptureDevice> devices;
        std::vector<std::string> texts;
        std::vector<DWORD> data;
        // A position among the kept entries, not an input's index: in the third case "Mic" and
        // "CD" are both selected, and the later one stands at 1. With none selected it is 0.
        int selected;
    } cases[] = {
        {{Device("Microsoft Sound Mapper", {{"Mic", "", true, false}})}, {"Microsoft Sound Mapper - Mic"}, {0}, 0},
        {{Device("MICROSOFT SOUNDMAPPER", {{"Mic"}}), Device("Card", {{"Line"}, {"Mic", "", true, true}})},
         {"Card - Line", "Card - Mic"},
         {65536, 65537},
         1},
        {{Device("Off", {{"Line"}}, false), Device("Card", {{"Line", "", false}, {"Mic", "", true, true}, {"CD", "", true, true}})},
         {"Card - Mic", "Card - CD"},
         {65537, 65538},
         1},
    };
    // This part asks a recorder directly, without a window, so it does by itself the set-up that
    // start() does for the form.
    audiocontrols::SetCaptureBackendMaker([] { return std::make_unique<FakeBackend>(); });
    audiocontrols::RegisterAudioRecord();
    for (const auto& c : cases) {
        FakeBackend::devices = c.devices;
        CAudioRecord2Ptr recorder;
        recorder.CreateInstance();
        const CaptureSourceList list = EnumerateCaptureSources(recorder);
        // Fatal, because the loop indexes the expected texts and data by the entries found.
        ASSERT_EQ(list.entries.size(), c.texts.size());
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            EXPECT_EQ(list.entries[i].text, c.texts[i]);
            EXPECT_EQ(list.entries[i].data, c.data[i]);
        }
        EXPECT_EQ(list.selected, c.selected) << "the last selected input";
    }
    FakeBackend::devices = {};
    start();
    EXPECT_EQ(entries(), 0);
    for (UINT id : {F::IDC_SOURCE, F::IDC_FORMAT, F::IDC_OUTPUT, F::IDC_START, F::IDC_SCHEDULE})
        EXPECT_FALSE(::IsWindowEnabled(item(id))) << id;
    // The source line says why in place of the empty lists.
    EXPECT_TRUE(::IsWindowVisible(item(F::IDC_NO_SOURCES)));
    EXPECT_FALSE(::IsWindowVisible(item(F::IDC_SOURCE)));
    EXPECT_FALSE(::IsWindowVisible(item(F::IDC_VISU_TYPE)));
    // rfind with position 0 tests how the text begins; what follows it may vary.
    EXPECT_EQ(form->GetDlgItemText(F::IDC_NO_SOURCES).rfind("No hay ninguna entrada de sonido para grabar", 0), 0u);
    RECT client;
    app.m_pMainFrame->GetClientRect(&client);
    ScreenShotOfClient(app.m_pMainFrame->m_hWnd, client.right, client.bottom, artifactPath("recording-form-no-input.png"),
                       [](const wxImage& image) { return image.IsOk(); });
    // Two different numbers, so that swapped halves would show.
    EXPECT_EQ(CaptureSourceDevice(PackCaptureSource(3, 7)), 3);
    EXPECT_EQ(CaptureSourceInput(PackCaptureSource(3, 7)), 7);
}

TEST_F(CaptureFormTest, AQuickRecordingStopsAfterItsDuration)
{
    FakeBackend::devices = {Device("Card", {{"Line", "", true, true}})};
    // Saved before start(), because the form is to find the schedule when it opens.
    CScheduleData quick(CScheduleData::Capture);
    quick.m_mode = CScheduleData::Quick;
    quick.m_duration = 10;
    quick.Save();
    start();
    ASSERT_EQ(form->Schedule().m_duration, 10);
    EXPECT_TRUE(waitFor([&] { return form->IsMonitoring(); })) << "the shown form monitors its input";
    chooseEntry(item(F::IDC_FORMAT), 0);
    EXPECT_EQ(std::filesystem::path(form->GetDlgItemText(F::IDC_OUTPUT)).extension(), ".wav");
    // Set before the click, so that the ten seconds count from 10:00:00 and not from the 9:00 of
    // SetUp.
    ClockedForm::clock = At(10, 0, 0);
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return form->IsRecording(); }));
    EXPECT_EQ(form->GetKind(), F::kQuick);
    EXPECT_EQ(form->GetDlgItemText(F::IDC_START), "Parar");
    EXPECT_FALSE(::IsWindowEnabled(item(F::IDC_FORMAT)));
    // The recording runs half a second beyond its duration: 10.4 s after the start it still goes
    // on, at 10.5 s it stops.
    tickAt(At(10, 0, 10, 400));
    EXPECT_TRUE(form->IsRecording());
    EXPECT_NE(form->GetDlgItemText(F::IDC_SCHEDULE_TEXT).find("Restante"), std::string::npos)
        << form->GetDlgItemText(F::IDC_SCHEDULE_TEXT);
    tickAt(At(10, 0, 10, 500));
    EXPECT_FALSE(form->IsRecording());
    EXPECT_EQ(form->Schedule().m_running, 0);
    EXPECT_EQ(form->GetDlgItemText(F::IDC_START), "Comenzar");
    EXPECT_TRUE(form->IsMonitoring());
    const std::string wav = dir.file("Nuevo fichero.wav");
    EXPECT_EQ(ProbeText(wav, "stream=codec_name"), "pcm_s16le");
}

TEST_F(CaptureFormTest, AScheduledRecordingRunsWhileAnotherTaskIsShown)
{
    FakeBackend::devices = {Device("Card", {{"Line"}, {"Mic", "", true, true}})};
    CScheduleData timed(CScheduleData::Capture);
    timed.m_mode = CScheduleData::Scheduled;
    timed.m_start = At(10, 0, 0);
    timed.m_end = At(10, 0, 30);
    // In this test's list "Card" is device 0, so "Card - Line" has the data 0. The saved 65536
    // matches no entry; the saved name does.
    timed.m_device = 65536;
    timed.m_deviceName = "Card - Line";
    timed.Save();
    start();
    EXPECT_FALSE(::IsWindowEnabled(item(F::IDC_START))) << "a schedule starts the recording";
    // The form is hidden, not destroyed, so the pointer stays valid and the ticks below still
    // reach it.
    ASSERT_EQ(app.SwitchToTask(TASK_GENERAL), S_OK);
    EXPECT_TRUE(waitFor([&] { return !form->IsMonitoring(); })) << "another task closes the monitoring";
    tickAt(At(9, 59, 59, 900));
    EXPECT_FALSE(form->IsRecording());
    tickAt(At(10, 0, 0));
    // No waiting here: the recording has to be running by the time Tick returns.
    ASSERT_TRUE(form->IsRecording());
    EXPECT_EQ(form->GetKind(), F::kScheduled);
    // The end has the same half second of grace as a duration: 10:00:30.4 still records,
    // 10:00:30.5 stops.
    tickAt(At(10, 0, 30, 400));
    EXPECT_TRUE(form->IsRecording());
    tickAt(At(10, 0, 30, 500));
    EXPECT_FALSE(form->IsRecording());
    EXPECT_TRUE(ClockedForm::asked.empty()) << "a scheduled start asks nothing";
    ASSERT_EQ(app.SwitchToTask(TASK_CAPTURE), S_OK);
    EXPECT_TRUE(waitFor([&] { return form->IsMonitoring(); })) << "shown again, it monitors again";

    // The slot is over: the schedule is off, and "Comenzar" records again.
    EXPECT_EQ(form->Schedule().m_mode, CScheduleData::Off);
    // A fresh object is looked at to check the stored schedule and not just the form's own copy.
    EXPECT_EQ(CScheduleData(CScheduleData::Capture).m_mode, CScheduleData::Off) << "kept for the next start";
    EXPECT_EQ(form->GetDlgItemText(F::IDC_SCHEDULE_TEXT), "Apagar");
    ASSERT_TRUE(::IsWindowEnabled(item(F::IDC_START)));
    clickOn(item(F::IDC_START));
    ASSERT_TRUE(waitFor([&] { return form->IsRecording(); }));
    EXPECT_EQ(form->GetKind(), F::kByHand);
    tickAt(At(10, 0, 31));
    EXPECT_TRUE(form->IsRecording()) << "no schedule stops it";
}

TEST_F(CaptureFormTest, AnExistingFileAnsweredNoOpensTheBrowser)
{
    FakeBackend::devices = {Device("Card", {{"Line"}})};
    start();
    const std::string taken = dir.file("taken.mp3");
    std::ofstream(taken) << "keep";
    setOutput(taken);
    ClockedForm::answer = IDNO;
    bool browsed = false;
    // Cancelling leaves the form without a new name, so no recording may follow.
    ui::SetFileDialogHook([&](ui::FileDialogDriver& dialog) {
        browsed = true;
        dialog.Cancel();
    });
    clickOn(item(F::IDC_START));
    EXPECT_TRUE(waitFor([&] { return browsed; }));
    EXPECT_EQ(ClockedForm::asked, std::vector<UINT>{2275});
    EXPECT_FALSE(form->IsRecording());
    // The content and not mere existence is compared, since opening the file for writing would
    // already have emptied it.
    EXPECT_EQ(ReadWholeFile(taken), "keep");
}

// The schedule's OK asks about the file the take will write: the edit's
// name with the chosen format's extension.
TEST_F(CaptureFormTest, SchedulingAsksAtTheDialogsOkAboutTheFileToBeWritten)
{
    FakeBackend::devices = {Device("Card", {{"Line"}})};
    CScheduleData timed(CScheduleData::Capture);
    timed.m_mode = CScheduleData::Scheduled;
    timed.m_start = At(10, 0, 0);
    timed.m_end = At(10, 0, 30);
    timed.Save();
    start();
    // The file on disk has the extension and the name put into the edit below has none, so the
    // question can come only if the format's extension is added before looking.
    const std::string earlier = dir.file("Nuevo fichero.mp3");
    std::ofstream(earlier) << "keep";
    setOutput(dir.file("Nuevo fichero"));
    bool pressed = false;
    int polls = 0;
    // The click opens a modal dialog, so its OK has to be pressed from a timer that fires while
    // the dialog is up. At 50 ms a poll it gives up after about ten seconds.
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CScheduleDlg*>(CWnd::FromHandlePermanent(WindowOfWidget(w)));
                dialog && w->IsShownOnScreen()) {
                // Stopped before the click, so that a later poll does not press OK again while the
                // dialog closes.
                poll.Stop();
                pressed = true;
                clickOn(dialog->GetDlgItem(IDOK)->m_hWnd);
                return;
            }
        if (++polls > 200)
            poll.Stop();
    });
    poll.Start(50);
    clickOn(item(F::IDC_SCHEDULE));
    // Waits for the dialog to be gone as well, since its OK may still be at work after the press.
    ASSERT_TRUE(waitFor([&] { return pressed && ui::ModalDialogDepth() == 0; })) << "the schedule dialog did not come and go";
    EXPECT_EQ(ClockedForm::asked, std::vector<UINT>{2275});
    EXPECT_EQ(form->Schedule().m_mode, CScheduleData::Scheduled);
    EXPECT_EQ(ReadWholeFile(earlier), "keep");
}

TEST_F(CaptureFormTest, AFailingWriteStopsTheRecording)
{
    FakeBackend::devices = {Device("Card", {{"Line"}})};
    start();
    const std::string full = dir.file("full.wav");
    // /dev/full can be opened, but every write to it fails for lack of space. The link makes the
    // name exist already, hence the question 2275 before the failure 2341.
    std::filesystem::create_symlink("/dev/full", full);
    chooseEntry(item(F::IDC_FORMAT), 0);
    setOutput(full);
    clickOn(item(F::IDC_START));
    EXPECT_TRUE(waitFor([&] { return ClockedForm::asked.size() == 2; }, 8000));
    EXPECT_EQ(ClockedForm::asked, (std::vector<UINT>{2275, 2341})) << "replaced, then the write fails";
    EXPECT_FALSE(form->IsRecording());
    EXPECT_EQ(form->GetDlgItemText(F::IDC_START), "Comenzar");
}

// A disk that fills up (a small file system of its own) stops the
// recording with a box that says the disk is full and names the file,
// which keeps what was recorded.
TEST_F(CaptureFormTest, AFullDiskStopsTheRecordingAndSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system is mounted by root only";
    const std::string disk = dir.file("lleno");
    std::filesystem::create_directory(disk);
    // 262,144 bytes hold about 1.5 s of 16-bit stereo sound at 44,100 Hz (176,400 bytes a second),
    // so the disk fills soon after the start.
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
    FakeBackend::devices = {Device("Card", {{"Line"}})};
    // SetUp does not clear this list, so the test that reads it does.
    ClockedForm::told.clear();
    start();
    chooseEntry(item(F::IDC_FORMAT), 0);
    const std::string file = disk + "/grabación.wav";
    setOutput(file);
    clickOn(item(F::IDC_START));
    // Kept in a variable and asserted only after the unmount: a fatal check here would leave the
    // test with the file system still mounted.
    const bool told = waitFor([&] { return !ClockedForm::told.empty(); }, 20000);
    // Has to be looked at before the unmount, which takes the file out of reach.
    const bool kept = std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
    ::umount2(disk.c_str(), MNT_DETACH);
    ASSERT_TRUE(told) << "no word of the full disk";
    EXPECT_EQ(ClockedForm::told.front(), "No queda espacio en el disco para " + file +
                                             ": la grabación se ha detenido y se conserva lo grabado hasta ahora.");
    EXPECT_FALSE(form->IsRecording());
    EXPECT_TRUE(kept) << "what was recorded is not kept";
}

// The arrows beside the visualisation move the bars' range, a step a click.
TEST_F(CaptureFormTest, TheSpinButtonsMoveTheBarsRange)
{
    FakeBackend::devices = {Device("Card", {{"Line"}})};
    start();
    EXPECT_FALSE(::IsWindowVisible(item(F::IDC_NO_SOURCES))) << "an input: no note";
    EXPECT_TRUE(::IsWindowVisible(item(F::IDC_SOURCE)));
    ASSERT_EQ(form->Visualisation().GetActiveControl(), NCTAudioVisu::ActiveVisualization2);
    IAudioVisualization2* bars = form->Visualisation().Visualization2();
    ASSERT_NE(bars, nullptr);
    // Asks the visualisation itself, so the test sees that the spin button's step arrived there
    // and not just that its position changed.
    auto level = [&](bool upper) {
        LONG value = 0;
        upper ? bars->get_UpperLevel(&value) : bars->get_LowerLevel(&value);
        return value;
    };
    const LONG upper = level(true), lower = level(false);
    EXPECT_EQ(::SendMessage(item(F::IDC_UPPER_SPIN), UDM_GETPOS32, 0, 0), 100);
    EXPECT_EQ(::SendMessage(item(F::IDC_LOWER_SPIN), UDM_GETPOS32, 0, 0), 0);
    RECT r;
    ::GetClientRect(item(F::IDC_UPPER_SPIN), &r);
    // An eighth of the height from the top lies on the up arrow. The spin's position and the level
    // run opposite ways: the position goes from 100 to 101 while the upper level falls by one.
    clickOn(item(F::IDC_UPPER_SPIN), r.right / 2, r.bottom / 8); // up
    EXPECT_TRUE(waitFor([&] { return level(true) == upper - 1; })) << level(true);
    clickOn(item(F::IDC_LOWER_SPIN), r.right / 2, r.bottom - r.bottom / 8); // down
    EXPECT_TRUE(waitFor([&] { return level(false) == lower + 1; })) << level(false);
    EXPECT_EQ(::SendMessage(item(F::IDC_UPPER_SPIN), UDM_GETPOS32, 0, 0), 101);
}

// The sound server's null sink: a tone played into it is recorded for five
// seconds in each format.
TEST_F(CaptureFormTest, RecordsAToneFromTheSoundServer)
{
    // Has to run before start(), since the form lists the sound server's sources when it opens.
    PrivateSoundServer server;
    if (!server.Started())
        GTEST_SKIP() << "no sound server";
    const std::string tone = dir.file("tone.wav");
    // Forty seconds outlast the three recordings of five seconds and the pauses between them, so
    // the tone still plays for the picture at the end.
    CommandOutput("sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 40 sine 880 gain -6 2>&1");
    start(false);
    // Stays -1 when no entry names the sink's monitor, which the check after the loop catches.
    int monitor = -1;
    for (int i = 0; i < entries(); ++i)
        if (entry(i).find("ci_sink.monitor") != std::string::npos)
            monitor = i;
    ASSERT_GE(monitor, 0);
    chooseEntry(item(F::IDC_SOURCE), monitor);
    // The shell puts the player in the background and prints its process id. The player's own
    // output is redirected so that it does not hold the pipe open, which could keep the command
    // from returning until the tone ends.
    const int player = std::atoi(CommandOutput("paplay --device=ci_sink '" + tone + "' >/dev/null 2>&1 & echo $!").c_str());
    ASSERT_GT(player, 0);
    pump(500);
    for (int format : {0, 1, 2}) {
        chooseEntry(item(F::IDC_FORMAT), format);
        // Read after the format is chosen, because the extension in the edit follows the format.
        const std::string path = form->GetDlgItemText(F::IDC_OUTPUT);
        // Taken before the start click and read after the stop, so the measured time covers the
        // whole recording and can serve as its upper limit.
        const auto started = std::chrono::steady_clock::now();
        clickOn(item(F::IDC_START));
        ASSERT_TRUE(waitFor([&] { return form->IsRecording(); }));
        pump(5000);
        clickOn(item(F::IDC_START));
        ASSERT_TRUE(waitFor([&] { return !form->IsRecording(); }));
        const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // No more than the time it ran (an encoder pads its last frame). The
        // null sink's monitor itself delivers well short of the wall clock
        // on a busy machine, so the least asked is a real stretch of sound.
        const double duration = std::stod(ProbeText(path, "format=duration"));
        EXPECT_LE(duration, ran + 0.25) << path;
        EXPECT_GE(duration, 1.0) << path;
    }
    // Monitoring again, the tone still playing: the visualisation moves.
    pump(1000);
    RECT client;
    app.m_pMainFrame->GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(app.m_pMainFrame->m_hWnd, client.right, client.bottom,
                                      artifactPath("recording-form.png"), [](const wxImage& image) { return image.IsOk(); });
    EXPECT_TRUE(shot.IsOk());
    EXPECT_EQ(::SendMessage(item(F::IDC_VISU_TYPE), CB_GETCOUNT, 0, 0), NCTAudioVisu::kTypeCount);
    std::filesystem::copy_file(artifactPath("recording-form.png"), artifactPath("record-form.png"),
                               std::filesystem::copy_options::overwrite_existing);
    ::kill(player, SIGTERM);
    // The WAV's tone, in a window after the start.
    const std::string raw = CommandOutput("sox '" + dir.file("Nuevo fichero.wav") +
                                          "' -t raw -e signed -b 16 -c 1 - trim 0.5 0.1");
    // A tenth of a second at 44,100 Hz is 4,410 mono samples of two bytes. A shorter result would
    // let the analysis below read past the end.
    ASSERT_EQ(raw.size(), 8820u);
    // The tolerance is one step of the frequency search, so 870, 880 and 890 pass.
    EXPECT_NEAR(DominantFrequency(reinterpret_cast<const int16_t*>(raw.data()), 4410, 44100), 880, 10);
}

} // namespace

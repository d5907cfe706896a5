// The converter inside the real main window under Xvfb: files added by the
// browse-for-files dialog and by a drop, rows dragged out of the list, conversions read back by ffprobe, the ID3v1
// tag of an MP3 source, a run stopped by its button, a damaged source, an
// empty list and a system without an MP3 encoder.
#include "app/Aurivo.h"
#include "app/MainFrame.h"
#include "app/SettingsForms.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/TasksPaneView.h"
#include "app/audio/AudioForms.h"
#include "app/audio/ConvertForm.h"
#include "platform/com/Apartment.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/SpinButton.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "support/CommandOutput.h"
#include "support/FileSizeLimit.h"
#include "support/ProbeText.h"
#include "support/RegistryEnv.h"
#include "support/TaggedAudio.h"
#include "support/TempDir.h"
#include "vrx/gui/BoxAnswerer.h"
#include "vrx/controls/gui/BrowseTesting.h"
#include "vrx/gui/GuiActions.h"
#include "vrx/gui/PopupMenuTesting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/timer.h>


#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <memory>
#include <vector>

namespace {

using F = CConvertForm;

struct QuietApp : CAurivoApp {
    int AskUser(UINT, UINT) override { return IDNO; }
};

bool Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Clicks the form's start button once the run has reached the row (or
// stops the run so otherwise). The run pumps the program's own queue (not
// the toolkit's timers), so the check is posted there from a thread of the
// test's.
class StopAtRow {
public:
    StopAtRow(F& form, int row, std::function<void()> stop = {})
        : m_stop(std::move(stop)), m_thread([this, &form, row] {
              while (!m_done) {
                  ui::Post([this, &form, row] { Check(form, row); });
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~StopAtRow()
    {
        m_done = true;
        m_thread.join();
        ui::DispatchPending();
    }
    // Whether the main window refused to close (the busy flag) when stopped.
    bool busyAtStop = false;
    // Whether the tool bar offered "Añadir ficheros" then (after an idle update).
    bool addEnabledAtStop = true;
    // The controls that describe the run and were live then: the seven
    // format and option buttons, the list, the destination, the five
    // combos, the quality edit and its spin button.
    std::vector<UINT> liveAtStop;

private:
    void Check(F& form, int row)
    {
        HWND list = form.GetDlgItem(F::IDC_LIST)->m_hWnd;
        if (m_clicked || ::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) != row)
            return;
        m_clicked = true;
        busyAtStop = GetAurivoApp()->m_bConvertBusy != FALSE;
        UpdateToolBarsAtIdle();
        addEnabledAtStop = form.ToolBar().IsButtonEnabled(F::ID_ADD_FILES) != FALSE;
        for (UINT id : {F::IDC_MP2, F::IDC_MP3, F::IDC_OGG, F::IDC_WAV, F::IDC_WMA, F::IDC_DELETE_SOURCES,
                        F::IDC_SAVE_IN_SOURCE, F::IDC_LIST, F::IDC_DESTINATION, F::IDC_CHANNELS, F::IDC_RATE,
                        F::IDC_BIT_RATE, F::IDC_MINIMUM, F::IDC_MAXIMUM, F::IDC_QUALITY, F::IDC_QUALITY_SPIN})
            if (::IsWindowEnabled(form.GetDlgItem(static_cast<int>(id))->m_hWnd))
                liveAtStop.push_back(id);
        if (m_stop)
            m_stop();
        else
            clickOn(form.GetDlgItem(F::IDC_CONVERT)->m_hWnd);
    }

    std::function<void()> m_stop;
    std::atomic<bool> m_done{false};
    bool m_clicked = false;
    std::thread m_thread;
};

// Acts once on the first framework box that shows (its text label given).
class AtTheBox : public wxTimer {
public:
    explicit AtTheBox(std::function<void(HWND label)> act) : m_act(std::move(act)) { Start(50); }
    void Notify() override
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (HWND label = ShownBoxText(top)) {
                Stop();
                m_act(label);
                return;
            }
    }

private:
    std::function<void(HWND)> m_act;
};

POINT screenPoint(HWND hwnd, int x, int y)
{
    wxPoint at = WxWidgetOf(hwnd)->ClientToScreen(wxPoint(x, y));
    return POINT{at.x, at.y};
}

class ConvertFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fixtures = std::make_unique<TempDir>();
        const std::string tone = fixtures->file("tone.wav");
        ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 3 sine 440"));
        ASSERT_TRUE(Shell("lame --quiet -b 128 --id3v1-only --tt 'Song Title' --ta 'The Author' '" + tone + "' '" +
                        fixtures->file("a.mp3") + "'"));
        ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 '" + fixtures->file("long.wav") + "' synth 240 sine 300"));
        std::ofstream(fixtures->file("damaged.mp3"), std::ios::binary) << std::string(4096, '\x55');
        for (const char* name : {"tagged.mp3", "tagged.ogg", "tagged.flac", "tagged.wma"})
            ASSERT_TRUE(tagged::Make(fixtures->file(name), 5)) << name;
    }
    static void TearDownTestSuite() { fixtures.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // as the application base does before InitInstance
        ClearTaskForms();
        RegisterSettingsForms();
        RegisterAudioForms();
        WriteProfileString("Settings", "ConvertDestinationFolder", out.path().c_str());
        WriteProfileInt("Settings", "FirstTimeRun", 0);
        WriteProfileInt("", "StartWithProjectType", TASK_CONVERT + 1);
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(app.m_pMainFrame->GetTasksPaneView()->GetCurrentTask(), TASK_CONVERT);
        form = dynamic_cast<F*>(app.m_pMainFrame->GetSplitter()->GetSecondPane());
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        std::system("xdotool mouseup 1 2>/dev/null"); // nothing stays pressed for the next test
        if (app.m_pMainFrame && app.m_pMainFrame->IsWindow())
            app.m_pMainFrame->DestroyWindow();
        ClearTaskForms();
        CoUninitialize();
    }

    HWND item(UINT id) const { return form->GetDlgItem(static_cast<int>(id))->m_hWnd; }
    // Copies a fixture into the test's own folder (results go beside it).
    std::string source(const char* name) const
    {
        const std::string copy = in.file(name);
        std::filesystem::copy_file(fixtures->file(name), copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    void drop(const std::vector<std::string>& paths)
    {
        const std::size_t before = form->Entries().size();
        form->DropTarget()->m_Names = paths;
        form->PostMessage(F::WM_FILES_DROPPED, 0, 0);
        ASSERT_TRUE(waitFor([&] { return form->Entries().size() == before + paths.size(); }));
    }
    void chooseFormat(UINT radio)
    {
        clickOn(item(radio));
        ASSERT_TRUE(waitFor([&] { return ::SendMessage(item(radio), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    }
    void convert()
    {
        clickOn(item(F::IDC_CONVERT));
        ASSERT_TRUE(waitFor([&] { return !app.m_bConvertBusy; }, 60000));
    }
    std::vector<int> images() const
    {
        std::vector<int> shown;
        for (std::size_t row = 0; row < form->Entries().size(); ++row)
            shown.push_back(form->RowImage(static_cast<int>(row)));
        return shown;
    }

    static std::unique_ptr<TempDir> fixtures;
    RegistryEnv env;
    TempDir in, out;
    QuietApp app;
    F* form = nullptr;
};

std::unique_ptr<TempDir> ConvertFormTest::fixtures;

// The dialog collects tone.wav, then a.mp3 (the shell list shows them the
// other way round); the form takes them in the dialog's order.
TEST_F(ConvertFormTest, FilesComeByTheDialogAndByADrop)
{
    const std::string tone = source("tone.wav"), mp3Path = source("a.mp3");
    std::ofstream(in.file("notes.txt")) << "not audio";
    // The dialog opens in the folder the form showed last.
    WriteProfileString("MRU", "DLG_008A_6D98", in.path().c_str());
    std::vector<std::string> shown;
    WhenBrowseDialogShows browse([&](CVrxBrowseForFilesDlg& d) {
        for (int row = 0; row < d.ShellList().GetItemCount(); ++row)
            shown.push_back(d.ShellList().GetItemText(row, 0));
        for (const char* name : {"tone.wav", "a.mp3"}) {
            const std::size_t before = d.Rows().size();
            clickRow(d.ShellList(), shellRow(d, name), false, true);
            EXPECT_TRUE(waitFor([&] { return d.Rows().size() == before + 1; })) << name;
            pump(500); // the next click makes no double click with this one
        }
        clickOn(d.GetDlgItem(IDOK)->m_hWnd);
    });
    ASSERT_TRUE(clickToolButton(form->ToolBar(), F::ID_ADD_FILES));
    ASSERT_TRUE(waitFor([&] { return browse.ran && form->Entries().size() == 2; }, 15000));
    EXPECT_EQ(shown, (std::vector<std::string>{"a.mp3", "tone.wav"})) << "the form's filter";
    drop({tone});
    ASSERT_EQ(form->Entries().size(), 3u);
    EXPECT_EQ(form->Entries()[2].path, tone);
    const ConvertFileEntry& wav = form->Entries()[0];
    const ConvertFileEntry& mp3 = form->Entries()[1];
    EXPECT_EQ(wav.path, tone);
    EXPECT_EQ(mp3.path, mp3Path);
    EXPECT_EQ(wav.channels, "2 (Estéreo)");
    EXPECT_EQ(wav.sampleRate, "44 kHz");
    EXPECT_EQ(wav.bitRate, "1411 kBits/s");
    EXPECT_EQ(mp3.bitRate, "128 kBits/s");
    EXPECT_NE(mp3.type.find("MPEG"), std::string::npos) << mp3.type;
    EXPECT_EQ(mp3.author, "The Author");
    EXPECT_EQ(mp3.title, "Song Title");
    EXPECT_EQ(::SendMessage(item(F::IDC_LIST), LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(images(), (std::vector<int>{F::kImageWaiting, F::kImageWaiting, F::kImageWaiting}));
}

// A dropped folder gives its own audio files, by name; a folder without
// any is said, and the list stays as it was.
TEST_F(ConvertFormTest, ADroppedFolderGivesItsAudioFiles)
{
    const std::string tone = source("tone.wav"), mp3 = source("a.mp3");
    std::ofstream(in.file("notes.txt")) << "not audio";
    std::filesystem::create_directory(in.file("inner"));
    std::filesystem::copy_file(tone, in.file("inner/deeper.wav"));
    form->DropTarget()->m_Names = {in.path()};
    form->PostMessage(F::WM_FILES_DROPPED, 0, 0);
    ASSERT_TRUE(waitFor([&] { return form->Entries().size() == 2; }));
    EXPECT_EQ(form->Entries()[0].path, mp3);
    EXPECT_EQ(form->Entries()[1].path, tone);

    const std::string empty = in.file("empty");
    std::filesystem::create_directory(empty);
    std::ofstream(empty + "/notes.txt") << "not audio";
    BoxAnswerer told;
    form->DropTarget()->m_Names = {empty};
    form->PostMessage(F::WM_FILES_DROPPED, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !told.text.empty(); }));
    EXPECT_EQ(told.text, "La carpeta soltada no contiene ficheros de audio que se puedan convertir.");
    EXPECT_EQ(form->Entries().size(), 2u);
}

TEST_F(ConvertFormTest, ConvertsIntoEachFormatAsShown)
{
    drop({source("tone.wav")});
    const struct {
        UINT radio;
        const char* extension;
        const char* codec;
    } cases[] = {{F::IDC_MP3, ".mp3", "mp3"}, {F::IDC_OGG, ".ogg", "vorbis"}, {F::IDC_WAV, ".wav", "pcm_s16le"},
                 {F::IDC_MP2, ".mp2", "mp2"}};
    for (const auto& c : cases) {
        chooseFormat(c.radio);
        convert();
        const std::string result = out.file(std::string("tone") + c.extension);
        ASSERT_TRUE(std::filesystem::exists(result)) << result;
        EXPECT_EQ(ProbeText(result, "stream=codec_name"), c.codec) << c.extension;
        EXPECT_EQ(ProbeText(result, "stream=sample_rate"), "44100") << c.extension;
        EXPECT_EQ(ProbeText(result, "stream=channels"), "2") << c.extension;
        EXPECT_NEAR(std::stod(ProbeText(result, "format=duration")), 3.0, 0.06) << c.extension;
        EXPECT_EQ(images(), std::vector<int>{F::kImageConverted}) << c.extension;
    }
    EXPECT_EQ(form->GetDlgItemText(F::IDC_CONVERT), "Comenzar");
    EXPECT_EQ(form->GetDlgItemText(F::IDC_PROGRESS), "100 %");
}

TEST_F(ConvertFormTest, AnMp3ResultKeepsTheSourcesId3v1Tag)
{
    const std::string a = source("a.mp3");
    drop({a});
    clickOn(item(F::IDC_SAVE_IN_SOURCE));
    ASSERT_TRUE(waitFor([&] { return !::IsWindowEnabled(item(F::IDC_DESTINATION)); }));
    convert();
    const std::string result = in.file("a(1).mp3");
    ASSERT_TRUE(std::filesystem::exists(result)) << "the source itself is never overwritten";
    EXPECT_TRUE(Shell("bash -c \"cmp <(tail -c 128 '" + result + "') <(tail -c 128 '" + a + "')\""));
    EXPECT_EQ(ProbeText(result, "format_tags=title"), "Song Title");

    chooseFormat(F::IDC_OGG);
    convert();
    const std::string ogg = ReadWholeFile(in.file("a.ogg"));
    ASSERT_GT(ogg.size(), 128u);
    EXPECT_NE(ogg.substr(ogg.size() - 128, 3), "TAG") << "other formats get no tag";
}

// A disk that fills up at the tag: the file fails with its reason, the
// source stays although sources go after their conversion, and no result
// without its tag is left.
TEST_F(ConvertFormTest, AnMp3WhoseTagCannotBeWrittenFailsAndKeepsItsSource)
{
    const std::string a = source("a.mp3");
    drop({a});
    convert();
    const std::string result = out.file("a.mp3");
    ASSERT_TRUE(std::filesystem::exists(result));
    const auto tagged = std::filesystem::file_size(result);
    std::filesystem::remove(result);
    clickOn(item(F::IDC_DELETE_SOURCES));
    ASSERT_TRUE(waitFor([&] { return ::SendMessage(item(F::IDC_DELETE_SOURCES), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    BoxAnswerer ok;
    {
        FileSizeLimit disk(tagged - 1);
        convert();
    }
    ASSERT_TRUE(waitFor([&] { return !ok.text.empty(); }));
    EXPECT_EQ(ok.text.rfind("No se pudieron convertir estos ficheros:\na.mp3: ", 0), 0u) << ok.text;
    EXPECT_EQ(images(), std::vector<int>{F::kImageFailed});
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(result));
}

TEST_F(ConvertFormTest, StoppingMarksTheFileAndLeavesTheRest)
{
    std::filesystem::copy_file(fixtures->file("long.wav"), in.file("one.wav"));
    std::filesystem::copy_file(fixtures->file("long.wav"), in.file("two.wav"));
    std::filesystem::copy_file(fixtures->file("long.wav"), in.file("three.wav"));
    drop({in.file("one.wav"), in.file("two.wav"), in.file("three.wav")});
    StopAtRow stopper(*form, 1);
    BoxAnswerer yes;
    convert();
    EXPECT_EQ(yes.text, "Borrar el fichero parcialmente convertido?");
    EXPECT_EQ(images(), (std::vector<int>{F::kImageConverted, F::kImageFailed, F::kImageWaiting}));
    EXPECT_TRUE(std::filesystem::exists(out.file("one.mp3")));
    EXPECT_FALSE(std::filesystem::exists(out.file("two.mp3"))) << "answered yes: the partial file goes";
    EXPECT_FALSE(std::filesystem::exists(out.file("three.mp3")));
    EXPECT_TRUE(::IsWindowEnabled(item(F::IDC_LIST)));
    EXPECT_TRUE(stopper.busyAtStop) << "the main window does not close during a run";
    EXPECT_FALSE(stopper.addEnabledAtStop) << "the tool bar is grey during a run";
    EXPECT_EQ(stopper.liveAtStop, std::vector<UINT>{}) << "controls of the run were live during it";
    form->ToolBar().UpdateCommands();
    EXPECT_TRUE(form->ToolBar().IsButtonEnabled(F::ID_ADD_FILES)) << "and offers its commands again after it";
    EXPECT_FALSE(app.m_bConvertBusy);
}

// The program's end (a termination signal) during a run, right away or
// while the stop's question is up: the file under way leaves nothing, not
// under its name nor a temporary one, unasked; the next files are not
// begun, and every source stays.
class ConvertFormEndTest : public ConvertFormTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConvertFormEndTest, LeavesNothingOfTheFileItCutShort)
{
    const bool asked = GetParam();
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        std::filesystem::copy_file(fixtures->file("long.wav"), in.file(name));
    drop({in.file("one.wav"), in.file("two.wav"), in.file("three.wav")});
    std::vector<std::string> told;
    AtTheBox endAtTheQuestion([&](HWND label) {
        told.push_back(GetWindowTextString(label));
        app.Terminate();
    });
    {
        StopAtRow stopper(*form, 1, asked ? std::function<void()>() : [this] { app.Terminate(); });
        clickOn(item(F::IDC_CONVERT));
        ASSERT_TRUE(waitFor([&] { return !app.m_bConvertBusy; }, 60000));
    }
    EXPECT_EQ(told, asked ? std::vector<std::string>{"Borrar el fichero parcialmente convertido?"}
                          : std::vector<std::string>{});
    std::vector<std::string> results;
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        results.push_back(entry.path().filename().string());
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, std::vector<std::string>{"one.mp3"}) << "the cut file or a later one stands";
    EXPECT_NEAR(std::stod(ProbeText(out.file("one.mp3"), "format=duration")), 240, 0.5);
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        EXPECT_TRUE(std::filesystem::exists(in.file(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(RightAwayAndAtTheQuestion, ConvertFormEndTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AtTheQuestion" : "RightAway";
                         });

// The stop's question answered No: the cut file stays under its name.
TEST_F(ConvertFormTest, AStopAnsweredNoKeepsTheCutFile)
{
    std::filesystem::copy_file(fixtures->file("long.wav"), in.file("one.wav"));
    drop({in.file("one.wav")});
    AtTheBox answerNo([](HWND label) { clickOn(::GetDlgItem(::GetParent(label), IDC_VRXMB_BUTTON1 + 1)); });
    {
        StopAtRow stopper(*form, 0);
        convert();
    }
    ASSERT_TRUE(std::filesystem::exists(out.file("one.mp3")));
    const double seconds = std::stod(ProbeText(out.file("one.mp3"), "format=duration"));
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, 240);
}

TEST_F(ConvertFormTest, ADamagedFileFailsAndTheRunGoesOn)
{
    drop({source("damaged.mp3"), source("tone.wav")});
    chooseFormat(F::IDC_WAV);
    BoxAnswerer ok;
    convert();
    ASSERT_TRUE(waitFor([&] { return !ok.text.empty(); }));
    EXPECT_EQ(ok.text, "No se pudieron convertir estos ficheros:\ndamaged.mp3: no es un fichero de audio");
    EXPECT_EQ(images(), (std::vector<int>{F::kImageFailed, F::kImageConverted}));
    EXPECT_TRUE(std::filesystem::exists(out.file("tone.wav")));
}

// Every source's tags (ID3 of an MP3, Vorbis comments of an Ogg Vorbis
// file, FLAC comments, WMA attributes) reach each format as its peer
// lists them, and the Ogg Vorbis and WMA results have the bit rate chosen.
TEST_F(ConvertFormTest, ResultsCarryTheSourcesTagsAtTheChosenBitRate)
{
    const std::vector<std::string> names{"tagged.mp3", "tagged.ogg", "tagged.flac", "tagged.wma"};
    std::vector<std::string> sources;
    for (const std::string& name : names)
        sources.push_back(source(name.c_str()));
    drop(sources);
    const ConvertFileEntry& ogg = form->Entries()[1];
    EXPECT_EQ(ogg.author, tagged::Values()[1]) << "the list shows an Ogg Vorbis file's artist";
    EXPECT_EQ(ogg.title, tagged::Values()[0]);
    const struct {
        UINT radio;
        const char* extension;
        double kbits; // 0: not looked at
    } cases[] = {{F::IDC_MP3, ".mp3", 192}, {F::IDC_OGG, ".ogg", 192}, {F::IDC_WMA, ".wma", 320},
                 {F::IDC_WAV, ".wav", 0},   {F::IDC_MP2, ".mp2", 192}};
    for (const auto& c : cases) {
        chooseFormat(c.radio);
        convert();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The WMA source converted to WMA is numbered: its name is taken.
            std::string stem = names[i].substr(0, names[i].find('.'));
            const std::string kind = names[i].substr(names[i].find('.') + 1);
            std::string result = out.file(stem + c.extension);
            if (std::string(c.extension) == ".wma" && kind != "wma")
                result = out.file(stem + "(1)" + c.extension);
            SCOPED_TRACE(names[i] + " to " + result);
            ASSERT_TRUE(std::filesystem::exists(result));
            const std::string listing = tagged::PeerListing(result);
            for (const std::string& line : tagged::ListedAs(result))
                EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
            if (c.kbits > 0) {
                EXPECT_NEAR(std::stod(ProbeText(result, "format=bit_rate")) / 1000, c.kbits, c.kbits * 0.1);
            }
        }
        EXPECT_EQ(images(), std::vector<int>(names.size(), F::kImageConverted)) << c.extension;
    }
}

// Files that cannot be converted keep their place in the list with the
// failed mark; after the run one box says which and why.
TEST_F(ConvertFormTest, FailedFilesAreNamedWithTheirReason)
{
    std::string bytes = ReadWholeFile(fixtures->file("tagged.ogg"));
    ASSERT_GT(bytes.size(), 4000u);
    std::fill(bytes.begin() + 200, bytes.begin() + 3000, char(0xA5));
    std::ofstream(in.file("broken.ogg"), std::ios::binary) << bytes;
    const std::string gone = source("a.mp3");
    ASSERT_EQ(::mkfifo(in.file("cola.mp3").c_str(), 0600), 0);
    drop({in.file("broken.ogg"), source("tone.wav"), gone, in.file("cola.mp3")});
    std::filesystem::remove(gone);
    chooseFormat(F::IDC_WAV);
    BoxAnswerer ok;
    convert();
    ASSERT_TRUE(waitFor([&] { return !ok.text.empty(); }));
    EXPECT_EQ(ok.text, "No se pudieron convertir estos ficheros:\n"
                       "broken.ogg: el fichero está dañado\n"
                       "a.mp3: no se puede leer (no existe o no hay permiso para leerlo)\n"
                       "cola.mp3: no es un fichero (es una FIFO, un socket o un dispositivo)");
    EXPECT_EQ(images(), (std::vector<int>{F::kImageFailed, F::kImageConverted, F::kImageFailed, F::kImageFailed}));
    EXPECT_EQ(form->Entries().size(), 4u) << "the list stays as it was";
    EXPECT_EQ(form->GetDlgItemText(F::IDC_PROGRESS), "100 %") << "the run went through, its last file failing";
    EXPECT_TRUE(std::filesystem::exists(out.file("tone.wav")));
}

TEST_F(ConvertFormTest, NothingToConvertOrNoEncoder)
{
    {
        BoxAnswerer told;
        clickOn(item(F::IDC_CONVERT));
        ASSERT_TRUE(waitFor([&] { return !told.text.empty(); }));
        EXPECT_EQ(told.text, "No hay ficheros en la lista. Añada los ficheros de audio que desea convertir.");
    }
    EXPECT_EQ(form->GetDlgItemText(F::IDC_CONVERT), "&Convertir") << "no run started";
    EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "an empty list converts nothing";
    EXPECT_TRUE(::IsWindowEnabled(item(F::IDC_MP3)));

    drop({source("tone.wav")});
    app.m_Mp3Codecs.m_bLameFound = FALSE;
    BoxAnswerer ok;
    convert();
    EXPECT_EQ(ok.text, "¡No hay un codec de audio que soporte esta operación!");
    EXPECT_EQ(images(), std::vector<int>{F::kImageWaiting});
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

// Selected rows dragged out of the list (their image following the
// pointer) and let go elsewhere leave it; let go in the list, after Esc or
// when another window takes the mouse, they stay.
TEST_F(ConvertFormTest, RowsDraggedOutOfTheListLeaveIt)
{
    const std::string first = source("tone.wav"), second = source("a.mp3");
    drop({first, second, first});
    CWnd& list = *form->GetDlgItem(F::IDC_LIST);
    clickRow(list, 0);
    clickRow(list, 2, true);
    ASSERT_TRUE(waitFor([&] { return ::SendMessage(list.m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0) == 2; }));
    RECT client;
    ::GetClientRect(list.m_hWnd, &client);
    const POINT inside = screenPoint(list.m_hWnd, client.right / 2, client.bottom - 10);
    const POINT outside = screenCentre(item(F::IDC_FORMAT_LABEL));
    const struct {
        POINT to;
        RowDragEnd end;
        std::size_t left;
    } cases[] = {{inside, RowDragEnd::Release, 3},
                 {outside, RowDragEnd::Escape, 3},
                 {outside, RowDragEnd::CaptureTaken, 3},
                 {outside, RowDragEnd::Release, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(dragRowOut(list, 0, c.to, c.end, [&] { return form->IsDraggingRows(); }))
            << static_cast<int>(c.end);
        EXPECT_EQ(form->Entries().size(), c.left) << static_cast<int>(c.end);
    }
    ASSERT_EQ(form->Entries().size(), 1u);
    EXPECT_EQ(form->Entries()[0].path, second);
    EXPECT_EQ(::SendMessage(list.m_hWnd, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(first)) << "the file itself stays";
}

// The list's menu greys what the selection cannot do: with two rows
// selected the moves are grey and a click on one runs nothing; with one
// row selected "Mover abajo" moves it.
TEST_F(ConvertFormTest, TheListMenuGreysWhatTheSelectionCannotDo)
{
    const std::string first = source("tone.wav"), second = source("a.mp3");
    drop({first, second});
    CWnd& list = *form->GetDlgItem(F::IDC_LIST);
    auto openMenu = [&](const char* artifact, const OpenMenuDriver::Action& action) {
        const POINT at = rowPoint(list, 0);
        OpenMenuDriver driver(wxPoint(at.x, at.y), artifact, action);
        wxUIActionSimulator sim;
        sim.MouseMove(at.x, at.y);
        pump(60);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(waitFor([&] { return driver.done; }, 8000)) << artifact;
        pump(300);
        return driver.items;
    };
    auto dark = [](const std::vector<MenuItemLook>& items) {
        std::vector<bool> shown;
        for (const MenuItemLook& i : items)
            shown.push_back(i.dark);
        return shown;
    };

    clickRow(list, 0);
    clickRow(list, 1, true);
    ASSERT_TRUE(waitFor([&] { return ::SendMessage(list.m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0) == 2; }));
    const auto two = openMenu("menu-greyed.png", [](OpenMenuDriver& d, const std::vector<MenuItemLook>& items) {
        if (items.size() >= 4)
            d.Click(items[3]);
        d.Close();
    });
    ASSERT_GE(two.size(), 4u);
    EXPECT_EQ(dark(two), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(form->Entries()[0].path, first) << "a grey item does nothing";

    clickRow(list, 0);
    ASSERT_TRUE(waitFor([&] { return ::SendMessage(list.m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }));
    const auto one = openMenu("menu-one-row.png", [](OpenMenuDriver& d, const std::vector<MenuItemLook>& items) {
        if (items.size() >= 4)
            d.Click(items[3]);
        else
            d.Close();
    });
    ASSERT_GE(one.size(), 4u);
    EXPECT_EQ(dark(one), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(waitFor([&] { return form->Entries()[0].path == second; })) << "the row moved down";
}

// A wider form gives "Ruta" 0.4 of the width it gains, "Autor" and
// "Titulo" 0.3 each, the other columns nothing.
TEST_F(ConvertFormTest, TheColumnsShareAWiderForm)
{
    HWND list = item(F::IDC_LIST);
    auto widths = [&] {
        std::vector<int> w;
        for (int column = 0; column < 9; ++column)
            w.push_back(static_cast<int>(::SendMessage(list, LVM_GETCOLUMNWIDTH, column, 0)));
        return w;
    };
    RECT before, frame;
    form->GetClientRect(&before);
    const std::vector<int> start = widths();
    app.m_pMainFrame->GetWindowRect(&frame);
    app.m_pMainFrame->SetWindowPos(nullptr, 0, 0, RectWidth(frame) + 200, RectHeight(frame), SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(waitFor([&] { return widths()[1] != start[1]; }));
    RECT after;
    form->GetClientRect(&after);
    const int gained = after.right - before.right;
    ASSERT_GT(gained, 100);
    const std::vector<int> now = widths();
    const double shares[] = {0, 0.4, 0, 0.3, 0.3, 0, 0, 0, 0};
    for (int column = 0; column < 9; ++column)
        EXPECT_NEAR(now[column] - start[column], shares[column] * gained, 1.0) << "column " << column;
}

// Every header is wide enough for its title and what the header draws
// around it, and no combo reaches over the label on its right, at the
// first width and on a much wider form.
TEST_F(ConvertFormTest, NoTitleOrLabelIsCoveredAtAnyWidth)
{
    constexpr int kHeaderPadding = 12;
    const UINT titles[] = {2032, 2033, 2035, 2036, 2034, 2037, 2048, 2049};
    HWND list = item(F::IDC_LIST);
    const std::pair<UINT, UINT> sideBySide[] = {{F::IDC_RATE, F::IDC_BIT_RATE_LABEL},
                                                {F::IDC_BIT_RATE_LABEL, F::IDC_BIT_RATE},
                                                {F::IDC_MINIMUM, F::IDC_MAXIMUM_LABEL},
                                                {F::IDC_MAXIMUM_LABEL, F::IDC_MAXIMUM}};
    auto check = [&](const char* when) {
        for (std::size_t i = 0; i < std::size(titles); ++i) {
            const std::string title = LoadStringResource(titles[i]);
            const int needs = static_cast<int>(
                ::SendMessage(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(title.c_str())));
            EXPECT_GE(::SendMessage(list, LVM_GETCOLUMNWIDTH, i + 1, 0), needs + kHeaderPadding) << title << when;
        }
        for (const auto& [left, right] : sideBySide) {
            RECT a, b;
            ::GetWindowRect(item(left), &a);
            ::GetWindowRect(item(right), &b);
            EXPECT_LE(a.right, b.left) << left << " covers " << right << when;
        }
    };
    check(" at first");
    RECT frame;
    app.m_pMainFrame->GetWindowRect(&frame);
    RECT before;
    ::GetWindowRect(item(F::IDC_BIT_RATE), &before);
    app.m_pMainFrame->SetWindowPos(nullptr, 0, 0, RectWidth(frame) + 400, RectHeight(frame), SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(waitFor([&] {
        RECT now;
        ::GetWindowRect(item(F::IDC_BIT_RATE), &now);
        return now.right > before.right + 100;
    }));
    check(" when wider");
}

// The quality edit and its spin button are hidden for every format; the
// edit takes 0 to 350 as typed and the form keeps 0 to 100.
TEST_F(ConvertFormTest, TheQualityControlsStayHidden)
{
    for (UINT radio : {F::IDC_MP2, F::IDC_OGG, F::IDC_WAV, F::IDC_WMA, F::IDC_MP3}) {
        chooseFormat(radio);
        for (UINT id : {F::IDC_QUALITY_LABEL, F::IDC_QUALITY, F::IDC_QUALITY_SPIN})
            EXPECT_FALSE(::IsWindowVisible(item(id))) << radio << " " << id;
    }
    HWND spin = item(F::IDC_QUALITY_SPIN);
    int low = -1, high = -1;
    ::SendMessage(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1000);
    EXPECT_EQ(reinterpret_cast<HWND>(::SendMessage(spin, UDM_GETBUDDY, 0, 0)), item(F::IDC_QUALITY));
    const struct {
        const char* typed;
        const char* shown;
        int kept;
    } cases[] = {{"42", "42", 42}, {"500", "350", 42}, {"-5", "0", 0}, {"200", "200", 0}};
    for (const auto& c : cases) {
        form->SetDlgItemText(F::IDC_QUALITY, c.typed);
        form->SendMessage(WM_COMMAND, MAKEWPARAM(F::IDC_QUALITY, EN_CHANGE), reinterpret_cast<LPARAM>(item(F::IDC_QUALITY)));
        EXPECT_EQ(form->GetDlgItemText(F::IDC_QUALITY), c.shown) << c.typed;
        chooseFormat(F::IDC_WAV);
        chooseFormat(F::IDC_MP3); // the switch reads the controls
        EXPECT_EQ(form->GetValues().quality, c.kept) << c.typed;
    }
}

TEST_F(ConvertFormTest, Screenshot)
{
    drop({source("tone.wav"), source("a.mp3")});
    chooseFormat(F::IDC_OGG);
    convert();
    RECT client;
    app.m_pMainFrame->GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(app.m_pMainFrame->m_hWnd, client.right, client.bottom,
                                      artifactPath("converter-form.png"), [](const wxImage& image) { return image.IsOk(); });
    ASSERT_TRUE(shot.IsOk());
    std::filesystem::copy_file(artifactPath("converter-form.png"), artifactPath("convert-form.png"),
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

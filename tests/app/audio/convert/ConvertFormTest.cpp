// The converter inside the real main window under Xvfb: files added by the
// file dialog and by a drop, conversions read back by ffprobe, the ID3v1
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
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Profile.h"
#include "support/CommandOutput.h"
#include "support/ProbeText.h"
#include "support/RegistryEnv.h"
#include "support/TempDir.h"
#include "vrx/gui/BoxAnswerer.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/timer.h>


#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>

namespace {

using F = CConvertForm;

struct QuietApp : CAurivoApp {
    int AskUser(UINT, UINT) override { return IDNO; }
};

bool Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Clicks the form's start button once the run has reached the row. The run
// pumps the program's own queue (not the toolkit's timers), so the check
// is posted there from a thread of the test's.
class StopAtRow {
public:
    StopAtRow(F& form, int row)
        : m_thread([this, &form, row] {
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

private:
    void Check(F& form, int row)
    {
        HWND list = form.GetDlgItem(F::IDC_LIST)->m_hWnd;
        if (m_clicked || ::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) != row)
            return;
        m_clicked = true;
        clickOn(form.GetDlgItem(F::IDC_CONVERT)->m_hWnd);
    }

    std::atomic<bool> m_done{false};
    bool m_clicked = false;
    std::thread m_thread;
};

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
        ui::SetFileDialogHook({});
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

TEST_F(ConvertFormTest, FilesComeByTheDialogAndByADrop)
{
    const std::string tone = source("tone.wav");
    // The open chooser takes a file only once its folder has loaded: the
    // choice is repeated until the file is taken (the chooser closes
    // before the entry is added).
    wxTimer retry;
    ui::SetFileDialogHook([&](ui::FileDialogDriver& dialog) {
        EXPECT_TRUE(dialog.Request().mustExist);
        retry.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!form->Entries().empty())
                return retry.Stop();
            dialog.Choose(tone);
        });
        retry.Start(200);
    });
    ASSERT_TRUE(clickToolButton(form->ToolBar(), F::ID_ADD_FILES));
    ASSERT_TRUE(waitFor([&] { return form->Entries().size() == 1; }));
    drop({source("a.mp3")});
    const ConvertFileEntry& wav = form->Entries()[0];
    const ConvertFileEntry& mp3 = form->Entries()[1];
    EXPECT_EQ(wav.path, tone);
    EXPECT_EQ(wav.channels, "2 (Estéreo)");
    EXPECT_EQ(wav.sampleRate, "44 kHz");
    EXPECT_EQ(wav.bitRate, "1411 kBits/s");
    EXPECT_EQ(mp3.bitRate, "128 kBits/s");
    EXPECT_NE(mp3.type.find("MPEG"), std::string::npos) << mp3.type;
    EXPECT_EQ(::SendMessage(item(F::IDC_LIST), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(images(), (std::vector<int>{F::kImageWaiting, F::kImageWaiting}));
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
}

TEST_F(ConvertFormTest, ADamagedFileFailsAndTheRunGoesOn)
{
    drop({source("damaged.mp3"), source("tone.wav")});
    chooseFormat(F::IDC_WAV);
    convert();
    EXPECT_EQ(images(), (std::vector<int>{F::kImageFailed, F::kImageConverted}));
    EXPECT_TRUE(std::filesystem::exists(out.file("tone.wav")));
}

TEST_F(ConvertFormTest, NothingToConvertOrNoEncoder)
{
    convert();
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

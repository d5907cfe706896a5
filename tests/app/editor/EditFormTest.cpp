// The audio editor form inside the real main window: over a recording
// control (the real control with its calls noted and failures scripted)
// with scripted questions and file dialogs, and over the real control with
// a tagged MP3 made by lame, what it saves read back by ffprobe.
#include "app/Aurivo.h"
#include "app/MainFrame.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/editor/EditCommands.h"
#include "app/editor/EditForm.h"
#include "platform/audiocontrols/AudioControlObject.h"
#include "platform/audiocontrols/AudioEditorControl.h"
#include "platform/audiofile/AudioFile.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/win/Profile.h"
#include "platform/win/WideText.h"
#include "support/CommandOutput.h"
#include "support/FileSizeLimit.h"
#include "support/RegistryEnv.h"
#include "support/TaggedAudio.h"
#include "support/TempDir.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using namespace editcmd;

// The real control, its calls noted; a save fails with the code set.
class RecordingEditor : public CAudioEditor2 {
public:
    // Static because the control is made by a registered class factory, out of the test's reach.
    // SetUp clears both members, or one test's calls and failure code would carry over to the
    // next.
    static inline std::vector<std::string> calls;
    static inline LONG saveFailure = 0;

    // The real call is an argument of Note, so it has finished before its name is added to the
    // list. Save works the other way round and notes itself first.
    HRESULT Open(const WCHAR* p, LONG f) override { return Note("open", CAudioEditor2::Open(p, f)); }
    HRESULT New(LONG r, LONG c) override { return Note("new " + std::to_string(r) + " " + std::to_string(c), CAudioEditor2::New(r, c)); }
    HRESULT Save(const WCHAR* p, LONG s, LONG f) override
    {
        calls.push_back("save " + ToNarrowText(p));
        // With a code set, the real save is skipped and no file is written. The caller gets a
        // plain E_FAIL and has to fetch the code through get_LastError.
        if (!saveFailure)
            return CAudioEditor2::Save(p, s, f);
        failed = saveFailure;
        return E_FAIL;
    }
    HRESULT get_LastError(LONG* error) override
    {
        *error = failed;
        return S_OK;
    }
    // Play, Record, Pause and Resume are noted and answered with S_OK without reaching the real
    // control, so these tests neither play nor record sound. Stop, Cut and ZoomIn do go through.
    HRESULT Play(LONG m) override { return Note("play", S_OK, m); }
    HRESULT Record(LONG m) override { return Note("record", S_OK, m); }
    HRESULT Stop() override { return Note("stop", CAudioEditor2::Stop()); }
    HRESULT Pause() override { return Note("pause", S_OK); }
    HRESULT Resume() override { return Note("resume", S_OK); }
    HRESULT Cut() override { return Note("cut", CAudioEditor2::Cut()); }
    HRESULT ZoomIn() override { return Note("zoom in", CAudioEditor2::ZoomIn()); }

private:
    // The default of -99 marks a call without a mode: Play(1) is noted as "play 1", Pause() as
    // "pause".
    HRESULT Note(const std::string& call, HRESULT hr, LONG mode = -99)
    {
        calls.push_back(mode == -99 ? call : call + " " + std::to_string(mode));
        return hr;
    }
    LONG failed = 0;
};

// A file the dialog gives: the path and the filter pair chosen; none cancels.
struct Choice {
    std::string path;
    int filter = 0;
};

// Stands in for the user: questions and file dialogs are answered from queues, and what was asked
// is kept for the checks. The members are static because the main window gets the form from a
// factory, so the script has to be in place before the form exists.
class ScriptedForm : public CEditForm {
public:
    static inline std::deque<int> answers;
    static inline std::vector<UINT> asked;
    static inline std::deque<Choice> files;
    static inline std::vector<std::string> filters;

protected:
    int AskUser(UINT id, UINT) override
    {
        asked.push_back(id);
        // A question that no test has scripted is answered No and still recorded, so an unexpected
        // one shows up in the list without blocking the run.
        if (answers.empty())
            return IDNO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool ChooseFile(bool, const std::string& filter, const std::string&, std::string& path, int& index) override
    {
        filters.push_back(filter);
        // An empty queue and an entry without a path both cancel the dialog. The entry is used up
        // by that, which lets a test script a cancel followed by a real choice; an empty deque
        // must not be popped.
        if (files.empty() || files.front().path.empty()) {
            if (!files.empty())
                files.pop_front();
            return false;
        }
        path = files.front().path;
        index = files.front().filter;
        files.pop_front();
        return true;
    }
};

// Answers the application's own questions with OK, so that no message box holds up a test.
struct QuietApp : CAurivoApp {
    int AskUser(UINT, UINT) override { return IDOK; }
};

// Runs the editor form in a real main window. A test calls Start, queues answers and files, sends
// commands as button clicks, and then looks at the form, the recorded questions and calls, and the
// files written.
class EditFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The audio files are made once for the suite by outside tools. The tests open them but
        // save into their own directory, so they stay as they were made.
        fixtures = new TempDir;
        const std::string wav = fixtures->file("tone.wav");
        std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3 sine 440 tremolo 2 70 gain -3").c_str());
        // With an ID3v1 tag alone, the metadata is the last 128 bytes of the file, which is the
        // part that Tail reads.
        std::system(("lame --quiet -b 128 --id3v1-only --tt Melodie --ta Varnholt '" + wav + "' '" +
                     fixtures->file("a.mp3") + "'").c_str());
        tagged::Make(fixtures->file("tagged.mp3"));
    }
    static void TearDownTestSuite()
    {
        delete fixtures;
        fixtures = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        CoInitializeEx(nullptr, 0x2); // as the application base does before InitInstance
        ScriptedForm::answers.clear();
        ScriptedForm::asked.clear();
        ScriptedForm::files.clear();
        ScriptedForm::filters.clear();
        RecordingEditor::calls.clear();
        RecordingEditor::saveFailure = 0;
        ClearTaskForms();
        RegisterEditForm();
        // Comes after RegisterEditForm, so that the scripted form is the one made for TASK_EDIT.
        RegisterTaskForm(TASK_EDIT, [] { return std::make_unique<ScriptedForm>(); });
    }
    void TearDown() override
    {
        // Some tests destroy the window themselves, hence the check. The window goes before the
        // forms and the control class are unregistered, and a form that is still modified may ask
        // its question here, which the script answers.
        if (app.m_pMainFrame && app.m_pMainFrame->IsWindow())
            app.m_pMainFrame->DestroyWindow();
        ClearTaskForms();
        // The control class, the encoder switch and the sample budget outlive a single test. They
        // are reset here and not in the tests, so the reset also happens when an ASSERT ends a
        // test early.
        com::UnregisterClass(CLSID_AudioEditor2);
        audiofile::HideMp3Encoder(false);
        AudioDocument::SetSampleBudget(0);
    }
    // The main window with the editor form; the recording control or the real one.
    void Start(bool recording)
    {
        if (recording) {
            RegisterAudioControls();
            // The real control's registration is removed first and the recording one put in its
            // place. This has to happen before InitInstance, which builds the window whose form
            // holds the control.
            com::UnregisterClass(CLSID_AudioEditor2);
            com::RegisterClass(CLSID_AudioEditor2, &CreateAudioControlObject<RecordingEditor>);
        }
        WriteProfileInt("Settings", "FirstTimeRun", 0);
        // The setting is the task number plus one, and it is written before InitInstance so that
        // the window starts with the editor form in its second pane.
        WriteProfileInt("", "StartWithProjectType", TASK_EDIT + 1);
        ASSERT_TRUE(app.InitInstance());
        // The cast gives null if another form was opened, so the next check also proves that the
        // start setting worked.
        form = dynamic_cast<CEditForm*>(app.m_pMainFrame->GetSplitter()->GetSecondPane());
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->Control(), nullptr);
    }
    // SendMessage returns after the command has been handled, so the tests can check the result on
    // the next line without running the event loop.
    void Command(UINT id) { ::SendMessage(form->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // The cast down to the class is unchecked. It holds for the recording control because that
    // derives from CAudioEditor2; a replacement control has to do the same.
    CAudioEditor2* Editor() const { return static_cast<CAudioEditor2*>(static_cast<IAudioEditor2*>(form->Control())); }
    std::string Text(UINT id) const { return form->GetDlgItemText(int(id)); }
    std::string Tail(const std::string& path) const { return CommandOutput("tail -c 128 '" + path + "'"); }

    static TempDir* fixtures;
    TempDir dir;
    RegistryEnv env;
    QuietApp app;
    CEditForm* form = nullptr;
};

TempDir* EditFormTest::fixtures = nullptr;

TEST_F(EditFormTest, WithoutADocumentOnlyPlayingPassesThrough)
{
    Start(true);
    // None of these may reach the control. The full list of calls compared further down starts
    // with "play 1", so a cut or zoom passed on here would show up in it.
    for (UINT id : {kCut, kPaste, kUndo, kUndo2, kZoomIn, kAmplifyUp, kNormalise, kFadeIn, kRevert})
        Command(id);
    EXPECT_FALSE(form->IsModified());
    Command(kPlay);
    Command(kPause);
    EXPECT_TRUE(form->IsPaused());
    Command(kPlay);
    EXPECT_FALSE(form->IsPaused());
    Command(kPause);
    Command(kPause);
    Command(kStop);
    // Seven commands give six calls from Play to Stop: play, pause, play while paused as resume,
    // pause, pause while paused as resume, stop.
    EXPECT_EQ(RecordingEditor::calls,
              (std::vector<std::string>{"play 1", "pause", "resume", "pause", "resume", "stop"}));
    RecordingEditor::calls.clear();
    // Recording without a document creates one first, at 44100 Hz in stereo, and then starts; the
    // list checks that order.
    Command(kRecord);
    EXPECT_EQ(RecordingEditor::calls, (std::vector<std::string>{"new 44100 2", "record 2"}));
    EXPECT_TRUE(form->IsDocumentOpen());
    EXPECT_TRUE(form->IsModified());
}

TEST_F(EditFormTest, TheModifiedFlagAndTheQuestionBeforeNewAndOpen)
{
    Start(true);
    Command(kNew);
    EXPECT_TRUE(ScriptedForm::asked.empty()) << "nothing modified yet";
    EXPECT_TRUE(form->IsDocumentOpen());
    Command(kZoomIn);
    EXPECT_FALSE(form->IsModified()) << "zoom changes nothing";
    // Nothing has been selected, yet the flag is set: it follows the command, not a change in the
    // samples.
    Command(kCut);
    EXPECT_TRUE(form->IsModified());

    // Cancel at the question: nothing happens.
    ScriptedForm::answers = {IDCANCEL};
    Command(kNew);
    EXPECT_EQ(ScriptedForm::asked, (std::vector<UINT>{2185}));
    EXPECT_TRUE(form->IsModified());

    // Yes, then Cancel in the save dialog: the flag stays, so open asks again.
    ScriptedForm::answers = {IDYES};
    // Both entries cancel, so neither the save dialog nor an open dialog after it would get a
    // path.
    ScriptedForm::files = {Choice{}, Choice{}};
    Command(kOpen);
    EXPECT_TRUE(form->IsModified());
    ScriptedForm::answers = {IDNO};
    ScriptedForm::files = {Choice{fixtures->file("tone.wav"), 1}};
    Command(kOpen);
    // One question from the cancelled New and one from each of the two opens. The No at the last
    // one lets the file replace the modified document.
    EXPECT_EQ(ScriptedForm::asked, (std::vector<UINT>{2185, 2185, 2185}));
    EXPECT_FALSE(form->IsModified());
    // The fixture lasts 3 seconds at 44100 Hz, and 3 × 44100 = 132300. A stereo pair counts as one
    // sample here.
    EXPECT_NE(Text(CEditForm::IDC_FORMAT).find(" 3.00 sec; 132300 Samples"), std::string::npos)
        << Text(CEditForm::IDC_FORMAT);
    EXPECT_NE(ScriptedForm::filters.back().find("Todos los ficheros de Audio (*.mp3;*.mp2;*.mpeg;*.ogg;"),
              std::string::npos);
}

// Every editing command marks the saved document modified, and then a new
// document asks first; after a save nothing is asked, not at the close
// either.
TEST_F(EditFormTest, EveryEditingCommandMarksTheDocumentModifiedUntilTheNextSave)
{
    Start(true);
    ScriptedForm::files = {Choice{fixtures->file("tone.wav"), 1}};
    Command(kOpen);
    ASSERT_TRUE(form->IsDocumentOpen());
    // Copy, undo and redo are in the table too: the form marks the document for them just as for
    // the commands that change samples.
    const struct {
        UINT id;
        const char* name;
    } commands[] = {
        {kCopy, "copy"}, {kCut, "cut"}, {kPaste, "paste"}, {kUndo, "undo"}, {kUndo2, "redo"},
        {kAmplifyUp, "amplify +"}, {kAmplifyDown, "amplify -"}, {kSilence, "silence"}, {kFadeIn, "fade in"},
        {kFadeOut, "fade out"}, {kInvert, "invert"}, {kNormalise, "normalise"}, {kRevert, "revert"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        // Every pass saves to the same file, which clears the flag the command before it had set.
        // Without that, the check after the command would prove nothing.
        ScriptedForm::files = {Choice{dir.file("saved.wav"), 4}};
        Command(kSave);
        ASSERT_FALSE(form->IsModified()) << "the save left the document modified";
        Editor()->Select(4410, 22050);
        Command(command.id);
        EXPECT_TRUE(form->IsModified());
        ScriptedForm::asked.clear();
        // Cancel keeps the document open, so the next pass has something to save and to edit.
        ScriptedForm::answers = {IDCANCEL};
        Command(kNew);
        EXPECT_EQ(ScriptedForm::asked, (std::vector<UINT>{2185})) << "a new document did not ask first";
    }
    ScriptedForm::files = {Choice{dir.file("saved.wav"), 4}};
    Command(kSave);
    // The passes above left their last question in the list. It is emptied so that a question at
    // the close would stand alone.
    ScriptedForm::asked.clear();
    app.m_pMainFrame->DestroyWindow();
    EXPECT_TRUE(ScriptedForm::asked.empty()) << "the close asked about a saved document";
}

TEST_F(EditFormTest, SaveNamesTheFileByTheFilterAndSetsTheFormats)
{
    Start(true);
    ScriptedForm::files = {Choice{fixtures->file("tone.wav"), 1}};
    Command(kOpen);
    // A reference into the control, so the checks below see what the saves change. The values set
    // here differ from the expected ones; otherwise a save that set nothing would pass.
    audioeditor::OutputSettings& settings = Editor()->OutputSettings();
    settings.wmaKbits = 128;
    settings.pcm = {8000, 1, 8};
    // One entry for each of the three saves. The first has no extension and gets .ogg from filter
    // 2; the other two already carry theirs.
    ScriptedForm::files = {Choice{dir.file("song"), 2}, Choice{dir.file("w.wma"), 3}, Choice{dir.file("p.wav"), 4}};
    Command(kSave);
    EXPECT_EQ(form->CurrentPath(), dir.file("song.ogg"));
    EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries stream=codec_name -of default=nw=1:nk=1 '" +
                            dir.file("song.ogg") + "'"),
              "vorbis\n");
    // The second save takes w.wma and brings the WMA rate from 128 down to 48. The third takes
    // p.wav and replaces 8000 Hz, mono, 8 bits with 44100 Hz, stereo, 16 bits.
    Command(kSave);
    EXPECT_EQ(settings.wmaKbits, 48);
    Command(kSave);
    EXPECT_EQ(settings.pcm.rate, 44100);
    EXPECT_EQ(settings.pcm.channels, 2);
    EXPECT_EQ(settings.pcm.bits, 16);
}

TEST_F(EditFormTest, SaveFailuresAreMappedToTheirMessages)
{
    Start(true);
    Command(kNew);
    struct Case {
        LONG code;
        UINT message;
    };
    // Save returns the same E_FAIL in all three cases, so the different messages show that the
    // form asks the control for its error code.
    for (const Case& c : {Case{-17, 2460}, Case{-13, 2461}, Case{-5, 2341}}) {
        ScriptedForm::asked.clear();
        RecordingEditor::saveFailure = c.code;
        ScriptedForm::files = {Choice{dir.file("x.ogg"), 0}};
        Command(kSave);
        EXPECT_EQ(ScriptedForm::asked, (std::vector<UINT>{c.message})) << c.code;
        EXPECT_FALSE(form->IsSaveRequested()) << "a failed save requests nothing";
    }
    // Without an MP3 codec the warning comes first and the save goes on.
    app.m_Mp3Codecs.m_bLameFound = FALSE;
    app.m_Mp3Codecs.m_bL3CodecpOpened = FALSE;
    RecordingEditor::saveFailure = 0;
    ScriptedForm::asked.clear();
    RecordingEditor::calls.clear();
    ScriptedForm::files = {Choice{dir.file("n.mp3"), 1}};
    Command(kSave);
    EXPECT_EQ(ScriptedForm::asked, (std::vector<UINT>{2460}));
    // The control notes a save before it carries it out, so this proves that the save was
    // attempted, not that it succeeded.
    EXPECT_EQ(RecordingEditor::calls, (std::vector<std::string>{"save " + dir.file("n.mp3")}));
}

TEST_F(EditFormTest, DestroyingAModifiedFormAsksAndSaves)
{
    Start(true);
    ScriptedForm::files = {Choice{fixtures->file("tone.wav"), 1}};
    Command(kOpen);
    Command(kAmplifyDown);
    // The question comes up while the window is being destroyed, so both the answer and the file
    // have to be queued beforehand.
    ScriptedForm::answers = {IDYES};
    ScriptedForm::files = {Choice{dir.file("kept.wav"), 4}};
    app.m_pMainFrame->DestroyWindow();
    EXPECT_EQ(ScriptedForm::asked, (std::vector<UINT>{2185}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("kept.wav")));
}

// The real control: a drag selects, the cut button cuts, the tag of the
// opened MP3 follows the save as MP3 and nothing else.
TEST_F(EditFormTest, TheTagOfTheOpenedMp3FollowsASaveAsMp3)
{
    Start(false);
    ScriptedForm::files = {Choice{fixtures->file("a.mp3"), 1}};
    Command(kOpen);
    ASSERT_TRUE(form->IsDocumentOpen());
    // Taken before the cut, so that the new length can be compared with it. LONG keeps the
    // subtraction further down signed.
    const LONG before = LONG(Editor()->Document().Frames());
    HWND editor = form->GetDlgItem(CEditForm::IDC_EDITOR)->m_hWnd;
    RECT r;
    ::GetClientRect(editor, &r);
    wxWindow* widget = WxWidgetOf(editor);
    // Simulated mouse input goes to whatever window lies under the pointer, so the main window is
    // brought to the front first.
    wxGetTopLevelParent(widget)->Raise();
    pump(100);
    wxUIActionSimulator sim;
    sim.MouseMove(widget->ClientToScreen(wxPoint(r.right / 4, r.bottom / 2)));
    pump(40);
    sim.MouseDown();
    // Drags from a quarter to half of the width in steps of 30 pixels. At a width of 800 that is
    // 200, 230 and so on up to 380; the event loop runs after each step so that the control sees
    // the movement.
    for (int x = r.right / 4; x <= r.right / 2; x += 30) {
        sim.MouseMove(widget->ClientToScreen(wxPoint(x, r.bottom / 2)));
        pump(20);
    }
    sim.MouseUp();
    pump(80);
    ASSERT_GT(Editor()->Document().Selection().Frames(), 0u);
    CToolBar* upper = nullptr;
    // Looks for the toolbar that has a cut button among the form's direct children; CommandToIndex
    // is negative for a bar without it.
    for (CWnd* child = form->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        if (auto* bar = dynamic_cast<CToolBar*>(child); bar && bar->CommandToIndex(kCut) >= 0)
            upper = bar;
    ASSERT_NE(upper, nullptr);
    // Read before the cut, because the check afterwards needs the number of frames that were
    // selected.
    const std::size_t selected = Editor()->Document().Selection().Frames();
    RECT client;
    app.m_pMainFrame->GetClientRect(&client);
    // The picture is kept for viewing. The test merely requires that a valid image was taken.
    ScreenShotOfClient(app.m_pMainFrame->m_hWnd, client.right, client.bottom, artifactPath("editor-form.png"),
                       [](const wxImage& shot) { return shot.IsOk(); });
    ASSERT_TRUE(clickToolButton(*upper, kCut));
    // A click on the real button arrives through the event loop, unlike the commands sent
    // directly, so the result has to be waited for.
    EXPECT_TRUE(waitFor([&] { return LONG(Editor()->Document().Frames()) == before - LONG(selected); }));
    EXPECT_TRUE(form->IsModified());

    ScriptedForm::files = {Choice{dir.file("b.mp3"), 1}, Choice{dir.file("b.wav"), 4}};
    Command(kSave);
    // All 128 bytes have to match, so the tag is carried over as it was and not rebuilt from its
    // fields.
    EXPECT_EQ(Tail(dir.file("b.mp3")), Tail(fixtures->file("a.mp3")));
    EXPECT_EQ(Tail(dir.file("b.mp3")).substr(0, 3), "TAG");
    EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 '" +
                            dir.file("b.mp3") + "'"),
              "Melodie\n");
    Command(kSave);
    EXPECT_NE(Tail(dir.file("b.wav")).substr(0, 3), "TAG");

    // New keeps the tag of the file opened last.
    Command(kNew);
    ScriptedForm::files = {Choice{dir.file("c.mp3"), 1}};
    Command(kSave);
    EXPECT_EQ(Tail(dir.file("c.mp3")), Tail(fixtures->file("a.mp3")));

    // A failed save, then an effect: no file gets a tag.
    const auto size = std::filesystem::file_size(dir.file("b.mp3"));
    // The size of b.mp3 was taken just before. If the failed save left a tag waiting, the effect
    // that follows could add it to the MP3 saved earlier, and the size would grow.
    ScriptedForm::files = {Choice{dir.file("b.cda"), 0}};
    Command(kSave);
    EXPECT_EQ(ScriptedForm::asked.back(), 2461u);
    Command(kNormalise);
    EXPECT_EQ(std::filesystem::file_size(dir.file("b.mp3")), size);
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.cda")));
}

// A disk that fills up at the tag of a saved MP3: the user is told, and no
// part of a tag stays behind.
TEST_F(EditFormTest, AnMp3TagThatCannotBeWrittenIsReported)
{
    Start(false);
    ScriptedForm::files = {Choice{fixtures->file("a.mp3"), 1}};
    Command(kOpen);
    ASSERT_TRUE(form->IsDocumentOpen());
    ScriptedForm::files = {Choice{dir.file("whole.mp3"), 1}};
    Command(kSave);
    // The size of a complete save, tag included, is the measure for the limit. The same document
    // is saved again below, so the audio part takes up the same space.
    const auto tagged = std::filesystem::file_size(dir.file("whole.mp3"));
    ASSERT_EQ(Tail(dir.file("whole.mp3")).substr(0, 3), "TAG");
    ScriptedForm::asked.clear();
    ScriptedForm::files = {Choice{dir.file("full.mp3"), 1}};
    {
        // One byte short of the full size leaves room for 127 of the tag's 128 bytes. The expected
        // size is the full one minus 128, so even the part that fits must be gone. The limit ends
        // with the block, before the checks.
        FileSizeLimit disk(tagged - 1);
        Command(kSave);
    }
    EXPECT_EQ(ScriptedForm::asked, std::vector<UINT>{2341});
    EXPECT_EQ(std::filesystem::file_size(dir.file("full.mp3")), tagged - 128);
}

// A save onto a disk that fills up (a small file system of its own) says
// that the disk is full.
TEST_F(EditFormTest, ASaveOntoAFullDiskSaysTheDiskIsFull)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system is mounted by root only";
    const std::string disk = dir.file("lleno");
    std::filesystem::create_directory(disk);
    // The document needs far more than 128 KB: 132300 frames of 4 bytes are 529200 bytes.
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k"), 0) << std::strerror(errno);
    Start(false);
    ScriptedForm::files = {Choice{fixtures->file("tone.wav"), 0}};
    Command(kOpen);
    // Kept in a variable and checked after the unmount, since an ASSERT failing here would end the
    // test with the file system still mounted inside the temporary directory.
    const bool open = form->IsDocumentOpen();
    ScriptedForm::asked.clear();
    ScriptedForm::files = {Choice{disk + "/tono.wav", 0}};
    Command(kSave);
    ::umount2(disk.c_str(), MNT_DETACH);
    ASSERT_TRUE(open);
    EXPECT_EQ(ScriptedForm::asked, std::vector<UINT>{2601});
}

// An MP3 whose ID3v2 and ID3v1 tags a peer wrote, cut and saved as MP3
// and as Ogg Vorbis: each keeps every tag as its peer lists it.
TEST_F(EditFormTest, TheOpenedFilesTagsFollowEverySave)
{
    Start(false);
    ScriptedForm::files = {Choice{fixtures->file("tagged.mp3"), 1}};
    Command(kOpen);
    ASSERT_TRUE(form->IsDocumentOpen());
    // Cuts the first second, so the tags have to survive a save of edited audio and not a plain
    // copy of the file.
    ASSERT_EQ(Editor()->Select(0, 44100), S_OK);
    Command(kCut);
    ScriptedForm::files = {Choice{dir.file("b.mp3"), 1}, Choice{dir.file("b.ogg"), 2}};
    Command(kSave);
    Command(kSave);
    for (const std::string& saved : {dir.file("b.mp3"), dir.file("b.ogg")}) {
        // The expected lines depend on the file that was saved, as the listing for MP3 and the one
        // for Ogg Vorbis need not be the same.
        const std::string listing = tagged::PeerListing(saved);
        for (const std::string& line : tagged::ListedAs(saved))
            EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    }
    EXPECT_EQ(Tail(dir.file("b.mp3")), Tail(fixtures->file("tagged.mp3"))) << "and the ID3v1 tag at its end";
}

// An open that fails says why: not audio, damaged, not there.
TEST_F(EditFormTest, AFileThatCannotBeOpenedSaysWhy)
{
    Start(false);
    // Plain text under an .mp3 name: the message has to come from the contents, not from the
    // extension.
    std::ofstream(dir.file("notes.mp3")) << "Lista de la compra: pan, leche.\n";
    const std::string ogg = dir.file("whole.ogg");
    ASSERT_EQ(std::system(("oggenc -Q '" + fixtures->file("tone.wav") + "' -o '" + ogg + "'").c_str()), 0);
    std::string bytes = CommandOutput("cat '" + ogg + "'");
    // Overwrites bytes 200 to 2999. The first Ogg page, with the Vorbis identification header,
    // lies before them and stays intact, so the file is still known as Ogg and is reported as
    // damaged, not as something other than audio.
    std::fill(bytes.begin() + 200, bytes.begin() + 3000, char(0xA5));
    std::ofstream(dir.file("broken.ogg"), std::ios::binary) << bytes;
    const struct {
        std::string path;
        UINT message;
    } cases[] = {{dir.file("notes.mp3"), 2480}, {dir.file("broken.ogg"), 2481}, {dir.file("missing.wav"), 2341}};
    for (const auto& c : cases) {
        ScriptedForm::asked.clear();
        ScriptedForm::files = {Choice{c.path, 1}};
        Command(kOpen);
        EXPECT_EQ(ScriptedForm::asked, std::vector<UINT>{c.message}) << c.path;
        EXPECT_FALSE(form->IsDocumentOpen()) << c.path;
    }
}

// An effect the memory is too small for says so and leaves the document
// as it was, unmodified.
TEST_F(EditFormTest, ACommandWithoutMemorySaysSo)
{
    Start(false);
    ScriptedForm::files = {Choice{fixtures->file("tone.wav"), 1}};
    Command(kOpen);
    ASSERT_TRUE(form->IsDocumentOpen());
    const AudioDocument& document = Editor()->Document();
    const std::vector<int16_t> before = document.Read(0, document.Frames());
    // Set after the open, so that loading is not limited. The budget is the document's own samples
    // plus 1000, too little for an effect that needs a second copy of them.
    AudioDocument::SetSampleBudget(before.size() + 1000);
    for (UINT command : {kAmplifyUp, kNormalise, kFadeIn}) {
        ScriptedForm::asked.clear();
        Command(command);
        EXPECT_EQ(ScriptedForm::asked, std::vector<UINT>{2482}) << command;
        EXPECT_FALSE(form->IsModified()) << command;
        EXPECT_TRUE(document.Read(0, document.Frames()) == before) << command;
    }
    // Zero lifts the limit. The same command then works without a question, which shows that the
    // budget alone had stopped it.
    AudioDocument::SetSampleBudget(0);
    ScriptedForm::asked.clear();
    Command(kAmplifyUp);
    EXPECT_TRUE(ScriptedForm::asked.empty());
    EXPECT_TRUE(form->IsModified());
}

} // namespace

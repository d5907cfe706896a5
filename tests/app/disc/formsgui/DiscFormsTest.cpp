// The burn and erase forms inside the real main window, to image-backed
// writers, driven with real clicks and keys: what they write is read back by
// xorriso, isoinfo and cd-paranoia.
#include "app/Aurivo.h"
#include "app/MainFrame.h"
#include "app/SettingsForms.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/TasksPaneView.h"
#include "app/disc/BlankDiscForm.h"
#include "app/disc/CDBurnForm.h"
#include "app/disc/CDCopyForm.h"
#include "app/disc/CopyEngineModule.h"
#include "../copy/CopyDrives.h"
#include "app/disc/DiscForms.h"
#include "platform/discdevice/DiscFixtures.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/win/Profile.h"
#include "support/RegistryEnv.h"
#include "support/TraceCapture.h"
#include "vrx/discdevice/BurnerGrabberEx.h"
#include "vrx/discdevice/Devices.h"
#include "vrx/gui/BoxAnswerer.h"
#include "vrx/controls/gui/BrowseTesting.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

using namespace discfixtures;

namespace {

using B = CCDBurnForm;
using E = CBlankDiscForm;
using C = CCDCopyForm;

// The copy engine's window, when shown.
wxDialog* OperateWindow()
{
    // The window is recognised by its type, by being shown and by its exact title, so null means
    // both "not opened yet" and "closed or hidden again". CloseOperateWindow and the copy tests
    // rely on that; a change of the title text would make them see no window at all.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->GetTitle() == "Copiar Audio CD")
            return d;
    return nullptr;
}

// The text of the framework's message box on screen, empty when none is.
std::string BoxOnScreen()
{
    // A message box is recognised by a child control with the id of the box's text. Top-level
    // windows without a handle, without that control or not on screen are passed over. The timers
    // of the cancel and stop tests call this repeatedly and take an empty string as "not yet", so
    // a box with an empty text would count as no box.
    for (wxWindow* top : wxTopLevelWindows) {
        HWND box = WindowOfWidget(top);
        HWND label = box ? ::GetDlgItem(box, IDC_VRXMB_TEXT) : nullptr;
        if (label && top->IsShownOnScreen())
            return GetWindowTextString(label);
    }
    return {};
}

// The track lines of cd-info's table of contents of a cue sheet.
std::vector<std::string> TocLines(const std::string& cue)
{
    std::vector<std::string> lines;
    // Only track and lead-out lines are kept. Other output, such as headings that may depend on
    // the sheet's path, drops out, so the tables of two cue sheets in different folders can be
    // compared directly.
    std::istringstream in(discfixtures::Run("cd-info --no-cddb --no-device-info -q --cue-file " + Quote(cue)).output);
    for (std::string line; std::getline(in, line);)
        if (line.find(": ") != std::string::npos && (line.find(" audio ") != std::string::npos ||
                                                     line.find("leadout") != std::string::npos))
            lines.push_back(line);
    return lines;
}

// The engine where the program loads it: in the program folder.
void PlaceCopyEngine()
{
    // An engine already in the program folder is left alone; a symbolic link is made only when
    // nothing is there. Both file system calls report through ec, so neither throws out of a test.
    const std::string path = CopyEngineModule::DefaultPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        std::filesystem::create_symlink(MXPARSER_PATH, path, ec);
}

// The texts of a progress dialog's log, in order.
std::vector<std::string> logLines(CVRXTaskProgressDialog& dialog)
{
    std::vector<std::string> lines;
    const LRESULT rows = dialog.Log().SendMessage(LVM_GETITEMCOUNT);
    for (int row = 0; row < rows; ++row) {
        char text[256] = {};
        // The request names column 2, the one that holds the message text. The buffer is zeroed
        // for each row, so a row without text gives an empty string, and a message of 256 bytes or
        // more comes back cut to fit.
        LVITEMA entry{LVIF_TEXT, row, 2, 0, 0, text, sizeof text};
        dialog.Log().SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&entry));
        lines.emplace_back(text);
    }
    return lines;
}

// Closes the copy engine's window with its button.
void CloseOperateWindow()
{
    wxDialog* window = OperateWindow();
    if (!window)
        return;
    // The click is handed straight to the button's handlers, so it does not depend on where the
    // window lies or what covers it. The wait afterwards matters: the window must be gone before
    // the fixture takes down the main window. With no window open the function does nothing.
    for (wxWindow* child : window->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child)) {
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            button->ProcessWindowEvent(click);
        }
    EXPECT_TRUE(waitFor([] { return OperateWindow() == nullptr; }));
}

// Questions that go through AskUser are answered "no" at once, so starting and closing the
// application cannot stop in a modal prompt. Boxes raised with AfxMessageBox do not pass here;
// tests that expect one answer it with a BoxAnswerer.
struct QuietApp : CAurivoApp {
    int AskUser(UINT, UINT) override { return IDNO; }
};

// Gives each test its own registry, temporary folder, image-backed writer and application object.
// A test first sets its drives and profile values, then calls start, and from there works on the
// form in the splitter's second pane. Helpers that use form() need a successful start; those that
// use burn() also need the burn form to be the one shown.
class DiscForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        // The form registrations outlive a single test, so they are cleared before the forms are
        // registered again, and once more in TearDown.
        ClearTaskForms();
        RegisterSettingsForms();
        RegisterDiscForms();
        // The disc layer's questions, as the application's start-up installs them.
        Dravix::SetDiscMessageBox([](UINT id, UINT type) { return AfxMessageBox(id, type); });
        // The writer's file is only named here, not created. A test that needs an already written
        // disc puts bytes into the path held in disc itself.
        useWriter(dir.file("disc.img"));
    }
    void TearDown() override
    {
        std::system("xdotool mouseup 1 2>/dev/null"); // nothing stays pressed for the next test
        Dravix::SetDiscMessageBox(nullptr);
        // A skipped test, or one that failed before start, has no main window, so the pointer and
        // the window are both checked. The window goes before the form registrations are cleared.
        if (app.m_pMainFrame && app.m_pMainFrame->IsWindow())
            app.m_pMainFrame->DestroyWindow();
        ClearTaskForms();
    }
    // Points the device layer at one image-backed writer and remembers its path, so that a test
    // can read back what was written. The rescan has to follow the change of the drive list, since
    // the device list was filled from the earlier one; call this before start so that the form
    // finds the new drive.
    void useWriter(const std::string& path)
    {
        disc = path;
        UseImageDrives("writer:" + disc);
        Dravix::theDevices().Rescan();
    }
    // Brings up the real main window on the wanted task. The profile keeps the start task one
    // higher than the task's own number, hence task + 1, and both values must be written before
    // InitInstance, which decides which form opens. The last assertion proves that the choice took
    // effect.
    void start(int task)
    {
        WriteProfileInt("Settings", "FirstTimeRun", 0);
        WriteProfileInt("", "StartWithProjectType", task + 1);
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(app.m_pMainFrame->GetTasksPaneView()->GetCurrentTask(), task);
    }
    // The pane is asked for anew on each call because a task switch puts another form there.
    // burn() and erase() therefore give null while a different form is shown, and a test that
    // needs a form after switching away must keep its pointer beforehand.
    CWnd* form() const { return app.m_pMainFrame->GetSplitter()->GetSecondPane(); }
    B* burn() const { return dynamic_cast<B*>(form()); }
    E* erase() const { return dynamic_cast<E*>(form()); }
    HWND item(UINT id) const { return form()->GetDlgItem(static_cast<int>(id))->m_hWnd; }
    std::string text(UINT id) const { return form()->GetDlgItemText(static_cast<int>(id)); }
    bool enabled(UINT id) const { return ::IsWindowEnabled(item(id)) != FALSE; }
    // Replaces an edit's text with real key presses: a click for the focus, End, then one
    // Backspace per byte of the old text. For accented text that is more presses than characters,
    // and the surplus finds an empty field. A colon is sent as Shift with the semicolon key, so
    // "a:b" becomes a, Shift+;, b.
    void type(UINT id, const std::string& keys)
    {
        clickOn(item(id));
        pressKey(WXK_END);
        for (std::size_t n = text(id).size(); n > 0; --n)
            pressKey(WXK_BACK);
        for (char c : keys)
            c == ':' ? pressKey(';', wxMOD_SHIFT) : pressKey(c);
    }
    // What a drop of the paths on the list hands the form.
    void drop(const std::vector<std::string>& paths)
    {
        burn()->DropTarget()->m_Names = paths;
        // The message is sent, not posted, so the form has taken the names when the call returns.
        // Measuring goes on afterwards in the background, which is why the wait is needed before a
        // test looks at sizes or at refused files.
        form()->SendMessage(B::WM_FILES_DROPPED, 0, 0);
        EXPECT_TRUE(waitFor([&] { return !burn()->IsMeasuring(); }, 20000)) << "the entries are not measured";
    }
    // Opens the browse dialog in the folder by the tool bar's add button,
    // lets act collect, presses OK and waits for the form to take count
    // more entries.
    void addThroughDialog(const std::string& folder, std::size_t count,
                          const std::function<void(CVrxBrowseForFilesDlg&)>& act)
    {
        const std::size_t before = burn()->Compilation().size();
        WriteProfileString("MRU", "DLG_0085_6D98", folder.c_str()); // the folder the form showed last
        // The browse object must exist before the button is clicked and live until the wait below
        // is over, as it is what works the dialog when it appears.
        WhenBrowseDialogShows browse([&](CVrxBrowseForFilesDlg& d) {
            act(d);
            clickOn(d.GetDlgItem(IDOK)->m_hWnd);
        });
        ASSERT_TRUE(clickToolButton(burn()->ToolBar(), B::IDC_ADD));
        // Both conditions are needed: the dialog was really worked, and the list grew by exactly
        // count. With one entry before and a count of 2, the wait ends at 3 entries and times out
        // at any other number.
        ASSERT_TRUE(waitFor([&] { return browse.ran && burn()->Compilation().size() == before + count; }, 20000));
        EXPECT_TRUE(waitFor([&] { return !burn()->IsMeasuring(); }, 20000)) << "the entries are not measured";
    }
    // Collects the file by a double click in the shell list.
    static void collectFile(CVrxBrowseForFilesDlg& d, const std::string& name)
    {
        const std::size_t before = d.Rows().size();
        clickRow(d.ShellList(), shellRow(d, name), false, true);
        EXPECT_TRUE(waitFor([&] { return d.Rows().size() == before + 1; })) << name;
    }
    // The form's controls of a job, its start among them: a run disables
    // every one until its dialog closes.
    std::vector<HWND> jobControls() const
    {
        std::vector<HWND> controls;
        if (burn()) {
            for (UINT id : {B::IDC_DRIVE, B::IDC_SPEED, B::IDC_AUDIO, B::IDC_DATA, B::IDC_EJECT, B::IDC_START})
                controls.push_back(item(id));
            controls.push_back(burn()->ToolBar().m_hWnd);
        } else if (erase()) {
            for (UINT id : {E::IDC_DRIVE, E::IDC_QUICK, E::IDC_FULL, E::IDC_EJECT_AFTER, E::IDC_EJECT, E::IDC_ERASE})
                controls.push_back(item(id));
        } else if (dynamic_cast<C*>(form())) {
            for (UINT id : {C::IDC_SOURCE, C::IDC_TARGET, C::IDC_IMAGE, C::IDC_START})
                controls.push_back(item(id));
        }
        return controls;
    }
    static std::vector<bool> enabledStates(const std::vector<HWND>& controls)
    {
        std::vector<bool> states;
        for (HWND control : controls)
            states.push_back(::IsWindowEnabled(control) != FALSE);
        return states;
    }
    // Runs the form's job to its end, takes the shot, closes the dialog.
    CVRXTaskProgressDialog::RunState runToEnd(UINT startId, CVRXTaskProgressDialog* (*dialogOf)(CWnd*),
                                              const char* shot = nullptr)
    {
        const std::vector<HWND> controls = jobControls();
        // The states are noted before the click because a control may already be disabled in the
        // form's present mode. After the run the controls must match this record; simply expecting
        // all of them enabled would be wrong.
        const std::vector<bool> before = enabledStates(controls);
        clickOn(item(startId));
        CVRXTaskProgressDialog* dialog = nullptr;
        EXPECT_TRUE(waitFor([&] { return (dialog = dialogOf(form())) != nullptr; }));
        // Without a dialog there is nothing to wait for. Running is returned because callers
        // expect an ended state, so their own comparison fails as well.
        if (!dialog)
            return CVRXTaskProgressDialog::Running;
        EXPECT_TRUE(app.m_bDiscJobBusy);
        EXPECT_FALSE(enabled(startId));
        EXPECT_EQ(enabledStates(controls), std::vector<bool>(controls.size(), false)) << "a job control is live";
        EXPECT_TRUE(waitFor([&] { return dialog->GetRunState() != CVRXTaskProgressDialog::Running; }, 60000));
        // The state is copied while the dialog still exists; after the click on its button below,
        // the pointer must not be used again.
        const CVRXTaskProgressDialog::RunState state = dialog->GetRunState();
        EXPECT_FALSE(::IsWindowVisible(dialog->GetDlgItem(CVRXTaskProgressDialog::IDC_REMAINING)->m_hWnd))
            << "an ended run shows a time left";
        if (shot)
            screenshot(shot, nullptr, dialog);
        clickOn(dialog->CancelButton().m_hWnd);
        EXPECT_TRUE(waitFor([&] { return dialogOf(form()) == nullptr; }));
        EXPECT_FALSE(app.m_bDiscJobBusy);
        EXPECT_TRUE(enabled(startId));
        EXPECT_EQ(enabledStates(controls), before) << "the job controls are not back as they were";
        return state;
    }
    int copyOperations() const { return dynamic_cast<C*>(form())->GetOperationCount(); }
    // Static, so that its address fits the plain function pointer that runToEnd takes. The cast is
    // not checked, so it may only be given the burn form; eraseDialog has the same rule for the
    // erase form.
    static CVRXTaskProgressDialog* burnDialog(CWnd* f) { return dynamic_cast<B*>(f)->ProgressDialog(); }
    static CVRXTaskProgressDialog* eraseDialog(CWnd* f) { return dynamic_cast<E*>(f)->ProgressDialog(); }
    // The form as the screen shows it: within the main window with the window
    // over its lower right part, or with the dialog beside it (the main window
    // moved left so that the task pane gives the dialog its room).
    void screenshot(const char* name, wxWindow* over = nullptr, CWnd* beside = nullptr)
    {
        wxWindow* frame = WxWidgetOf(app.m_pMainFrame->m_hWnd);
        wxWindow* shown = WxWidgetOf(form()->m_hWnd);
        if (beside) {
            RECT d, f;
            ::GetWindowRect(beside->m_hWnd, &d);
            ::GetWindowRect(form()->m_hWnd, &f);
            // The shift is how far the form, a gap of 8 pixels and the dialog would reach past the
            // right edge of the screen. With the form ending at 1000, a dialog 400 wide and a
            // screen of 1280, that is 1000 + 8 + 400 - 1280 = 128 pixels to the left; if all of it
            // fits, the shift is 0.
            const int shift = std::max(0, static_cast<int>(f.right + 8 + RectWidth(d)) - wxGetDisplaySize().x);
            RECT m;
            ::GetWindowRect(app.m_pMainFrame->m_hWnd, &m);
            app.m_pMainFrame->SetWindowPos(nullptr, m.left - shift, m.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            over = WxWidgetOf(beside->m_hWnd);
        }
        frame->Raise();
        pump(300);
        // With a dialog beside it only the form's own area is taken, and otherwise the whole main
        // window. This is computed after the move and the pump above, so that it uses the window's
        // final place.
        wxRect shot(beside ? shown->ClientToScreen(wxPoint(0, 0)) : frame->ClientToScreen(wxPoint(0, 0)),
                    beside ? shown->GetClientSize() : frame->GetClientSize());
        if (beside) {
            // The dialog is put 8 pixels right of the form, and the picture then grows by that gap
            // and the dialog's width. Its height becomes that of the taller of the two, so neither
            // is cut off.
            over->Move(shot.GetRight() + 8, shot.y);
            shot.width += 8 + over->GetSize().x;
            shot.height = std::max(shot.height, over->GetSize().y);
        } else if (over) {
            const wxSize size = over->GetSize();
            over->Move(shot.GetRight() - size.x - 16, shot.GetBottom() - size.y - 16);
        }
        if (over) {
            over->Raise();
            pump(500);
        }
        const std::string path = artifactPath(name);
        // The picture is cropped from the root window, so it shows what is really on screen,
        // including overlapping windows. That is why the windows are raised and given time to
        // paint first. The +repage drops the crop's offset from the saved file.
        const std::string command = "import -window root -crop " + std::to_string(shot.width) + "x" +
                                    std::to_string(shot.height) + "+" + std::to_string(shot.x) + "+" +
                                    std::to_string(shot.y) + " +repage '" + path + "'";
        wxImage image;
        // The picture is loaded only if the command succeeded, and loading it proves that a
        // readable PNG was written and not just that the tool returned 0.
        EXPECT_TRUE(std::system(command.c_str()) == 0 && image.LoadFile(path, wxBITMAP_TYPE_PNG)) << name;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // application goes while its temporary folder and registry still exist.
    RegistryEnv env;
    TempDir dir;
    std::string disc;
    QuietApp app;
};

TEST_F(DiscForms, BurnFormWritesADataCompilation)
{
    const std::string root = dir.file("tree");
    const DataTree tree = MakeDataTree(root);
    start(TASK_BURN);
    ASSERT_NE(burn(), nullptr);
    EXPECT_TRUE(::SendMessage(item(B::IDC_DATA), BM_GETCHECK, 0, 0) == BST_CHECKED);
    EXPECT_EQ(text(B::IDC_VOLUME), "MyDisc");
    // A file by a double click, then a folder dragged down, in the
    // dialog that collects folders too.
    addThroughDialog(root, 2, [&](CVrxBrowseForFilesDlg& d) {
        EXPECT_TRUE(d.m_bFoldersMode);
        collectFile(d, "zero.bin");
        dragWithXdotool(rowPoint(d.ShellList(), shellRow(d, "a")), screenCentre(d.SelectedList().m_hWnd), "mouseup 1");
        EXPECT_TRUE(waitFor([&] { return d.Rows().size() == 2; }, 10000));
    });
    drop({root + "/empty", root + "/Canción ñandú été.txt"});
    // The list keeps the order in which entries came: the file collected first, the folder dragged
    // after it, then the two dropped paths. A folder stays one entry and is not spread out into
    // its files.
    ASSERT_EQ(burn()->Compilation(), (std::vector<std::string>{root + "/zero.bin", root + "/a", root + "/empty",
                                                               root + "/Canción ñandú été.txt"}));
    // The size counts the files' contents, those inside the folder included. The 12 is "deep
    // inside" with its line end and the 8 is "acentos" with its line end, both read back from the
    // disc below.
    EXPECT_EQ(burn()->GetTotalSize(), 300000u + 12 + 5 + 8);
    type(B::IDC_VOLUME, "Fotos");
    EXPECT_EQ(runToEnd(B::IDC_START, &burnDialog, "burn-form.png"), CVRXTaskProgressDialog::Done);
    EXPECT_EQ(text(B::IDC_STATUS), "Grabación completada");

    std::set<std::string> expected = AllPaths(tree);
    // The two sets are compared as a whole, so an extra path on the disc fails the test just as a
    // missing one does.
    EXPECT_EQ(XorrisoPaths(disc), expected);
    const std::set<std::string> joliet = JolietPaths(disc);
    for (const char* path : {"a/b/c/deep.txt", "zero.bin", "empty", "Canción ñandú été.txt"})
        EXPECT_TRUE(joliet.count(path)) << path;
    // The Joliet tree keeps the files' version ";1"; isoinfo names in Latin-1.
    EXPECT_EQ(discfixtures::Run("isoinfo -J -x '/a/b/c/deep.txt;1' -i " + Quote(disc)).output, "deep inside\n");
    // The shell's printf turns the octal escapes into single Latin-1 bytes, for example 363 into
    // the accented o. Written directly, the name would reach isoinfo as UTF-8, as this source has
    // it, and would not match.
    EXPECT_EQ(discfixtures::Run("isoinfo -J -j iso8859-1 -x \"$(printf '/Canci\\363n \\361and\\372 \\351t\\351.txt;1')\" -i " +
                                Quote(disc))
                  .output,
              "acentos\n");
    ASSERT_TRUE(ExtractIso(disc, dir.file("out")));
    for (const auto& [rel, bytes] : tree.files)
        EXPECT_EQ(ReadWholeFile(dir.file("out/" + rel)), bytes) << rel;
    // The name typed as "Fotos" is looked for in capitals because the primary volume descriptor of
    // ISO 9660 keeps its identifier in upper case.
    EXPECT_NE(discfixtures::Run("isoinfo -d -i " + Quote(disc)).output.find("Volume id: FOTOS"), std::string::npos);
}

TEST_F(DiscForms, BurnFormWritesAnAudioCdThatRipsBack)
{
    ASSERT_TRUE(MakeTone(dir.file("a.wav"), 1.5, 440));
    ASSERT_EQ(discfixtures::Run("ffmpeg -y -f lavfi -i sine=frequency=660:duration=1 -ac 2 -ar 44100 -metadata "
                                "title=Segunda -metadata artist=Grupo " + Quote(dir.file("b.mp3")))
                  .status,
              0);
    start(TASK_BURN);
    clickOn(item(B::IDC_AUDIO));
    ASSERT_TRUE(waitFor([&] { return burn()->IsAudioMode(); }));
    // A folder is dropped together with a file: audio mode takes the file and leaves the folder
    // out, so one entry remains.
    drop({dir.file("a.wav"), dir.path()});
    ASSERT_EQ(burn()->Compilation().size(), 1u) << "the folder is not taken";
    addThroughDialog(dir.path(), 1, [&](CVrxBrowseForFilesDlg& d) {
        EXPECT_FALSE(d.m_bFoldersMode);
        EXPECT_EQ(shellRow(d, "disc.img"), -1) << "audio files only";
        collectFile(d, "b.mp3");
    });
    ASSERT_EQ(burn()->Compilation(), (std::vector<std::string>{dir.file("a.wav"), dir.file("b.mp3")}));
    EXPECT_EQ(runToEnd(B::IDC_START, &burnDialog), CVRXTaskProgressDialog::Done);
    EXPECT_EQ(text(B::IDC_STATUS), "Grabación completada");
    EXPECT_EQ(text(B::IDC_PROGRESS), "100 %");
    // For an audio disc the writer leaves a cue sheet beside its image, disc.cue for disc.img.
    // cd-info and cd-paranoia read that sheet as if it were a disc in a drive.
    const std::string cue = dir.file("disc.cue");
    ASSERT_TRUE(std::filesystem::exists(cue));
    const std::string info = discfixtures::Run("cd-info --no-cddb --no-device-info --cue-file " + Quote(cue)).output;
    // The CD-TEXT must come from the title and artist tags that ffmpeg put into the MP3, and it
    // must be on track 2, since that file was added second.
    EXPECT_NE(info.find("CD-TEXT for Track  2:\n\tTITLE: Segunda\n\tPERFORMER: Grupo"), std::string::npos) << info;
    const std::string sources[] = {RawSamples(dir.file("a.wav")),
                                   discfixtures::Run("ffmpeg -v quiet -i " + Quote(dir.file("b.mp3")) + " -f s16le -ac 2 -ar 44100 -")
                                       .output};
    for (int track = 1; track <= 2; ++track) {
        const std::string raw = dir.file("t" + std::to_string(track) + ".raw");
        discfixtures::Run("cd-paranoia -d " + Quote(cue) + " -r " + std::to_string(track) + " " + Quote(raw));
        // A track fills whole sectors, so the rip may be longer than its source and only the
        // beginning is compared. The first tone has 1.5 × 44100 × 4 = 264600 bytes, which is 112.5
        // sectors of 2352; it takes 113, and the last 1176 bytes are padding that must be zero.
        const std::string ripped = ReadWholeFile(raw), &source = sources[track - 1];
        ASSERT_GE(ripped.size(), source.size()) << track;
        EXPECT_EQ(ripped.substr(0, source.size()), source) << track;
        // The rest up to the next track is the sector's padding and the pause.
        EXPECT_EQ(ripped.find_first_not_of('\0', source.size()), std::string::npos) << track;
    }
}

TEST_F(DiscForms, BurnFormEndsFailedOnAWriterItCannotWrite)
{
    // No file can be created under /proc, so the writer's image cannot be opened for writing. This
    // holds for root too, unlike a folder that merely lacks write permission.
    useWriter("/proc/melodara-disc-" + std::to_string(::getpid()) + ".img");
    ASSERT_TRUE(MakeTone(dir.file("a.wav"), 1, 440));
    start(TASK_BURN);
    clickOn(item(B::IDC_AUDIO));
    drop({dir.file("a.wav")});
    EXPECT_EQ(runToEnd(B::IDC_START, &burnDialog), CVRXTaskProgressDialog::Failed);
    EXPECT_EQ(text(B::IDC_STATUS), "¡Grabar CD/DVD Fallo!");
}

// A data burn onto an image whose file system fills up ends failed with a
// log line that says so, naming the image, whole on screen; no time left.
TEST_F(DiscForms, BurnFormOnAFullDiskSaysSoInFull)
{
    SmallFileSystem full(256);
    // Mounting a file system needs rights that a test machine may not give, so the test is skipped
    // there and does not fail.
    if (!full.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    useWriter(full.file("disc.img"));
    WriteFile(dir.file("big/data.bin"), std::string(1 << 20, 'x'));
    start(TASK_BURN);
    drop({dir.file("big")});
    // The run is driven by hand here, not through runToEnd, because the log has to be read while
    // the ended dialog is still open.
    clickOn(item(B::IDC_START));
    CVRXTaskProgressDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = burn()->ProgressDialog()) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return dialog->GetRunState() != CVRXTaskProgressDialog::Running; }, 60000));
    EXPECT_EQ(dialog->GetRunState(), CVRXTaskProgressDialog::Failed);
    const std::string said = "El disco está lleno: no se pudo escribir el fichero disc.img";
    const std::vector<std::string> lines = logLines(*dialog);
    EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << lines.back();
    CWnd& log = dialog->Log();
    // The list measures the text in its own font, and the column has to be at least that wide.
    // This checks what the user can see, where the comparison above only checks the stored text.
    EXPECT_GE(log.SendMessage(LVM_GETCOLUMNWIDTH, 2), log.SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(said.c_str())))
        << "the line is cut";
    EXPECT_FALSE(::IsWindowVisible(dialog->GetDlgItem(CVRXTaskProgressDialog::IDC_REMAINING_LABEL)->m_hWnd));
    screenshot("burn-form-full-disk.png", nullptr, dialog);
    clickOn(dialog->CancelButton().m_hWnd);
    EXPECT_TRUE(waitFor([&] { return burn()->ProgressDialog() == nullptr; }));
}

TEST_F(DiscForms, CancellingTheRunClosesItsQuestionOnScreen)
{
    // An image that already holds bytes counts as a written disc, which makes the burn ask before
    // it erases. The same 4096 bytes must still be there at the end.
    WriteFile(disc, std::string(4096, 'x'));
    WriteFile(dir.file("a.txt"), "a\n");
    start(TASK_BURN);
    drop({dir.file("a.txt")});
    // The question's box runs its own loop: the run is cancelled from a
    // timer once the box shows, as the dialog's Cancel does.
    std::string question;
    wxStopWatch watch;
    wxTimer canceller;
    canceller.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        question = BoxOnScreen();
        // The timer goes on polling until the question and the progress dialog both exist, so the
        // cancel is sent neither too early nor into nothing.
        if (question.empty() || !burn()->ProgressDialog())
            return;
        // The timer is stopped first so that the cancel is sent only once. The stopwatch is
        // restarted just before it, so the time checked below runs from the cancel to the closing
        // of the box and leaves out the start of the burn.
        canceller.Stop();
        watch.Start();
        burn()->ProgressDialog()->Cancel();
    });
    canceller.Start(50);
    clickOn(item(B::IDC_START));
    ASSERT_TRUE(waitFor([&] { return !question.empty() && BoxOnScreen().empty(); }, 10000)) << "the erase question";
    EXPECT_LT(watch.Time(), 1000);
    EXPECT_EQ(question, "¿Borrar contenido insertado en el CD/DVD?");
    CVRXTaskProgressDialog* dialog = burn()->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(waitFor([&] { return dialog->GetRunState() != CVRXTaskProgressDialog::Running; }));
    EXPECT_EQ(dialog->GetRunState(), CVRXTaskProgressDialog::Cancelled);
    clickOn(dialog->CancelButton().m_hWnd);
    EXPECT_TRUE(waitFor([&] { return burn()->ProgressDialog() == nullptr; }));
    EXPECT_EQ(text(B::IDC_STATUS), "Grabación cancelada");
    EXPECT_EQ(std::filesystem::file_size(disc), 4096u) << "nothing written";
}

TEST_F(DiscForms, TheCompilationListEditsWhatIsSelected)
{
    std::vector<std::string> paths;
    // Each file's content is its own name, 5 bytes such as "b.txt". The size check further down
    // builds on that.
    for (const char* name : {"a.txt", "b.txt", "folder", "c.txt", "d.txt"}) {
        paths.push_back(dir.file(name));
        if (std::string(name) == "folder")
            std::filesystem::create_directories(paths.back());
        else
            WriteFile(paths.back(), name);
    }
    start(TASK_BURN);
    drop(paths);
    CCompilationList& list = burn()->List();
    std::vector<int> icons;
    for (int row = 0; row < 5; ++row) {
        LVITEMA cell{};
        cell.iItem = row;
        list.Wnd()->SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&cell));
        icons.push_back(cell.iImage);
    }
    EXPECT_EQ(icons, (std::vector<int>{0, 0, 1, 0, 0})) << "files 0, the folder 1";

    // Gives a point on the row in screen coordinates: 40 pixels in from its left edge and halfway
    // down. The list is asked each time because rows move when others are deleted. The message
    // expects the wanted kind of rectangle in the left field, which is why r starts out with
    // LVIR_BOUNDS there.
    auto at = [&](int row) {
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        list.Wnd()->SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return WxWidgetOf(list.Wnd()->m_hWnd)->ClientToScreen(wxPoint(r.left + 40, (r.top + r.bottom) / 2));
    };
    wxUIActionSimulator sim;
    // This local helper takes the place of the shared clickRow within the test. Ctrl is held only
    // around the click, so that a later plain click does not extend the selection.
    auto clickRow = [&](int row, int modifiers = wxMOD_NONE) {
        sim.MouseMove(at(row));
        pump(60);
        if (modifiers)
            sim.KeyDown(WXK_CONTROL);
        sim.MouseClick();
        if (modifiers)
            sim.KeyUp(WXK_CONTROL);
        pump(60);
    };
    using Rows = std::vector<int>;
    clickRow(0);
    clickRow(3, wxMOD_CONTROL);
    ASSERT_TRUE(waitFor([&] { return list.SelectedRows() == Rows{0, 3}; })) << list.SelectedRows().size();
    pressKey(WXK_DELETE);
    EXPECT_TRUE(waitFor([&] { return burn()->Compilation().size() == 3; }));
    // Rows 0 and 3 were a.txt and c.txt, so b.txt, the folder and d.txt stay in their old order,
    // and the selection lands on the first row.
    EXPECT_EQ(burn()->Compilation(), (std::vector<std::string>{paths[1], paths[2], paths[4]}));
    EXPECT_EQ(list.SelectedRows(), Rows{0});

    // A drag released outside the list deletes the selected rows; released
    // inside, after Esc or when another window takes the mouse it keeps them.
    clickRow(1);
    const wxRect inList = WxWidgetOf(list.Wnd()->m_hWnd)->GetScreenRect();
    const POINT below{inList.GetLeft() + 40, inList.GetBottom() + 30};
    const wxPoint inside = at(2);
    // The cases run on one list, so their order counts: the three that keep the row come first,
    // and the one that deletes it is last and takes the list from 3 entries to 2. The dragged row
    // 1 is the folder, which leaves b.txt and d.txt.
    const struct {
        POINT to;
        RowDragEnd end;
        std::size_t left;
    } cases[] = {{POINT{inside.x, inside.y}, RowDragEnd::Release, 3},
                 {below, RowDragEnd::Escape, 3},
                 {below, RowDragEnd::CaptureTaken, 3},
                 {below, RowDragEnd::Release, 2}};
    for (const auto& c : cases) {
        EXPECT_TRUE(dragRowOut(*list.Wnd(), 1, c.to, c.end, [&] { return burn()->IsDraggingRows(); }))
            << static_cast<int>(c.end);
        EXPECT_EQ(burn()->Compilation().size(), c.left) << static_cast<int>(c.end);
    }
    EXPECT_EQ(burn()->Compilation(), (std::vector<std::string>{paths[1], paths[4]}));
    // Two files of 5 bytes each are left, which makes 10. The folder was empty and added nothing.
    EXPECT_EQ(burn()->GetTotalSize(), 10u) << "the sizes follow";

    // The menu greys what the selection does not allow; its move acts on the focused row.
    std::vector<bool> enabled;
    std::vector<int> keys;
    // The event is skipped so that other handlers still get it. Reading the entries and sending
    // the keys is put off with CallAfter, because the menu can take keys only once it is up and
    // running its own loop. The keys are read at that moment, so each use below sets them before
    // the right click.
    WxWidgetOf(form()->m_hWnd)->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        e.Skip();
        wxMenu* menu = e.GetMenu();
        wxTheApp->CallAfter([&, menu] {
            enabled.clear();
            for (int id = 1; id <= 4; ++id)
                enabled.push_back(menu->IsEnabled(id));
            for (int key : keys)
                sim.Char(key);
        });
    });
    // The keys walk down four entries and choose the one reached, which moves the row down. Row 0
    // changes places with row 1, and the selection follows it to row 1.
    keys = {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
    clickRow(0);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(waitFor([&] { return burn()->Compilation().front() == paths[4]; })) << "moved down";
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(burn()->Compilation(), (std::vector<std::string>{paths[4], paths[1]}));
    EXPECT_EQ(list.SelectedRows(), Rows{1});

    // Ctrl held down while A is typed.
    clickOn(list.Wnd()->m_hWnd);
    sim.KeyDown(WXK_CONTROL);
    pump(40);
    sim.Char('a');
    // The outcome is kept and checked only after Ctrl is let go. An assertion that left the test
    // earlier would leave the key pressed for the tests that follow.
    const bool all = waitFor([&] { return list.SelectedRows() == Rows{0, 1}; });
    sim.KeyUp(WXK_CONTROL);
    ASSERT_TRUE(all);
    keys = {WXK_ESCAPE};
    // Emptied so that the wait below can tell this menu's answer from the earlier one. With both
    // rows selected the last two entries are grey, where a single selected row allowed all four.
    enabled.clear();
    sim.MouseMove(at(1));
    pump(60);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(waitFor([&] { return !enabled.empty(); }));
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false}));
    // The Escape key still has to close the menu, and the handlers refer to this test's local
    // variables, so the events are worked off before those variables go.
    pump(200);
}

TEST_F(DiscForms, BurnFormRulesOnScreen)
{
    start(TASK_BURN);
    HWND speeds = item(B::IDC_SPEED);
    std::vector<std::string> offered;
    for (LRESULT i = 0; i < ::SendMessage(speeds, CB_GETCOUNT, 0, 0); ++i) {
        char entry[32] = {};
        ::SendMessage(speeds, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
        offered.push_back(entry);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"40x", "30x", "20x", "10x"}));

    type(B::IDC_VOLUME, "a:b");
    EXPECT_TRUE(waitFor([&] { return text(B::IDC_VOLUME) == "ab"; })) << text(B::IDC_VOLUME);
    // Twenty letters are typed and the field keeps the first 16, a to p.
    type(B::IDC_VOLUME, "abcdefghijklmnopqrst");
    EXPECT_TRUE(waitFor([&] { return text(B::IDC_VOLUME) == "abcdefghijklmnop"; })) << text(B::IDC_VOLUME);

    clickOn(item(B::IDC_AUDIO));
    ASSERT_TRUE(waitFor([&] { return burn()->IsAudioMode(); }));

    {
        BoxAnswerer box;
        clickOn(item(B::IDC_START));
        EXPECT_TRUE(waitFor([&] { return !box.text.empty(); }));
        EXPECT_EQ(box.text, "No hay seleccionado un fichero");
    }
    WriteFile(dir.file("noise.wav"), "not a wave");
    {
        BoxAnswerer box;
        drop({dir.file("noise.wav")});
        EXPECT_EQ(box.text, "No se pueden grabar estos ficheros:\nnoise.wav: formato de flujo no soportado");
        EXPECT_TRUE(burn()->Compilation().empty());
    }
    // A valid track has to be in the list before the busy check, because an empty list is answered
    // with the message about no selected file, as above.
    ASSERT_TRUE(MakeTone(dir.file("a.wav"), 1, 440));
    drop({dir.file("a.wav")});
    // Setting the flag by hand plays the part of another disc job. It is cleared after the box so
    // that the next start gets as far as the check of the size.
    app.m_bDiscJobBusy = TRUE;
    {
        BoxAnswerer box;
        clickOn(item(B::IDC_START));
        EXPECT_TRUE(waitFor([&] { return !box.text.empty(); }));
        EXPECT_EQ(box.text, "¡Por favor, finalice antes el actual proceso");
    }
    app.m_bDiscJobBusy = FALSE;

    clickOn(item(B::IDC_DATA));
    ASSERT_TRUE(waitFor([&] { return !burn()->IsAudioMode(); }));
    WriteFile(dir.file("big.bin"), "");
    // Growing an empty file this way gives it a length of 870 × 1048576 = 912261120 bytes without
    // writing them, so the "too much data" case is quick and normally takes no disk space.
    std::filesystem::resize_file(dir.file("big.bin"), 870ull << 20);
    drop({dir.file("big.bin")});
    {
        BoxAnswerer box;
        clickOn(item(B::IDC_START));
        EXPECT_TRUE(waitFor([&] { return !box.text.empty(); }));
        EXPECT_EQ(box.text, "¡Muchos datos seleccionados!");
    }

    // Device changes rebuild the speed list only for the current burn task.
    ::SendMessage(speeds, CB_SETCURSEL, 1, 0);
    burn()->OnDeviceChange(7, 0);
    // A rebuilt list has no selection, so CB_ERR shows that the rebuild happened. Below, the
    // selection of 1 that survives shows the opposite.
    EXPECT_EQ(::SendMessage(speeds, CB_GETCURSEL, 0, 0), CB_ERR);
    ::SendMessage(speeds, CB_SETCURSEL, 1, 0);
    // The pointer is kept because burn() gives null once the erase form is in the pane, while the
    // burn form itself lives on and can still be told of a device change.
    B* burnForm = burn();
    ASSERT_EQ(app.SwitchToTask(TASK_ERASE), S_OK);
    burnForm->OnDeviceChange(7, 0);
    EXPECT_EQ(::SendMessage(speeds, CB_GETCURSEL, 0, 0), 1);
}

// An audio file the audio-file component cannot read is refused as it
// comes, named with why, in place of failing the burn midway: dropped in
// audio mode, or listed in data mode before the switch to audio.
TEST_F(DiscForms, BurnFormRefusesDamagedAudioFilesNamingEach)
{
    ASSERT_TRUE(MakeTone(dir.file("a.wav"), 1, 440));
    std::string wave = ReadWholeFile(dir.file("a.wav"));
    // In a plain WAV header the channel count is the two bytes at offset 22, low byte first. The
    // rest of the file stays valid, so this field alone gives the reason for the refusal.
    wave[22] = wave[23] = char(0xFF); // a header of 65,535 channels
    WriteFile(dir.file("canales.wav"), wave);
    WriteFile(dir.file("otro.wav"), wave);
    const std::string refused = "No se pueden grabar estos ficheros:\ncanales.wav: el fichero está dañado";
    start(TASK_BURN);
    clickOn(item(B::IDC_AUDIO));
    ASSERT_TRUE(waitFor([&] { return burn()->IsAudioMode(); }));
    drop({dir.file("a.wav")});
    const ULONGLONG size = burn()->GetTotalSize();
    {
        BoxAnswerer box;
        // One of the damaged files is dropped twice, yet the box is expected to name it once, with
        // both names in the order in which they came.
        drop({dir.file("canales.wav"), dir.file("otro.wav"), dir.file("canales.wav")});
        EXPECT_TRUE(waitFor([&] { return !box.text.empty(); }));
        EXPECT_EQ(box.text, refused + "\notro.wav: el fichero está dañado");
    }
    EXPECT_EQ(burn()->Compilation(), std::vector<std::string>{dir.file("a.wav")});
    EXPECT_EQ(burn()->GetTotalSize(), size);

    clickOn(item(B::IDC_DATA));
    ASSERT_TRUE(waitFor([&] { return !burn()->IsAudioMode(); }));
    // The damaged file is accepted here because a data disc only copies its bytes. The switch to
    // audio below looks at the listed files again, names this one and takes it out, while the good
    // track stays and can be burned.
    drop({dir.file("canales.wav")});
    ASSERT_EQ(burn()->Compilation().size(), 2u) << "data mode takes any file";
    {
        BoxAnswerer box;
        clickOn(item(B::IDC_AUDIO));
        EXPECT_TRUE(waitFor([&] { return !box.text.empty(); }));
        EXPECT_EQ(box.text, refused);
    }
    EXPECT_EQ(burn()->Compilation(), std::vector<std::string>{dir.file("a.wav")});
    EXPECT_EQ(runToEnd(B::IDC_START, &burnDialog), CVRXTaskProgressDialog::Done);
}

// Every file the audio list does not take is named with its reason in the
// one box: an Ogg Vorbis file and a file without extension dropped on it, a
// WAV whose header claims 65,535 channels added by the dialog.
TEST_F(DiscForms, TheAudioBurnListNamesEveryFileItDoesNotTake)
{
    ASSERT_TRUE(MakeTone(dir.file("a.wav"), 1, 440));
    ASSERT_EQ(discfixtures::Run("ffmpeg -y -f lavfi -i sine=frequency=660:duration=1 -c:a libvorbis " +
                                Quote(dir.file("canción.ogg")))
                  .status,
              0);
    // The content is a good wave file, so the refusal below comes from the missing extension and
    // not from damage.
    WriteFile(dir.file("sin extension"), ReadWholeFile(dir.file("a.wav")));
    std::string wave = ReadWholeFile(dir.file("a.wav"));
    wave[22] = wave[23] = char(0xFF);
    WriteFile(dir.file("canales.wav"), wave);
    const std::string header = "No se pueden grabar estos ficheros:";
    start(TASK_BURN);
    clickOn(item(B::IDC_AUDIO));
    ASSERT_TRUE(waitFor([&] { return burn()->IsAudioMode(); }));
    {
        BoxAnswerer box;
        // The good file lies between two refused ones, which shows that a refusal neither ends the
        // drop nor takes its neighbours along.
        drop({dir.file("canción.ogg"), dir.file("a.wav"), dir.file("sin extension")});
        EXPECT_TRUE(waitFor([&] { return !box.text.empty(); }));
        EXPECT_EQ(box.text, header + "\ncanción.ogg: formato de flujo no soportado\nsin extension: formato de flujo no "
                                     "soportado");
    }
    EXPECT_EQ(burn()->Compilation(), std::vector<std::string>{dir.file("a.wav")});
    {
        BoxAnswerer box;
        WriteProfileString("MRU", "DLG_0085_6D98", dir.path().c_str());
        WhenBrowseDialogShows browse([&](CVrxBrowseForFilesDlg& d) {
            collectFile(d, "canales.wav");
            clickOn(d.GetDlgItem(IDOK)->m_hWnd);
        });
        ASSERT_TRUE(clickToolButton(burn()->ToolBar(), B::IDC_ADD));
        EXPECT_TRUE(waitFor([&] { return browse.ran && !box.text.empty(); }, 20000));
        EXPECT_EQ(box.text, header + "\ncanales.wav: el fichero está dañado");
    }
    EXPECT_TRUE(waitFor([&] { return !burn()->IsMeasuring(); }));
    EXPECT_EQ(burn()->Compilation(), std::vector<std::string>{dir.file("a.wav")});
}

namespace {

// How often each file of a folder has been opened since the count began.
class OpenCount {
public:
    // Counts opens through an inotify watch on the folder itself, so files in subfolders are not
    // seen. The descriptor does not block, which lets Read take what is waiting and return when
    // the queue is empty. The object must be made after the test files are written, or their
    // creation would be counted too.
    explicit OpenCount(const std::string& folder) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
    }
    ~OpenCount() { ::close(m_fd); }
    std::map<std::string, int> Read()
    {
        alignas(inotify_event) char buffer[8192];
        // Events vary in length: each is a fixed header followed by len bytes of name, so the next
        // one starts at the sum of both. An event with a len of 0 concerns the folder itself and
        // is not counted.
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len)
                    ++m_opens[event->name];
                at += sizeof(inotify_event) + event->len;
            }
        // The counts add up over all calls and are not reset, so a caller compares two results to
        // see whether anything was opened in between.
        return m_opens;
    }

private:
    int m_fd;
    std::map<std::string, int> m_opens;
};

} // namespace

// Each file's length is read once, when it is added: adding, deleting and
// moving rows and switching to a data disc and back open no file again.
TEST_F(DiscForms, TheBurnFormMeasuresEachFileOnceWhenItIsAdded)
{
    const std::string folder = dir.file("tonos");
    std::filesystem::create_directories(folder);
    const std::vector<std::string> names{"t1.wav", "t2.wav", "t3.wav", "t4.wav"};
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(MakeTone(folder + "/" + names[i], 1, 440 + 110 * static_cast<int>(i)));
    start(TASK_BURN);
    clickOn(item(B::IDC_AUDIO));
    ASSERT_TRUE(waitFor([&] { return burn()->IsAudioMode(); }));
    OpenCount opens(folder);
    std::map<std::string, int> seen;
    for (const std::string& name : names) {
        drop({folder + "/" + name});
        pump(200);
        const std::map<std::string, int> now = opens.Read();
        EXPECT_GT(now.count(name) ? now.at(name) : 0, 0) << name << " is measured";
        // Files added in earlier rounds must have the same count as after the last round.
        // Measuring the whole list again on each addition would raise them and be caught here.
        for (const auto& [earlier, count] : seen)
            EXPECT_EQ(now.at(earlier), count) << earlier << " opened again when " << name << " was added";
        seen = now;
    }
    // The size is given in data-disc terms: the audio's sectors of 2352 bytes are counted as 2048
    // each. Four tones of one second are 4 × 176400 = 705600 bytes, so 300 sectors and 614400.
    // After one is deleted, 225 sectors and 460800 remain. Multiplying before dividing keeps the
    // result exact.
    EXPECT_EQ(burn()->GetTotalSize(), 4 * (44100ull * 4) * 2048 / 2352);
    burn()->List().SelectOnly(1);
    form()->SendMessage(WM_COMMAND, B::IDC_DELETE, 0);
    clickOn(item(B::IDC_DATA));
    ASSERT_TRUE(waitFor([&] { return !burn()->IsAudioMode() && !burn()->IsMeasuring(); }));
    clickOn(item(B::IDC_AUDIO));
    ASSERT_TRUE(waitFor([&] { return burn()->IsAudioMode() && !burn()->IsMeasuring(); }));
    pump(200);
    EXPECT_EQ(opens.Read(), seen) << "a change of the list opened files again";
    EXPECT_EQ(burn()->GetTotalSize(), 3 * (44100ull * 4) * 2048 / 2352);
}

// A FIFO among the files given to a data disc or an audio disc is refused
// (never opened), named with why; a folder stays a folder. What one drop
// brings is named in one box: on an audio disc the FIFO beside a damaged
// file.
TEST_F(DiscForms, BurnFormRefusesAFifoAmongTheFilesInTheBoxOfItsBatch)
{
    ASSERT_TRUE(MakeTone(dir.file("a.wav"), 1, 440));
    std::string wave = ReadWholeFile(dir.file("a.wav"));
    wave[22] = wave[23] = char(0xFF); // a header of 65,535 channels
    WriteFile(dir.file("canales.wav"), wave);
    std::filesystem::create_directory(dir.file("carpeta"));
    ASSERT_EQ(::mkfifo(dir.file("cola.wav").c_str(), 0600), 0);
    const std::string header = "No se pueden grabar estos ficheros:";
    const std::string fifo = "\ncola.wav: no es un fichero (es una FIFO, un socket o un dispositivo)";
    start(TASK_BURN);
    clickOn(item(B::IDC_DATA));
    ASSERT_TRUE(waitFor([&] { return !burn()->IsAudioMode(); }));
    // The second case starts from what the first one left. The folder kept on the data disc is
    // gone after the switch to audio, which is why only a.wav is expected although it is not
    // dropped again.
    const struct {
        bool audio;
        std::vector<std::string> dropped, kept;
        std::string box;
    } cases[] = {
        {false, {dir.file("carpeta"), dir.file("cola.wav"), dir.file("a.wav")},
         {dir.file("carpeta"), dir.file("a.wav")}, header + fifo},
        {true, {dir.file("canales.wav"), dir.file("cola.wav")}, {dir.file("a.wav")},
         header + "\ncanales.wav: el fichero está dañado" + fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audio);
        if (c.audio) {
            clickOn(item(B::IDC_AUDIO));
            ASSERT_TRUE(waitFor([&] { return burn()->IsAudioMode() && !burn()->IsMeasuring(); }));
        }
        EveryBoxAnswerer boxes;
        drop(c.dropped);
        EXPECT_TRUE(waitFor([&] { return !burn()->IsMeasuring() && !boxes.texts.empty() && !boxes.AnyShown(); }));
        // The extra time gives a second box the chance to appear. The comparison after it asks for
        // exactly one text, so a separate box for the FIFO would fail.
        pump(200);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.box});
        EXPECT_EQ(burn()->Compilation(), c.kept);
    }
}

TEST_F(DiscForms, EraseFormBlanksTheWriter)
{
    start(TASK_ERASE);
    // The image is filled again for each method, since the first erase leaves it empty and the
    // second would otherwise have nothing to show. A length of 0 afterwards is what proves the
    // erase.
    for (UINT method : {E::IDC_QUICK, E::IDC_FULL}) {
        WriteFile(disc, std::string(4096, 'x'));
        clickOn(item(method));
        EXPECT_EQ(runToEnd(E::IDC_ERASE, &eraseDialog, method == E::IDC_FULL ? "erase-form.png" : nullptr),
                  CVRXTaskProgressDialog::Done);
        EXPECT_EQ(text(E::IDC_STATUS), "Borrado completado");
        EXPECT_EQ(text(E::IDC_PROGRESS), "100 %");
        EXPECT_EQ(std::filesystem::file_size(disc), 0u) << method;
    }
    // A blank disc: a quick erase just ends.
    clickOn(item(E::IDC_QUICK));
    EXPECT_EQ(runToEnd(E::IDC_ERASE, &eraseDialog), CVRXTaskProgressDialog::Done);
    EXPECT_EQ(text(E::IDC_STATUS), "Borrado completado");
}

TEST_F(DiscForms, EraseFormBlanksALibburnWriteOnlyFileDrive)
{
    // libburn's random-access write-only file drive: a file opened
    // write-only, handed over by its descriptor.
    const std::string path = dir.file("role5.img");
    WriteFile(path, std::string(256 * 1024, 'x'));
    // The drive is named by this descriptor's number, so it has to stay open until the last erase
    // has ended; closing it earlier would leave the drive name pointing at nothing.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    UseImageDrives("burner:stdio:/dev/fd/" + std::to_string(fd));
    Dravix::theDevices().Rescan();
    start(TASK_ERASE);
    ASSERT_EQ(::SendMessage(item(E::IDC_DRIVE), CB_GETCOUNT, 0, 0), 1);
    for (UINT method : {E::IDC_QUICK, E::IDC_FULL}) {
        WriteFile(path, std::string(256 * 1024, 'x'));
        clickOn(item(method));
        EXPECT_EQ(runToEnd(E::IDC_ERASE, &eraseDialog), CVRXTaskProgressDialog::Done) << method;
        EXPECT_EQ(text(E::IDC_STATUS), "Borrado completado");
        EXPECT_EQ(std::filesystem::file_size(path), 0u) << method;
    }
    ::close(fd);
}

TEST_F(DiscForms, EraseFormRefusesDuringAJob)
{
    start(TASK_ERASE);
    app.m_bDiscJobBusy = TRUE;
    for (UINT button : {E::IDC_ERASE, E::IDC_EJECT}) {
        // A new answerer for each button starts with an empty text, so the second wait cannot be
        // satisfied by the first button's message.
        BoxAnswerer box;
        clickOn(item(button));
        EXPECT_TRUE(waitFor([&] { return !box.text.empty(); })) << button;
        EXPECT_EQ(box.text, "¡Por favor, finalice antes el actual proceso");
        EXPECT_EQ(erase()->ProgressDialog(), nullptr);
    }
    app.m_bDiscJobBusy = FALSE;
}

TEST_F(DiscForms, EraseFormEndsFailedWhenTheDriveRefusesBlanking)
{
    // A disc file that cannot be emptied: a folder.
    std::filesystem::create_directories(dir.file("folder.img"));
    useWriter(dir.file("folder.img"));
    start(TASK_ERASE);
    EXPECT_EQ(runToEnd(E::IDC_ERASE, &eraseDialog), CVRXTaskProgressDialog::Failed);
    EXPECT_EQ(text(E::IDC_STATUS), "¡Borrar CD/DVD RW Fallo!");
}

TEST_F(DiscForms, TaskSwitchesTraceTheActivatedAndTheDeactivatedView)
{
    start(TASK_BURN);
    // The capture begins after the start, so the activation that opened the burn form is not part
    // of the text searched below.
    TraceCapture trace(dir, 2);
    CWnd* const burnForm = form();
    app.SwitchToTask(TASK_ERASE);
    CWnd* const eraseForm = form();
    app.SwitchToTask(TASK_BURN);
    ASSERT_NE(burnForm, eraseForm);
    app.m_pMainFrame->SetActiveView(nullptr);

    // Builds the expected line with the same %p formatting for the addresses, so the trace is
    // checked for the very objects involved and not just for their class names.
    auto line = [](const char* form, const char* how, const void* activated, const char* activatedClass,
                   const void* deactivated, const char* deactivatedClass) {
        char text[256];
        std::snprintf(text, sizeof text, "%s::OnActivateView(%s,Activate(%p)=%s, Deactivate(%p)=%s)", form, how,
                      activated, activatedClass, deactivated, deactivatedClass);
        return std::string(text);
    };
    const std::vector<std::string> expected = {
        line("CCDBurnForm", "Deactivate", eraseForm, "CBlankDiscForm", burnForm, "CCDBurnForm"),
        line("CBlankDiscForm", "Activate", eraseForm, "CBlankDiscForm", burnForm, "CCDBurnForm"),
        line("CBlankDiscForm", "Deactivate", burnForm, "CCDBurnForm", eraseForm, "CBlankDiscForm"),
        line("CCDBurnForm", "Activate", burnForm, "CCDBurnForm", eraseForm, "CBlankDiscForm"),
        line("CCDBurnForm", "Deactivate", nullptr, "NONE", burnForm, "CCDBurnForm"),
    };
    const std::string text = trace.Text();
    std::size_t at = 0;
    for (const std::string& wanted : expected) {
        // Each search starts where the previous line was found, so the lines have to appear in
        // this order while other trace lines may lie between them. The position is not moved past
        // a match, which works because the expected lines all differ.
        at = text.find(wanted, at);
        ASSERT_NE(at, std::string::npos) << wanted << "in\n" << text;
    }
}

TEST_F(DiscForms, TheStopMessagesEndARunningWriteAndFinishAnEndedErase)
{
    // The burn waits in its erase question for the written disc when the
    // stop message comes; a timer sends it once the box shows.
    WriteFile(disc, std::string(4096, 'x'));
    WriteFile(dir.file("a.txt"), "a\n");
    start(TASK_BURN);
    drop({dir.file("a.txt")});
    std::string question;
    wxTimer stopper;
    stopper.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        question = BoxOnScreen();
        if (question.empty())
            return;
        stopper.Stop();
        // The message is posted so that the timer's handler returns first; the box's own loop then
        // delivers it while the question is still open.
        form()->PostMessage(B::s_uiRegMsgStopWriting, 0, 0);
    });
    stopper.Start(50);
    clickOn(item(B::IDC_START));
    // The progress dialog has to go away with no click. That sets the stop message apart from the
    // dialog's own Cancel, after which the ended dialog stays until its button is pressed.
    ASSERT_TRUE(waitFor([&] { return !question.empty() && !burn()->ProgressDialog(); }, 20000)) << question;
    EXPECT_EQ(question, "¿Borrar contenido insertado en el CD/DVD?");
    EXPECT_TRUE(waitFor([] { return BoxOnScreen().empty(); }));
    EXPECT_EQ(text(B::IDC_STATUS), "Grabación cancelada");
    EXPECT_FALSE(burn()->IsRunning());
    EXPECT_FALSE(app.m_bDiscJobBusy);
    EXPECT_TRUE(enabled(B::IDC_START));
    EXPECT_EQ(std::filesystem::file_size(disc), 4096u) << "nothing written";
    screenshot("burn-form-stopped.png");

    // An erase already over finishes as it ended; without a run the
    // message changes nothing.
    app.SwitchToTask(TASK_ERASE);
    clickOn(item(E::IDC_ERASE));
    CVRXTaskProgressDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = eraseDialog(form())) != nullptr &&
                                     dialog->GetRunState() != CVRXTaskProgressDialog::Running; }, 20000));
    form()->PostMessage(E::s_uiRegMsgStopErase, 0, 0);
    EXPECT_TRUE(waitFor([&] { return eraseDialog(form()) == nullptr; }));
    EXPECT_EQ(text(E::IDC_STATUS), "Borrado completado");
    EXPECT_EQ(std::filesystem::file_size(disc), 0u);
    EXPECT_FALSE(app.m_bDiscJobBusy);
    // Sent and not posted, so the form has dealt with it when the checks below read the status.
    form()->SendMessage(E::s_uiRegMsgStopErase, 0, 0);
    EXPECT_EQ(text(E::IDC_STATUS), "Borrado completado");
    EXPECT_TRUE(enabled(E::IDC_ERASE));
}

TEST_F(DiscForms, CopyFormCopiesAnAudioCdThroughTheImage)
{
    const std::string source = UseCopyDrives(dir.path());
    if (source.empty())
        GTEST_SKIP() << "no disc fixtures";
    // The copy drives replace the writer that SetUp installed, so the device list has to be read
    // again before the form fills its drive boxes.
    Dravix::theDevices().Rescan();
    PlaceCopyEngine();
    const std::string image = dir.file("copy.xmd");
    WriteProfileString("CDCopy", "Image", image.c_str());
    start(TASK_COPYCD);
    auto* copy = dynamic_cast<C*>(form());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(text(C::IDC_IMAGE), image);
    EXPECT_TRUE(enabled(C::IDC_IMAGE));
    EXPECT_EQ(::SendMessage(item(C::IDC_SOURCE), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessage(item(C::IDC_TARGET), CB_GETCOUNT, 0, 0), 1) << "writers only";
    clickOn(item(C::IDC_START));
    // A copy through the image is two operations, reading the source into the image and writing
    // the image to the target, so a count of 2 marks the end of both.
    ASSERT_TRUE(waitFor([&] { return copy->GetOperationCount() == 2; }, 60000));
    // The written data is compared byte for byte with the source's, and the tables of contents are
    // compared below, since equal data alone would not show that the tracks begin at the same
    // places.
    EXPECT_EQ(ReadWholeFile(dir.file("w.bin")),
              ReadWholeFile(std::filesystem::path(source).replace_extension(".bin").string()));
    EXPECT_TRUE(std::filesystem::exists(image)) << "the image stays";
    EXPECT_EQ(TocLines(dir.file("w.cue")), TocLines(source));
    EXPECT_EQ(TocLines(source).size(), 4u) << "three tracks and the lead-out";
    wxDialog* window = OperateWindow();
    ASSERT_NE(window, nullptr);
    screenshot("copy-form.png", window);
    CloseOperateWindow();
}

// The copy runs inside the engine's window: a timer there sees the form's
// job controls while the read and the write go on.
TEST_F(DiscForms, CopyFormDisablesItsJobControlsWhileItCopies)
{
    if (UseCopyDrives(dir.path()).empty())
        GTEST_SKIP() << "no disc fixtures";
    Dravix::theDevices().Rescan();
    PlaceCopyEngine();
    WriteProfileString("CDCopy", "Image", dir.file("copy.xmd").c_str());
    start(TASK_COPYCD);
    const std::vector<HWND> controls = jobControls();
    const std::vector<bool> before = enabledStates(controls);
    ASSERT_EQ(before, std::vector<bool>(controls.size(), true));
    std::vector<std::vector<bool>> during;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // A procedure runs while the window's button cancels it.
        wxDialog* window = OperateWindow();
        // Without a window the loop runs over an empty list. Each tick that finds a cancel button
        // records the state of all controls, so there may be many records or, on a very fast copy,
        // few.
        for (wxWindow* child : window ? window->GetChildren() : wxWindowList())
            if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == "Cancelar")
                during.push_back(enabledStates(controls));
    });
    watch.Start(20);
    clickOn(item(C::IDC_START));
    ASSERT_TRUE(waitFor([&] { return copyOperations() == 2; }, 60000));
    watch.Stop();
    // Without this check the loop below would pass on an empty record and prove nothing.
    ASSERT_FALSE(during.empty()) << "the timer never saw a procedure run";
    for (const std::vector<bool>& states : during)
        EXPECT_EQ(states, std::vector<bool>(controls.size(), false)) << "a job control is live during the copy";
    EXPECT_EQ(enabledStates(controls), before) << "the job controls are not back as they were";
    CloseOperateWindow();
}

TEST_F(DiscForms, CopyFormErasesAWrittenTargetInADialogThatLeavesTheWindowsLive)
{
    const std::string source = UseCopyDrives(dir.path());
    if (source.empty())
        GTEST_SKIP() << "no disc fixtures";
    Dravix::theDevices().Rescan();
    PlaceCopyEngine();
    WriteProfileString("CDCopy", "Image", dir.file("first.xmd").c_str());
    start(TASK_COPYCD);
    auto* copy = dynamic_cast<C*>(form());
    clickOn(item(C::IDC_START));
    ASSERT_TRUE(waitFor([&] { return copyOperations() == 2; }, 60000));
    CloseOperateWindow();

    // The second copy finds the target written and erases it on OK.
    form()->SetDlgItemText(C::IDC_IMAGE, dir.file("second.xmd").c_str());
    // A timer that fires while the erase dialog is up: the windows' loop runs.
    bool eraseShown = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { eraseShown = eraseShown || copy->EraseDialog() != nullptr; });
    watch.Start(20);
    BoxAnswerer box;
    clickOn(item(C::IDC_START));
    // The first copy already left the count at 2, so the count alone would not show that the
    // second had run. The box's text ties the wait to the question that only the second copy asks.
    ASSERT_TRUE(waitFor([&] { return copyOperations() == 2 && !box.text.empty(); }, 60000));
    EXPECT_EQ(box.text, "Borrar CD/DVD RW");
    EXPECT_TRUE(eraseShown) << "the erase runs in its own dialog";
    EXPECT_EQ(copy->EraseDialog(), nullptr) << "closed once the drive is ready";
    EXPECT_EQ(ReadWholeFile(dir.file("w.bin")), ReadWholeFile(dir.file("second.xmd")));
    CloseOperateWindow();
}

TEST_F(DiscForms, CopyFormEndsFailedWhenTheEraseOfItsTargetFails)
{
    const std::string source = UseCopyDrives(dir.path());
    if (source.empty())
        GTEST_SKIP() << "no disc fixtures";
    // A folder as the writer's disc: written, erasable, and it cannot be emptied.
    std::filesystem::create_directory(dir.file("w.img"));
    // The file inside keeps the folder from being empty and is checked at the end, to show that
    // the failed erase removed nothing.
    WriteFile(dir.file("w.img") + "/kept", "x");
    Dravix::theDevices().Rescan();
    PlaceCopyEngine();
    WriteProfileString("CDCopy", "Image", dir.file("first.xmd").c_str());
    start(TASK_COPYCD);
    auto* copy = dynamic_cast<C*>(form());
    // The erase dialog runs modally within the copy: a timer reads its end
    // and closes it.
    CVRXTaskProgressDialog::RunState ended = CVRXTaskProgressDialog::Running;
    std::vector<std::string> lines;
    std::unique_ptr<BoxAnswerer> failure;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CVRXTaskProgressDialog* dialog = copy->EraseDialog();
        // The timer waits until the erase has ended, and failure doubles as the mark that it was
        // already dealt with, so the dialog is read and closed only once.
        if (!dialog || dialog->GetRunState() == CVRXTaskProgressDialog::Running || failure)
            return;
        ended = dialog->GetRunState();
        lines = logLines(*dialog);
        // The second answerer is made just before the dialog closes, so it meets the failure
        // message, while the question asked before the erase belongs to the first one. State and
        // log are read before the click because the dialog does not outlast it.
        failure = std::make_unique<BoxAnswerer>();
        clickOn(dialog->CancelButton().m_hWnd);
    });
    closer.Start(50);
    BoxAnswerer erase;
    clickOn(item(C::IDC_START));
    // A count of 1 means that only the read was done: the failed erase must keep the copy from
    // going on to the write.
    ASSERT_TRUE(waitFor([&] { return copyOperations() == 1; }, 60000)) << "the copy ends after the read";
    closer.Stop();
    EXPECT_EQ(erase.text, "Borrar CD/DVD RW");
    EXPECT_EQ(ended, CVRXTaskProgressDialog::Failed);
    EXPECT_NE(std::ranges::find(lines, "El disco no se puede borrar."), lines.end()) << "the erase says what failed";
    // And why, in the writer's words: its disc is a folder.
    const std::string reason = dir.file("w.img") + ": ";
    EXPECT_NE(std::ranges::find_if(lines, [&](const std::string& l) { return l.find(reason) != std::string::npos; }),
              lines.end());
    ASSERT_TRUE(failure);
    // The box's first line says what failed and the following part gives the reason, so the two
    // are checked separately. The reason is matched only up to the path and colon, as the text
    // after it comes from the system.
    EXPECT_EQ(failure->text.substr(0, failure->text.find('\n')), "¡Borrar CD/DVD RW Fallo!");
    EXPECT_NE(failure->text.find("\n" + std::string("EN_SYSTEM_CALL_FAILED: ") + reason), std::string::npos)
        << failure->text;
    EXPECT_EQ(copy->EraseDialog(), nullptr);
    EXPECT_EQ(ReadWholeFile(dir.file("w.img") + "/kept"), "x");
    EXPECT_FALSE(std::filesystem::exists(dir.file("w.bin"))) << "nothing written";
    CloseOperateWindow();
}

TEST_F(DiscForms, CopyFormRefusesDuringADiscJob)
{
    if (UseCopyDrives(dir.path()).empty())
        GTEST_SKIP() << "no disc fixtures";
    Dravix::theDevices().Rescan();
    PlaceCopyEngine();
    start(TASK_COPYCD);
    app.m_bDiscJobBusy = TRUE;
    BoxAnswerer box;
    clickOn(item(C::IDC_START));
    EXPECT_TRUE(waitFor([&] { return !box.text.empty(); }));
    EXPECT_EQ(box.text, "¡Por favor, finalice antes el actual proceso");
    // The flag belongs to the job that set it. A refused copy that cleared it would let another
    // job start beside the one still running.
    EXPECT_TRUE(app.m_bDiscJobBusy) << "the copy leaves the flag as it is";
    EXPECT_EQ(copyOperations(), 0);
    app.m_bDiscJobBusy = FALSE;
}

TEST_F(DiscForms, CopyFormWithoutDrivesSaysWhyAndThatImageDrivesExist)
{
    UseImageDrives("");
    Dravix::theDevices().Rescan();
    start(TASK_COPYCD);
    EXPECT_TRUE(::IsWindowVisible(item(C::IDC_NO_DRIVES)));
    EXPECT_EQ(text(C::IDC_NO_DRIVES), C::NoDrivesNote(0, 0));
    EXPECT_NE(text(C::IDC_NO_DRIVES).find("ninguna unidad óptica"), std::string::npos);
    EXPECT_NE(text(C::IDC_NO_DRIVES).find("MELODARA_IMAGE_DRIVES"), std::string::npos);
    EXPECT_FALSE(enabled(C::IDC_START));
    screenshot("copy-form-no-drives.png");
    // A reader without a writer: the note names what is missing.
    EXPECT_NE(C::NoDrivesNote(1, 0).find("ninguna grabadora"), std::string::npos);
    // With a reader and a writer present there is nothing to explain, so the note is empty. The
    // function is asked directly here, which covers drive counts that this test does not set up on
    // screen.
    EXPECT_EQ(C::NoDrivesNote(2, 1), "");
}

} // namespace


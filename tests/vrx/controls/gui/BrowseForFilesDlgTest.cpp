// The browse-for-files dialog on screen over a small folder tree: clicks,
// double-clicks, keys and real drags with the pointer.
#include "vrx/controls/VrxBrowseForFilesDlg.h"

#include "platform/win/ByteSizeText.h"
#include "platform/win/Profile.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXFileTool.h"

#include "ControlTesting.h"
#include "DragTesting.h"
#include "support/FreshProcess.h"
#include "support/RegistryEnv.h"
#include "support/ScopedEnvironment.h"
#include "support/WaitUntil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/tooltip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>

namespace {

using D = CVrxBrowseForFilesDlg;

// Runs act once the dialog is on screen; a dialog act left open is
// cancelled.
struct DrivenBrowse : D {
    using D::D;
    // Must be set before DoModal. It runs inside the modal loop, so the locals of the test that it
    // captures by reference are still alive.
    std::function<void(DrivenBrowse&)> act;
    BOOL OnInitDialog() override
    {
        BOOL r = D::OnInitDialog();
        // Deferred until the modal loop runs, since the dialog is not yet on screen while it is
        // being initialised.
        wxTheApp->CallAfter([this] {
            if (waitFor([this] { return WxWidgetOf(m_hWnd) && WxWidgetOf(m_hWnd)->IsShownOnScreen(); })) {
                // The dialog is moved after it is shown, and the pump lets the move settle before
                // act works out screen positions for the pointer.
                SetWindowPos(nullptr, 300, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                pump(200);
                act(*this);
            }
            // A failed ASSERT inside act leaves just the lambda, with the dialog still open.
            // Ending it with -2 lets DoModal return, so the test fails instead of waiting for
            // ever.
            if (IsWindow() && IsWindowVisible())
                EndDialog(-2);
        });
        return r;
    }
    // The names as the upper list displays them, in row order, so the comparisons also check the
    // sorting.
    std::vector<std::string> shellNames()
    {
        std::vector<std::string> names;
        for (int r = 0; r < ShellList().GetItemCount(); ++r)
            names.push_back(ShellList().GetItemText(r, 0));
        return names;
    }
    // The full paths held behind the rows of the lower list, in the order they were added.
    std::vector<std::string> rowPaths() const
    {
        std::vector<std::string> paths;
        for (const CVrxBrowsedFile& row : Rows())
            paths.push_back(row.path);
        return paths;
    }
    // Sends a real click near the button's corner. It does not report the effect, so a caller that
    // goes on with the dialog has to wait for it.
    void press(UINT id)
    {
        clickOn(GetDlgItem(static_cast<int>(id))->m_hWnd, 10, 8);
    }
};

// The folder tree is made once and shared by the tests. Several of them compare the contents of
// music and drop exactly, so a test that needs more files puts them elsewhere.
class BrowseForFilesDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterFrameworkImages(); // the buttons' skin, as the program has it
        s_root = std::make_unique<TempDir>();
        namespace fs = std::filesystem;
        // Each file's size in bytes. The sizes matter to the tests: music/sub holds 1234 + 766 =
        // 2000 bytes directly, and the 5000 in music/sub/deeper would show if a nested folder were
        // counted.
        const std::pair<const char*, int> files[] = {
            {"music/a.wav", 3000}, {"music/b.mp3", 5000}, {"music/c.wav", 2000}, {"music/readme", 10},
            {"music/x.mp", 20}, {"music/notes.txt", 30}, {"music/.hidden.wav", 40}, {"music/sub/d.wav", 1234},
            {"music/sub/e.wav", 766}, {"music/sub/deeper/f.wav", 5000}, {"drop/A.MP3", 100}, {"drop/readme", 10},
            {"drop/x.mp", 20}};
        for (auto [name, size] : files) {
            // The folders have to exist first, because an ofstream does not create them and would
            // write nothing.
            fs::create_directories(fs::path(s_root->file(name)).parent_path());
            std::ofstream(s_root->file(name)) << std::string(static_cast<std::size_t>(size), 'x');
        }
    }
    static void TearDownTestSuite() { s_root.reset(); }
    // The remembered folders go to a registry of the test's own.
    void SetUp() override { ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Test")); }
    void TearDown() override
    {
        // A drag that failed halfway can leave Ctrl or the left button held down. That state
        // belongs to the display, not to the test, and would spoil the clicks of the next one.
        std::system("xdotool keyup ctrl mouseup 1 2>/dev/null");
        pump(100);
    }
    // Gives the full path of a name in the shared tree; valid between the suite's set-up and
    // tear-down.
    static std::string path(const std::string& name) { return s_root->file(name); }

    static std::unique_ptr<TempDir> s_root;
    RegistryEnv m_env;
};

std::unique_ptr<TempDir> BrowseForFilesDlgTest::s_root;

// The lower list stays empty throughout, so OK falls back on the rows selected in the upper list.
TEST_F(BrowseForFilesDlgTest, OkWithAnEmptyListReturnsTheSelectedShellFiles)
{
    DrivenBrowse dialog(".wav.mp3", nullptr, false, 138);
    dialog.m_strInitialFolder = path("music");
    dialog.act = [&](DrivenBrowse& d) {
        // The filter leaves out notes.txt, readme and x.mp, and the list also omits the hidden
        // .wav and the folder sub.
        ASSERT_EQ(d.shellNames(), (std::vector<std::string>{"a.wav", "b.mp3", "c.wav"}));
        EXPECT_EQ(d.ShellTree().SelectedFolder(), path("music"));
        clickRow(d.ShellList(), 0);
        // The last argument adds the row to the selection instead of replacing it.
        clickRow(d.ShellList(), 1, true);
        clickRow(d.ShellList(), 2, true);
        waitFor([&] { return d.ShellList().GetSelectedRows().size() == 3; });
        ASSERT_EQ(d.ShellList().GetSelectedRows().size(), 3u);
        d.press(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_results, (std::vector<std::string>{path("music/a.wav"), path("music/b.mp3"), path("music/c.wav")}));
}

// A name from a system of another encoding is no UTF-8: it shows with the
// bad byte replaced and is handed back byte for byte.
TEST_F(BrowseForFilesDlgTest, ANameThatIsNoUtf8ShowsReplacedAndIsReturnedWhole)
{
    // A folder of its own keeps the odd name out of the shared tree, whose listings other tests
    // compare.
    TempDir own;
    // In UTF-8 the byte F3 opens a four-byte sequence, but the n after it cannot continue one. So
    // this single byte becomes U+FFFD and the n stays.
    const std::string latin1 = own.file("Canci\xF3n.wav");
    std::ofstream(latin1) << std::string(100, 'x');
    DrivenBrowse dialog(".wav", nullptr, false, 138);
    dialog.m_strInitialFolder = own.path();
    dialog.act = [&](DrivenBrowse& d) {
        ASSERT_EQ(d.shellNames(), std::vector<std::string>{"Canci\uFFFDn.wav"});
        clickRow(d.ShellList(), 0);
        d.press(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_results, std::vector<std::string>{latin1});
}

// By keys alone: the tree has the focus at first, Right opens its branch,
// typed letters find "music", Tab goes on to the files, Ctrl+A and Return
// collect them, Tab twice reaches OK.
TEST_F(BrowseForFilesDlgTest, TheKeyboardAloneCollectsTheFilesOfASubfolder)
{
    DrivenBrowse dialog(".wav.mp3", nullptr, false, 138);
    dialog.m_strInitialFolder = s_root->path();
    dialog.act = [&](DrivenBrowse& d) {
        ASSERT_EQ(d.ShellTree().SelectedFolder(), s_root->path());
        // Simulated keys go to whichever window has the focus, so typing before the dialog has it
        // would be lost.
        ASSERT_TRUE(waitForFocusIn(d.m_hWnd));
        pressKey(WXK_RIGHT);
        for (char c : std::string("mus"))
            pressKey(c);
        // The typed letters must have selected the folder before Tab moves on, or Ctrl+A would act
        // on the files of another folder.
        ASSERT_TRUE(waitFor([&] { return d.ShellTree().SelectedFolder() == path("music"); }));
        pressKey(WXK_TAB);
        pressKey('A', wxMOD_CONTROL);
        pressKey(WXK_RETURN);
        ASSERT_TRUE(waitFor([&] { return d.Rows().size() == 3; }));
        pressKey(WXK_TAB);
        pressKey(WXK_TAB);
        pressKey(WXK_RETURN);
        // Waits for Return to close the dialog. If act came back earlier, the dialog would still
        // be visible and be ended with -2 instead of IDOK.
        waitFor([&] { return !d.IsWindowVisible(); });
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_results, (std::vector<std::string>{path("music/a.wav"), path("music/b.mp3"), path("music/c.wav")}));
}

TEST_F(BrowseForFilesDlgTest, DoubleClickAddsAFileOnceThenDeleteAndCtrlAEmptyTheList)
{
    DrivenBrowse dialog(".wav.mp3", nullptr, false, 138);
    dialog.m_strInitialFolder = path("music");
    dialog.act = [&](DrivenBrowse& d) {
        clickRow(d.ShellList(), 0, false, true);
        clickRow(d.ShellList(), 1, false, true);
        ASSERT_TRUE(waitFor([&] { return d.Rows().size() == 2; }));
        // The file is already in the lower list, so no third row appears; its existing row is
        // selected instead. The row count does not change, so there is nothing to wait on but
        // time.
        clickRow(d.ShellList(), 0, false, true);
        pump(200);
        EXPECT_EQ(d.rowPaths(), (std::vector<std::string>{path("music/a.wav"), path("music/b.mp3")}));
        EXPECT_EQ(d.SelectedList().GetSelectedRows(), std::vector<int>{0});
        // Column 1 holds the name, 2 the folder and 3 the size; column 4 is filled for a file and
        // stays empty for a folder.
        EXPECT_EQ(d.SelectedList().GetItemText(0, 1), "a.wav");
        EXPECT_EQ(d.SelectedList().GetItemText(0, 2), path("music"));
        EXPECT_EQ(d.SelectedList().GetItemText(1, 3), CVRXFileTool::FormatSize(5000, FALSE));
        EXPECT_FALSE(d.SelectedList().GetItemText(1, 4).empty());
        // 3000 bytes of a.wav and 5000 of b.mp3 make 8000; the repeated double-click must not add
        // another 3000.
        EXPECT_EQ(d.GetDlgItemText(D::IDC_TOTAL), "Total:" + StrFormatByteSize64(8000));

        RECT client;
        d.GetClientRect(&client);
        RECT list;
        d.SelectedList().GetWindowRect(&list);
        d.ScreenToClient(&list);
        // Shown once the lower list's selected row is painted.
        wxImage shot = ScreenShotOfClient(d.m_hWnd, RectWidth(client), RectHeight(client),
                                          artifactPath("browse-dialog.png"), [&](const wxImage& s) {
                                              // The upper point lies in the selected first row and
                                              // the lower one near the bottom of the list, under
                                              // the two rows. They differ in colour once the
                                              // selection is painted.
                                              return ShotPixel(s, list.left + 30, list.top + 2) !=
                                                     ShotPixel(s, list.left + 30, list.bottom - 4);
                                          });
        EXPECT_TRUE(shot.IsOk());

        // The click gives the lower list the focus, so that Ctrl+A and Delete act there and not on
        // the upper list.
        clickRow(d.SelectedList(), 1);
        pressKey('A', wxMOD_CONTROL);
        waitFor([&] { return d.SelectedList().GetSelectedRows() == std::vector<int>{0, 1}; });
        EXPECT_EQ(d.SelectedList().GetSelectedRows(), (std::vector<int>{0, 1}));
        pressKey(WXK_DELETE);
        ASSERT_TRUE(waitFor([&] { return d.Rows().empty(); }));
        EXPECT_EQ(d.SelectedList().GetItemCount(), 0);
        EXPECT_EQ(d.GetDlgItemText(D::IDC_TOTAL), "Total:" + StrFormatByteSize64(0));
        clickRow(d.ShellList(), 2);
        pressKey('A', wxMOD_CONTROL);
        waitFor([&] { return d.ShellList().GetSelectedRows().size() == 3; });
        EXPECT_EQ(d.ShellList().GetSelectedRows().size(), 3u);
        d.press(IDCANCEL);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Three files were still selected in the upper list. OK would have returned them, but Cancel
    // returns none.
    EXPECT_TRUE(dialog.m_results.empty());
}

TEST_F(BrowseForFilesDlgTest, DroppedFilesPassTheFilterAndTheShellListHidesReadme)
{
    DrivenBrowse dialog(".wav.mp3", nullptr, false, 138);
    dialog.m_strInitialFolder = path("drop");
    dialog.act = [&](DrivenBrowse& d) {
        // The extension is matched without regard to case. x.mp stays out although ".mp" occurs
        // within the text ".wav.mp3", so a plain substring search would not do.
        EXPECT_EQ(d.shellNames(), std::vector<std::string>{"A.MP3"});
        // Beside the total label: the modal dialog takes the input of every
        // other window.
        RECT total;
        d.GetDlgItem(D::IDC_TOTAL)->GetWindowRect(&total);
        d.ScreenToClient(&total);
        // A window 80 pixels wide, starting 4 pixels right of the label. It is a child of the
        // dialog, so it still gets the pointer during the modal run.
        DragSourceWindow source(&d, RECT{total.right + 4, total.top, total.right + 84, total.bottom});
        source.paths = {path("drop/A.MP3"), path("drop/readme"), path("drop/x.mp")};
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(source)->IsShownOnScreen(); }));
        dragWithXdotool(screenCentre(source), screenCentre(d.SelectedList()), "mouseup 1");
        ASSERT_TRUE(waitFor([&] { return source.ended && !d.Rows().empty(); }, 10000));
        pump(200);
        // A drop is filtered differently from the upper list: readme, which has no extension, is
        // accepted here though it is not listed there. x.mp is refused in both.
        EXPECT_EQ(d.rowPaths(), (std::vector<std::string>{path("drop/A.MP3"), path("drop/readme")}));
        EXPECT_EQ(d.SelectedList().GetSelectedRows(), (std::vector<int>{0, 1}));
        d.press(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_results, (std::vector<std::string>{path("drop/A.MP3"), path("drop/readme")}));
}

TEST_F(BrowseForFilesDlgTest, FoldersModeCollectsFoldersFromTheShellListAndTheTree)
{
    DrivenBrowse dialog("", nullptr, false, 133);
    dialog.m_strInitialFolder = path("music");
    dialog.m_bFoldersMode = true;
    dialog.m_dwShellItemTypes = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
    dialog.act = [&](DrivenBrowse& d) {
        EXPECT_EQ(d.GetWindowText(), "Selecciona ficheros o carpetas arrastrándolas a la lista inferior");
        EXPECT_EQ(d.GetDlgItemText(D::IDC_SELECTED_LABEL), "Ficheros y carpetas seleccionadas");
        std::vector<std::string> names = d.shellNames();
        // With an empty filter all extensions are listed, and the folder sub is sorted among the
        // files by name. The hidden file is still left out.
        ASSERT_EQ(names, (std::vector<std::string>{"a.wav", "b.mp3", "c.wav", "notes.txt", "readme", "sub", "x.mp"}));
        // Rows count from 0, so row 5 is the folder sub.
        dragWithXdotool(rowPoint(d.ShellList(), 5), screenCentre(d.SelectedList()), "mouseup 1");
        ASSERT_TRUE(waitFor([&] { return d.Rows().size() == 1; }, 10000));
        EXPECT_EQ(d.SelectedList().GetItemText(0, 1), "*.*");
        EXPECT_EQ(d.SelectedList().GetItemText(0, 2), path("music/sub"));
        // The folder's size is measured apart, and comes to its row.
        ASSERT_TRUE(waitFor([&] { return d.Rows()[0].sizeKnown; }, 10000));
        // 1234 + 766 = 2000: the files directly in music/sub count, and the 5000 bytes in its
        // subfolder do not.
        EXPECT_EQ(d.SelectedList().GetItemText(0, 3), CVRXFileTool::FormatSize(2000, FALSE));
        EXPECT_EQ(d.SelectedList().GetItemText(0, 4), "");
        EXPECT_EQ(d.Rows()[0].size, 2000u);

        RECT folder;
        ASSERT_TRUE(d.ShellTree().FolderRowRect(path("drop"), &folder));
        pump(200);
        // The rectangle is read again after the pump, so the drag starts from where the row stands
        // once pending work is done. It is in screen coordinates.
        ASSERT_TRUE(d.ShellTree().FolderRowRect(path("drop"), &folder));
        dragWithXdotool(POINT{folder.left + 10, (folder.top + folder.bottom) / 2}, screenCentre(d.SelectedList()),
                        "mouseup 1");
        ASSERT_TRUE(waitFor([&] { return d.Rows().size() == 2; }, 10000));
        EXPECT_EQ(d.Rows()[1].path, path("drop"));
        EXPECT_TRUE(d.Rows()[1].isFolder);
        d.press(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_results, (std::vector<std::string>{path("music/sub"), path("drop")}));
}

// The states of the folder-size walker's threads ('S' sleeping in a walk,
// 'R' running, or exiting): empty when none is there.
std::string FolderSizeThreadStates()
{
    std::string states;
    // Linux lists each thread of the process as a directory here. A thread that ends during the
    // loop leaves its files unreadable, so its line stays empty and it is skipped.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm"), stat(task.path() / "stat");
        std::string name, line;
        std::getline(comm, name);
        std::getline(stat, line);
        // The state letter follows the thread name in brackets: "812 (name) S 1" gives S. The last
        // ") " is searched because the name itself may contain one. Linux keeps 15 characters of a
        // thread name, so a longer kThreadName would never match.
        if (name == CVrxFolderSizes::kThreadName && line.rfind(") ") != std::string::npos)
            states += line[line.rfind(") ") + 2];
    }
    return states;
}

// A folder collected whose walk takes minutes (each entry's status slowed
// as on a hung network mount): the dialog takes the next input at once and
// shows the folder's size as not yet known; Cancel closes it at once, the
// walk stopped and its worker joined by the time the dialog returns.
TEST_F(BrowseForFilesDlgTest, AFolderWhoseWalkTakesMinutesLeavesTheDialogTakingInputAndClosesAtOnce)
{
    constexpr char kMark[] = "MELODARA_SLOW_FOLDER";
    // The first pass just builds the slow folder and runs this same test again in a new process,
    // because LD_PRELOAD takes effect when a program starts. The mark in the environment sends the
    // second pass on to the real test.
    if (!std::getenv(kMark)) {
        TempDir slow;
        std::filesystem::create_directories(slow.file("lenta"));
        // 2000 entries at 100 milliseconds each make 200 seconds, far longer than the waits below.
        for (int i = 0; i < 2000; ++i)
            std::ofstream(slow.file("lenta/" + std::to_string(i) + ".txt")) << i;
        std::ofstream(slow.file("a.wav")) << "x";
        // The trailing slash limits the delay to the entries inside lenta; a.wav and the folder
        // itself answer at full speed.
        const ScopedEnvironment below("SLOW_READS_BELOW", slow.file("lenta/"));
        const ScopedEnvironment stats("SLOW_STATS_MILLISECONDS", "100");
        const ScopedEnvironment folder("MELODARA_SLOW_FOLDER_PATH", slow.path());
        const ScopedEnvironment preload("LD_PRELOAD", SLOW_READS_PATH);
        RunTestAgainIn(std::filesystem::read_symlink("/proc/self/exe").string(), kMark);
        return;
    }
    const std::string folder = std::getenv("MELODARA_SLOW_FOLDER_PATH");
    DrivenBrowse dialog("", nullptr, false, 139);
    dialog.m_strInitialFolder = folder;
    dialog.m_bFoldersMode = true;
    dialog.m_dwShellItemTypes = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
    dialog.act = [&](DrivenBrowse& d) {
        ASSERT_EQ(d.shellNames(), (std::vector<std::string>{"a.wav", "lenta"}));
        dragWithXdotool(rowPoint(d.ShellList(), 1), screenCentre(d.SelectedList()), "mouseup 1");
        ASSERT_TRUE(waitFor([&] { return d.Rows().size() == 1; }, 10000));
        EXPECT_EQ(d.SelectedList().GetItemText(0, 2), folder + "/lenta");
        EXPECT_EQ(d.SelectedList().GetItemText(0, 3), "") << "the size shows as known before its walk ended";
        // The next input is taken while the walk goes on.
        clickRow(d.ShellList(), 0, false, true);
        ASSERT_TRUE(waitFor([&] { return d.Rows().size() == 2; }, 10000)) << "the dialog takes no input";
        // The second row has arrived and the first size is still open, so the input was handled
        // during the walk and not after it.
        EXPECT_FALSE(d.Rows()[0].sizeKnown);
        EXPECT_EQ(FolderSizeThreadStates().size(), 1u) << "no walker under way";
        d.press(IDCANCEL);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // S and D are the letters of a thread still sleeping or waiting in its walk. A joined thread
    // can remain listed for a moment while it exits, so other letters are allowed here and the
    // next check waits for it to vanish.
    EXPECT_EQ(FolderSizeThreadStates().find_first_of("SD"), std::string::npos) << "the walk goes on after the close";
    EXPECT_TRUE(WaitUntil([] { return FolderSizeThreadStates().empty(); })) << "the walker never ends";
}

TEST_F(BrowseForFilesDlgTest, CancelKeepsAndOkStoresTheFolderOfTheCallingFormOnly)
{
    // The entry is named after the number given to the dialog in hexadecimal: 133 is 0x85, hence
    // DLG_0085.
    ASSERT_TRUE(WriteProfileString("MRU", "DLG_0085_6D98", path("music").c_str()));
    // Opens the dialog without an initial folder, so it has to start in the remembered one. It
    // then clicks over to drop and leaves by the given button.
    auto browseToDrop = [&](UINT button) {
        DrivenBrowse dialog(".wav.mp3", nullptr, false, 133);
        dialog.act = [&](DrivenBrowse& d) {
            EXPECT_EQ(d.ShellList().GetCurrentFolder(), path("music"));
            RECT folder;
            ASSERT_TRUE(d.ShellTree().FolderRowRect(path("drop"), &folder));
            pump(200);
            ASSERT_TRUE(d.ShellTree().FolderRowRect(path("drop"), &folder));
            wxUIActionSimulator sim;
            sim.MouseMove(folder.left + 10, (folder.top + folder.bottom) / 2);
            pump(60);
            sim.MouseClick();
            ASSERT_TRUE(waitFor([&] { return d.ShellList().GetCurrentFolder() == path("drop"); }));
            d.press(button);
        };
        return dialog.DoModal();
    };
    EXPECT_EQ(browseToDrop(IDCANCEL), IDCANCEL);
    // Cancel must leave the entry as it was, even though the dialog was showing drop when it
    // closed. The second run relies on this, since it expects to start in music again.
    EXPECT_EQ(GetProfileString("MRU", "DLG_0085_6D98", ""), path("music"));
    EXPECT_EQ(browseToDrop(IDOK), IDOK);
    EXPECT_EQ(GetProfileString("MRU", "DLG_0085_6D98", ""), path("drop"));
    // 138 is 0x8A, the number other tests here use. No dialog with that number ran in this test,
    // so its entry must still be absent.
    EXPECT_EQ(GetProfileString("MRU", "DLG_008A_6D98", "none"), "none");
}

TEST_F(BrowseForFilesDlgTest, RowsDraggedOutOfTheListAreRemoved)
{
    DrivenBrowse dialog(".wav.mp3", nullptr, false, 138);
    dialog.m_strInitialFolder = path("music");
    dialog.act = [&](DrivenBrowse& d) {
        // Adds the rows directly; this test is about taking them out again.
        for (const char* name : {"music/a.wav", "music/b.mp3", "music/c.wav"})
            d.AddPath(path(name));
        clickRow(d.SelectedList(), 0);
        clickRow(d.SelectedList(), 2, true);
        waitFor([&] { return d.SelectedList().GetSelectedRows() == std::vector<int>{0, 2}; });
        ASSERT_EQ(d.SelectedList().GetSelectedRows(), (std::vector<int>{0, 2}));
        // Released inside the list: nothing changes.
        dragWithXdotool(rowPoint(d.SelectedList(), 0), rowPoint(d.SelectedList(), 1), "mouseup 1");
        // The drag goes on while the test waits, so its middle can be observed: the dialog reports
        // the drag and the drag image is visible.
        EXPECT_TRUE(waitFor([&] { return d.IsDraggingRows() && ImageList_IsDragShown(nullptr); }, 5000));
        ASSERT_TRUE(waitFor([&] { return !d.IsDraggingRows(); }, 8000));
        EXPECT_EQ(d.Rows().size(), 3u);
        EXPECT_FALSE(ImageList_IsDragShown(nullptr));
        // Esc ends the drag and keeps the rows; the dialog stays open.
        EXPECT_TRUE(dragRowOut(d.SelectedList(), 2, screenCentre(d.ShellList()), RowDragEnd::Escape,
                               [&] { return d.IsDraggingRows(); }));
        EXPECT_EQ(d.Rows().size(), 3u);
        // Esc would normally also cancel a dialog, so this makes sure the key ended just the drag.
        EXPECT_TRUE(WxWidgetOf(d.m_hWnd) && WxWidgetOf(d.m_hWnd)->IsShown());

        // The pointer takes hold of row 2, but rows 0 and 2 are both selected and both leave. Of
        // the three files b.mp3 remains, with its 5000 bytes as the total.
        dragWithXdotool(rowPoint(d.SelectedList(), 2), screenCentre(d.ShellList()), "mouseup 1");
        EXPECT_TRUE(waitFor([&] { return d.IsDraggingRows(); }, 5000));
        ASSERT_TRUE(waitFor([&] { return d.Rows().size() == 1; }, 8000));
        EXPECT_EQ(d.rowPaths(), std::vector<std::string>{path("music/b.mp3")});
        EXPECT_EQ(d.GetDlgItemText(D::IDC_TOTAL), "Total:" + StrFormatByteSize64(5000));
        d.press(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_results, std::vector<std::string>{path("music/b.mp3")});
}

// A long folder and name show shortened in the middle in their cells; the
// list gives them back whole, and the pointer resting on the cell shows the
// whole folder as its tip.
TEST_F(BrowseForFilesDlgTest, LongPathsShowShortenedWithTheWholeTextAsTheirTip)
{
    const std::string folder = path("una carpeta con un nombre bastante largo/otra carpeta más adentro todavía");
    const std::string file = folder + "/la última pista grabada del concierto en directo.wav";
    std::filesystem::create_directories(folder);
    std::ofstream(file) << "RIFF";
    DrivenBrowse dialog(".wav.mp3", nullptr, false, 138);
    dialog.m_strInitialFolder = path("music");
    std::string tip;
    dialog.act = [&](DrivenBrowse& d) {
        d.AddPath(file);
        auto* list = static_cast<wxListCtrl*>(WxWidgetOf(d.SelectedList().m_hWnd));
        ASSERT_TRUE(list);
        EXPECT_EQ(d.SelectedList().GetItemText(0, 2), folder);
        EXPECT_EQ(d.SelectedList().GetItemText(0, 1), "la última pista grabada del concierto en directo.wav");
        // Read from the widget itself, which holds the shortened text, whereas GetItemText of the
        // dialog's list gives the whole one.
        const std::string shown = list->GetItemText(0, 2).utf8_string();
        EXPECT_LT(shown.size(), folder.size()) << shown;
        EXPECT_NE(shown.find("/.../"), std::string::npos) << shown;
        // "todavía" has seven letters but eight bytes in UTF-8, as the í takes two.
        EXPECT_EQ(shown.substr(shown.size() - 8), "todavía") << "the last part stays";
        EXPECT_LE(list->GetTextExtent(wxString::FromUTF8(shown)).x, list->GetColumnWidth(2));
        EXPECT_NE(list->GetItemText(0, 1).utf8_string().find("..."), std::string::npos);

        // The folder's cell, in the list's own window of the rows.
        wxRect cell;
        ASSERT_TRUE(list->GetSubItemRect(0, 2, cell));
        // The column's place comes from the cell and the row's height on the screen from rowPoint,
        // because the rows are drawn in a window of their own inside the list.
        const wxPoint onCell(list->ClientToScreen(wxPoint(cell.GetLeft() + 20, 0)).x, rowPoint(d.SelectedList(), 0).y);
        wxUIActionSimulator sim;
        sim.MouseMove(onCell);
        pump(100);
        // A second small move within the same cell gives the list another motion event to set the
        // tip by.
        sim.MouseMove(onCell + wxPoint(4, 0));
        pump(100);
        wxWindow* rows = wxFindWindowAtPoint(onCell);
        ASSERT_TRUE(rows);
        waitFor([&] { return rows->GetToolTip() != nullptr; });
        // Copied to a variable outside act, because the window and its tip are gone when the
        // comparison is made after DoModal.
        if (wxToolTip* shownTip = rows->GetToolTip())
            tip = shownTip->GetTip().utf8_string();
        pump(1500); // the toolkit shows the tip once the pointer rests
        RECT client;
        d.GetClientRect(&client);
        // The picture is kept just for looking at, so the first valid one is accepted.
        ScreenShotOfClient(d.m_hWnd, RectWidth(client), RectHeight(client), artifactPath("browse-long-path.png"),
                           [](const wxImage& image) { return image.IsOk(); });
        d.press(IDCANCEL);
    };
    dialog.DoModal();
    EXPECT_EQ(tip, folder);
}

} // namespace

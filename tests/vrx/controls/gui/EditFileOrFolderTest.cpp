// The file-or-folder edit on a form, its "…" button clicked for real and
// the choosers answered as a user would.
#include "vrx/controls/VRXEditFileOrFolder.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/ModalDialogs.h"
#include "platform/ui/UiDispatcher.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXImages.h"
#include "vrx/VrxMessageBox.h"

#include "support/TempDir.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr UINT kFormTemplate = 60113;
// Ties the template's edit to the exchange that attaches the control to it.
constexpr int kEditId = 1001;

// A form with one edit; it records the edit's two messages and what the
// choosers saw, in order.
class Form : public CDialog {
public:
    Form() : CDialog(kFormTemplate) {}
    // Events are noted before the base class handles the message, and the chooser hooks write to
    // the same list, so it shows the true sequence.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Both messages should carry the edit's address in wParam; another value is recorded with
        // a question mark, so that a comparison of the list fails.
        if (message == CVRXEditFileOrFolder::s_uiRegMsgId_OnClick)
            events.push_back(wParam == reinterpret_cast<WPARAM>(edit) ? "OnClick" : "OnClick?");
        if (message == CVRXEditFileOrFolder::s_uiRegMsgId_Clicked)
            events.push_back(wParam == reinterpret_cast<WPARAM>(edit) ? "Clicked" : "Clicked?");
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
    CVRXEditFileOrFolder* edit = nullptr;
    std::vector<std::string> events;
};

RECT rectInParent(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    // A null source window means screen coordinates, and the RECT is converted as its two corner
    // points.
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Presses the button of the shown message box that gives answer.
bool answerMessageBox(int answer)
{
    for (wxWindow* w : wxTopLevelWindows) {
        // Null for windows that are not message boxes, which the next test skips along with hidden
        // ones.
        auto* box = dynamic_cast<CVrxMessageBox*>(CWnd::FromHandlePermanent(WindowOfWidget(w)));
        if (!box || !w->IsShownOnScreen())
            continue;
        for (int i = 0; i < box->GetButtonCount(); ++i)
            if (box->GetButtonResult(i) == answer) {
                // The buttons' control ids run on from IDC_VRXMB_BUTTON1, so the index of the
                // result is also the offset of the id.
                clickOn(::GetDlgItem(box->m_hWnd, static_cast<int>(IDC_VRXMB_BUTTON1) + i));
                return true;
            }
    }
    // No box with that answer is up yet; a caller that polls can try again.
    return false;
}

class EditFileOrFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Message boxes run at once on the UI thread.
        ui::SetUiThread();
        RegisterFrameworkImages();
        // Has to be registered before a form is created from kFormTemplate.
        RegisterDialogTemplate(DialogTemplate{kFormTemplate, WS_POPUP | WS_CAPTION, 0, 0, 220, 60, "Formulario",
                                              {{kEditId, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, 10, 10, 160, 14}}});
    }
    // The hooks capture locals of the test by reference, so none may stay set for the next test.
    void TearDown() override
    {
        ui::SetFolderBrowserHook({});
        ui::SetFileDialogHook({});
    }

    // The form on screen with the edit attached by a first load.
    void Open(CVRXEditFileOrFolder& edit, std::string value = {})
    {
        // Set before the form can receive the edit's messages, since the recording compares
        // against it.
        form.edit = &edit;
        ASSERT_TRUE(form.Create());
        form.ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(form) && WxWidgetOf(form)->IsShownOnScreen(); }));
        form.SetWindowPos(nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // This first exchange attaches the edit to the form's control; before it the edit has no
        // window to act on.
        Exchange(edit, value, FALSE);
        pump(100);
    }
    void Exchange(CVRXEditFileOrFolder& edit, std::string& value, BOOL save)
    {
        // FALSE loads the value into the edit, TRUE reads the edit back into value. The flags
        // passed on are 0 either way.
        CDataExchange dx(&form, save);
        DDX_FileOrFolder(&dx, kEditId, edit, value, 0);
    }
    // Works on a copy of the value and returns the text the edit ended up with, so a test sees
    // what loading changed.
    std::string Load(CVRXEditFileOrFolder& edit, std::string value)
    {
        Exchange(edit, value, FALSE);
        return edit.GetWindowText();
    }
    std::string Save(CVRXEditFileOrFolder& edit)
    {
        std::string value;
        Exchange(edit, value, TRUE);
        return value;
    }
    // A real click on the "…" button; true once Clicked arrived.
    bool ClickButton(CVRXEditFileOrFolder& edit)
    {
        size_t before = form.events.size();
        clickOn(edit.m_Button);
        // A hook that records itself makes two events, OnClick and chooser, while the chooser is
        // still up; the test of the last entry keeps the wait going until Clicked follows as the
        // third.
        return waitFor([&] { return form.events.size() >= before + 2 && form.events.back() != "chooser"; }, 8000);
    }

    TempDir dir;
    Form form;
};

TEST_F(EditFileOrFolderTest, FolderModeDropsOneTrailingSlashButKeepsTheRoot)
{
    CVRXEditFileOrFolder edit(TRUE, 81);
    Open(edit);
    EXPECT_EQ("/music", Load(edit, "/music/"));
    EXPECT_EQ("/music", Save(edit));
    EXPECT_EQ("/", Load(edit, "/"));
    EXPECT_EQ("/", Save(edit));
    // Set directly, past the trimming done on load, so the save has to drop the slash itself.
    edit.SetWindowText("/music/");
    EXPECT_EQ("/music", Save(edit));
}

TEST_F(EditFileOrFolderTest, ButtonTellsTheFormBeforeAndAfterTheBrowserAlsoOnCancel)
{
    CVRXEditFileOrFolder edit(TRUE, 81);
    Open(edit);
    edit.SetWindowText(dir.path());
    UINT flagsSeen = 0;
    std::string startSeen;
    ui::SetFolderBrowserHook([&](ui::FolderBrowserDriver& browser) {
        form.events.push_back("chooser");
        // Read while the browser is up, as the flags in force during the call are the ones of
        // interest.
        flagsSeen = edit.m_nFlags;
        startSeen = browser.Selection();
        browser.PressCancel();
    });
    ASSERT_TRUE(ClickButton(edit));
    EXPECT_EQ((std::vector<std::string>{"OnClick", "chooser", "Clicked"}), form.events);
    // The exchange passed 0: the browser runs with its default flags.
    EXPECT_EQ(0x241u, flagsSeen);
    EXPECT_EQ(dir.path(), startSeen);
    // The cancelled browser leaves the text as it was.
    EXPECT_EQ(dir.path(), edit.GetWindowText());

    std::filesystem::create_directory(dir.file("chosen"));
    ui::SetFolderBrowserHook([&](ui::FolderBrowserDriver& browser) {
        browser.Select(dir.file("chosen"));
        browser.PressOk();
    });
    ASSERT_TRUE(ClickButton(edit));
    EXPECT_EQ(dir.file("chosen"), edit.GetWindowText());
}

TEST_F(EditFileOrFolderTest, ButtonFollowsTheEdit)
{
    CVRXEditFileOrFolder edit(TRUE, 0);
    Open(edit);
    // Both rectangles are in the form's coordinates, so their edges can be compared directly.
    RECT e = rectInParent(edit), b = rectInParent(edit.m_Button);
    // Square, right of the shrunk edit, together as wide as the template's edit.
    EXPECT_EQ(RectHeight(e), RectWidth(b));
    EXPECT_EQ(e.right + 1, b.left);
    EXPECT_EQ(e.top, b.top);

    edit.EnableWindow(FALSE);
    EXPECT_FALSE(edit.m_Button.IsWindowEnabled());
    edit.EnableWindow(TRUE);
    EXPECT_TRUE(edit.m_Button.IsWindowEnabled());
    edit.ShowWindow(SW_HIDE);
    EXPECT_FALSE(edit.m_Button.IsWindowVisible());
    edit.ShowWindow(SW_SHOW);
    EXPECT_TRUE(edit.m_Button.IsWindowVisible());
    edit.MoveWindow(20, 30, 100, RectHeight(e));
    // Taken again, since the old rectangle is from before the move. The button starts where the
    // width given to the edit ends: 20 + 100 = 120.
    b = rectInParent(edit.m_Button);
    EXPECT_EQ(120, b.left);
    EXPECT_EQ(30, b.top);
    EXPECT_EQ(RectHeight(e), RectWidth(b));
}

TEST_F(EditFileOrFolderTest, EmptyFileEditProposesX)
{
    CVRXEditFileOrFolder edit(FALSE, 0);
    Open(edit);
    std::string shown, title;
    // Starts as the opposite of the expected value, so the check below also fails if the hook
    // never ran.
    bool mustExist = true;
    ui::SetFileDialogHook([&](ui::FileDialogDriver& chooser) {
        shown = chooser.ShownPath();
        title = chooser.Request().title;
        mustExist = chooser.Request().mustExist;
        chooser.Cancel();
    });
    ASSERT_TRUE(ClickButton(edit));
    EXPECT_EQ("x", GetFileNameOfPath(shown));
    EXPECT_EQ("Por favor, seleccionar un fichero", title);
    EXPECT_FALSE(mustExist);
    // The proposed name is for the chooser only; after a cancel the edit is still empty.
    EXPECT_EQ("", edit.GetWindowText());
}

// The program's end ends the chooser that is up as cancelled, and while it
// ends no chooser opens.
TEST_F(EditFileOrFolderTest, TheProgramsEndEndsTheChooserAndOpensNoOther)
{
    CVRXEditFileOrFolder edit(FALSE, 0);
    Open(edit);
    edit.SetWindowText(dir.file("antes.wav"));
    int shown = 0;
    bool ended = false;
    ui::SetFileDialogHook([&](ui::FileDialogDriver& chooser) {
        ++shown;
        // Called from inside the hook, while the chooser is up. If it finds none, the hook cancels
        // the chooser itself so that the test fails instead of hanging.
        ended = ui::CancelToolkitDialog();
        if (!ended)
            chooser.Cancel();
    });
    ASSERT_TRUE(ClickButton(edit));
    EXPECT_TRUE(ended) << "the chooser up was not found";
    EXPECT_EQ(1, shown);
    EXPECT_FALSE(ui::CancelToolkitDialog()) << "a chooser that has ended is still found";

    ui::RefuseModalDialogs(true);
    const bool clicked = ClickButton(edit);
    // Lifted before the assertion, which would leave the test at once and keep dialogs refused for
    // the tests that follow.
    ui::RefuseModalDialogs(false);
    // Both messages reach the form even when no chooser may open.
    ASSERT_TRUE(clicked);
    EXPECT_EQ(1, shown) << "a chooser opened while the program ends";
    EXPECT_EQ(dir.file("antes.wav"), edit.GetWindowText());
}

TEST_F(EditFileOrFolderTest, ExistingFileAnsweredNoOpensTheChooserAgain)
{
    std::string existing = dir.file("old.wav"), fresh = dir.file("new.wav");
    // The overwrite question needs a file that exists; the temporary stream closes it at the end
    // of the statement.
    std::ofstream(existing) << "x";
    CVRXEditFileOrFolder edit(FALSE, 0);
    Open(edit);
    // Set after Open, whose exchange passes 0 as the flags.
    edit.m_nFlags = VRXFF_FILE_CONFIRM_OVERWRITE;
    edit.SetWindowText(dir.file("start.wav"));
    std::vector<std::string> shown;
    bool answered = false;
    int polls = 0;
    wxTimer poll;
    ui::SetFileDialogHook([&](ui::FileDialogDriver& chooser) {
        shown.push_back(chooser.ShownPath());
        if (shown.size() == 1) {
            // The box comes once the chooser has closed.
            poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                // The count rises only on polls that found no box to answer. After 200 of them at
                // 50 ms, about ten seconds, the next one makes it 201, which stops the timer and
                // leaves answered false.
                if (answerMessageBox(IDNO) || ++polls > 200) {
                    answered = polls <= 200;
                    poll.Stop();
                }
            });
            // Started before the choice is made, so that it is already running when the box opens
            // and blocks the code that asked.
            poll.Start(50);
            chooser.Choose(existing);
        } else {
            chooser.Choose(fresh);
        }
    });
    ASSERT_TRUE(ClickButton(edit));
    EXPECT_TRUE(answered);
    // An assertion, because the lines below index both entries.
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(dir.file("start.wav"), shown[0]);
    // The second chooser starts from the file just refused, not from the edit's text.
    EXPECT_EQ(existing, shown[1]);
    EXPECT_EQ(fresh, edit.GetWindowText());
}

} // namespace

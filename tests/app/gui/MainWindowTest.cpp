// The main window on screen: what a user sees at start, a real click on a
// task, and the splash of start-up.
#include "app/Aurivo.h"
#include "app/MainFrame.h"
#include "app/TaskForms.h"
#include "platform/ui/Font.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/win/Profile.h"
#include "support/RegistryEnv.h"
#include "vrx/VRXSplashWnd.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

namespace {

// ClickForm passes this id to its base and ClickOnATaskShowsAndFramesIt registers a template under
// it, so the two must keep the same number.
constexpr UINT IDD_CLICK_FORM = 9410;

struct QuietApp : CAurivoApp {
    int AskUser(UINT stringId, UINT) override
    {
        asked.push_back(stringId);
        return IDNO;
    }
    std::vector<UINT> asked;
};

struct ClickForm : CRivoFormView {
    ClickForm() : CRivoFormView(IDD_CLICK_FORM) {}
};

// env is declared before app, so it is set up before the application is constructed and outlives
// it. A test's own profile values go in between SetUp and the start of the application, which
// reads them.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        // Registrations are made through free functions and outlast the fixture object, so they
        // are cleared at both ends; a ClickForm registered by one test must not turn up in the
        // next.
        ClearTaskForms();
    }
    void TearDown() override
    {
        // A test can stop before it has made a frame, or after the window has gone, so both the
        // pointer and the window are checked first.
        if (app.m_pMainFrame && app.m_pMainFrame->IsWindow())
            app.m_pMainFrame->DestroyWindow();
        ClearTaskForms();
    }
    RegistryEnv env;
    QuietApp app;
};

TEST_F(MainWindow, StartsIntoTheTaskPane)
{
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.m_pMainFrame;
    ASSERT_TRUE(frame && frame->IsWindowVisible());
    EXPECT_EQ(frame->GetWindowText(), "Melodara Audio Studio");
    CTasksPaneView* view = frame->GetTasksPaneView();
    EXPECT_EQ(view->GetPane().GetGroupCount(), 4);
    RECT pane;
    view->GetWindowRect(&pane);
    EXPECT_EQ(RectWidth(pane), 204) << "every start opens the pane 204 pixels wide";
    RECT client;
    frame->GetClientRect(&client);
    // The group captions are dark: the pane is on screen once one shows.
    RECT caption = view->GetPane().GetCaptionRect(0);
    wxImage shot = ScreenShotOfClient(frame->m_hWnd, client.right, client.bottom, artifactPath("main-window.png"),
                                      [&](const wxImage& image) {
                                          int x = caption.left + 40, y = (caption.top + caption.bottom) / 2;
                                          return image.IsOk() && image.GetRed(x, y) < 80 && image.GetGreen(x, y) < 80;
                                      });
    ASSERT_TRUE(shot.IsOk());
}

// At its default width the pane's names show whole, in the fonts the
// visual manager draws them with (captions bold, beside the collapse
// button; tasks after their icons).
TEST_F(MainWindow, EveryNameInThePaneShowsWhole)
{
    ASSERT_TRUE(app.InitInstance());
    CVRXTasksPane& pane = app.m_pMainFrame->GetTasksPaneView()->GetPane();
    LOGFONT lf{};
    ASSERT_TRUE(GetDefaultGuiLogFont(&lf));
    CFont regular, bold;
    regular.CreateFontIndirect(&lf);
    lf.lfWeight = FW_BOLD;
    bold.CreateFontIndirect(&lf);
    // One pixel is enough: the DC only measures text and nothing is drawn on it.
    MemoryDC scratch(1, 1);
    auto width = [&](const CFont& font, const std::string& text) {
        SelectObject(scratch.GetHDC(), font.GetSafeHandle());
        SIZE size{};
        GetTextExtentPoint32(scratch.GetHDC(), text, &size);
        return static_cast<int>(size.cx);
    };
    for (int g = 0; g < pane.GetGroupCount(); ++g) {
        const RECT caption = pane.GetCaptionRect(g);
        // The room left is the caption's width less 6 and less a button of the height minus 4: a
        // caption 180 wide and 24 high leaves 180 - 6 - 20 = 154 pixels.
        EXPECT_LE(width(bold, pane.GetGroupCaption(g)), RectWidth(caption) - 6 - (RectHeight(caption) - 4))
            << pane.GetGroupCaption(g);
        for (int t = 0; t < pane.GetTaskCount(g); ++t) {
            const RECT task = pane.GetTaskRect(g, t);
            // A task loses 3 + 16 + 4 = 23 pixels to its icon and the gaps, so one 180 wide has
            // 157 for its name.
            EXPECT_LE(width(regular, pane.GetTaskCaption(g, t)), RectWidth(task) - 3 - 16 - 4)
                << pane.GetTaskCaption(g, t);
        }
    }
}

TEST_F(MainWindow, ClickOnATaskShowsAndFramesIt)
{
    RegisterDialogTemplate(DialogTemplate{IDD_CLICK_FORM, WS_CHILD, 0, 0, 300, 200, "",
                                          {{IDC_FORM_TITLE, "Static", "Ripeador", 0, 150, 6, 140, 12}}});
    // Both have to be registered before InitInstance: General is the task it shows at start, the
    // ripper the one the click asks for.
    for (int task : {TASK_RIPPER, TASK_GENERAL})
        RegisterTaskForm(task, [] { return std::make_unique<ClickForm>(); });
    ASSERT_TRUE(app.InitInstance());
    CTasksPaneView* view = app.m_pMainFrame->GetTasksPaneView();
    EXPECT_EQ(view->GetCurrentTask(), TASK_GENERAL);
    RECT task = view->GetPane().GetTaskRect(0, 1); // the ripper
    clickOn(view->GetPane().m_hWnd, (task.left + task.right) / 2, (task.top + task.bottom) / 2);
    // The click is real input and arrives through the event loop, so the switch is waited for
    // before the rest is read.
    EXPECT_TRUE(waitFor([&] { return view->GetCurrentTask() == TASK_RIPPER; }));
    EXPECT_EQ(view->GetPane().GetSelectedGroup(), 0);
    EXPECT_EQ(view->GetPane().GetSelectedTask(), 1);
    EXPECT_EQ(app.m_pMainFrame->GetActiveView(), app.m_pMainFrame->GetSplitter()->GetSecondPane());
    EXPECT_TRUE(app.m_pMainFrame->GetActiveView()->IsWindowVisible());
    EXPECT_EQ(GetProfileInt("", "LastProjectType", 0), static_cast<UINT>(TASK_RIPPER));
}

TEST_F(MainWindow, SplashFromShowToClose)
{
    // With the setting at 0 no splash is made, and CloseSplash has to cope with there being none.
    WriteProfileInt("Settings", "Splash", 0);
    app.StartSplash();
    EXPECT_EQ(app.GetSplash(), nullptr);
    app.CloseSplash();

    WriteProfileInt("Settings", "Splash", 1);
    app.StartSplash();
    CSplashWnd* splash = app.GetSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->IsWindowVisible()) << "hidden until shown";
    EXPECT_EQ(splash->m_nWidth, 480);
    app.ShowSplash();
    EXPECT_TRUE(splash->IsWindowVisible());
    // Alt+F4 and the window manager's close are ignored.
    clickOn(splash->m_hWnd);
    pressKey(WXK_F4, wxMOD_ALT);
    splash->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    // Gives both close requests time to be handled; without it the window could still be there
    // simply because nothing had arrived.
    pump(100);
    EXPECT_TRUE(splash->IsWindow());
    // The handle is kept because the splash object must not be used once CloseSplash has run.
    HWND window = splash->m_hWnd;
    app.CloseSplash();
    EXPECT_EQ(app.GetSplash(), nullptr);
    EXPECT_FALSE(::IsWindow(window));
}

TEST_F(MainWindow, DraggingTheSplashMovesIt)
{
    WriteProfileInt("Settings", "Splash", 1);
    app.StartSplash();
    app.ShowSplash();
    CSplashWnd* splash = app.GetSplash();
    ASSERT_NE(splash, nullptr);
    RECT before;
    splash->GetWindowRect(&before);
    wxWindow* widget = WxWidgetOf(splash->m_hWnd);
    // The simulator moves the real pointer, so the splash has to lie on top to receive the press.
    widget->Raise();
    pump(100);
    wxPoint start = widget->ClientToScreen(wxPoint(100, 100));
    wxUIActionSimulator sim;
    sim.MouseMove(start);
    pump(60);
    sim.MouseDown();
    pump(60);
    // Five steps of 8 by 6 pixels end 40 to the right and 30 down, the distances checked below;
    // the pauses let the window follow each step.
    for (int i = 1; i <= 5; ++i) {
        sim.MouseMove(start + wxPoint(i * 8, i * 6));
        pump(30);
    }
    sim.MouseUp();
    pump(100);
    RECT after;
    splash->GetWindowRect(&after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 30);
    app.CloseSplash();
}

} // namespace

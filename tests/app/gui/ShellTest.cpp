// The main window as the program builds it: task pane groups from the task
// table, task switching and history, the tray icon's clicks, closing, the
// start-up steps, on test forms registered for a few tasks.
#include "app/Aurivo.h"
#include "app/AurivoAbout.h"
#include "app/IRadioForm.h"
#include "app/MainFrame.h"
#include "app/ShellHooks.h"
#include "app/TaskForms.h"
#include "platform/win/Profile.h"
#include "platform/win/Sync.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/WxDc.h"
#include "platform/win/StringTable.h"
#include "vrx/controls/VrxAboutDialog.h"
#include "support/RegistryEnv.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Builds the real main frame over a private registry and drives it by window messages and direct
// calls. SetUp registers the dialog templates and a form maker for most tasks; a test then writes
// the profile values it needs and calls build(), because creating the frame already picks and
// shows the start task. The forms, radio and visualisation are test doubles that report into
// objects the fixture or the test owns, so their counts can still be read once the frame has
// destroyed its children. TearDown destroys the window first, then empties the form table and the
// hooks, which are shared by the whole process.
constexpr UINT IDD_TEST_FORM = 9400;

void registerTestTemplate()
{
    // The radio's id needs a template too: TestRadio derives from CIRadioForm and names no
    // template of its own. Both get the title control that FormTitleFollowsTheRightEdge looks up.
    for (UINT id : {IDD_TEST_FORM, IDD_IRADIO_FORM})
        RegisterDialogTemplate(DialogTemplate{id, WS_CHILD, 0, 0, 300, 200, "",
                                              {{IDC_FORM_TITLE, "Static", "Formulario", 0, 150, 6, 140, 12},
                                               {1300, "Button", "Aceptar", BS_PUSHBUTTON, 20, 40, 60, 14}}});
}

struct TestForm : CRivoFormView {
    TestForm() : CRivoFormView(IDD_TEST_FORM) {}
    // Deactivation adds nothing, so the count is the number of times the form came to the front:
    // shown, left and shown again gives 2.
    void OnActivateView(BOOL activate, CWnd*, CWnd*) override { activations += activate ? 1 : 0; }
    int activations = 0;
};

// Belongs to the fixture and not to the form, because the frame destroys its forms while the tests
// still have counts to read.
struct RadioCalls {
    int toggles = 0, stops = 0;
    std::string opened;
    bool frameShownAtOpen = false;
};

struct TestRadio : CIRadioForm {
    explicit TestRadio(RadioCalls* calls) : calls(calls) {}
    int OnIdle() override { return 1; }
    // Visibility has to be sampled inside this call: after InitInstance returns, the frame is
    // visible whichever came first. A call made before the app has a frame leaves the flag false
    // and does not crash.
    HRESULT OpenStationFile(const std::string& path) override
    {
        calls->opened = path;
        CAurivoApp* app = GetAurivoApp();
        calls->frameShownAtOpen = app && app->m_pMainFrame && app->m_pMainFrame->IsWindowVisible();
        return S_OK;
    }
    void ToggleRecording() override { ++calls->toggles; }
    void OnStop() override { ++calls->stops; }
    CDSLibHttpRadio2* GetVisualizationSource() override { return nullptr; }
    RadioCalls* calls;
};

// The count is reached through a pointer because the test reads it after the frame has closed and
// taken this window with it.
struct TestVisu : CWndVisu {
    explicit TestVisu(int* closes) : closes(closes) {}
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, SourceCallback) override
    {
        return CreateEx(0, "TestVisu", "", WS_CHILD | WS_VISIBLE, rect, parent, id);
    }
    int GetVisualizationType() const override { return 0; }
    void LoadVisualization() override {}
    bool IsFullScreen() const override { return false; }
    void Close() override { ++*closes; }
    void Wake() override {}
    int* closes;
};

struct TestApp : CAurivoApp {
    // Takes the place of a modal box, which would block the test. The id goes into the list in
    // order, so a test checks both which question came and that no other did.
    int AskUser(UINT stringId, UINT type) override
    {
        asked.push_back(stringId);
        lastType = type;
        return answer;
    }
    std::vector<UINT> asked;
    UINT lastType = 0;
    int answer = IDNO;
};

struct TestFrame : CMainFrame {
    // A question with a message id is noted as that number in decimal, one without as its text:
    // the busy warning becomes "2111", a custom confirmation its own words.
    int AskUser(const std::string& text, UINT, int messageId) override
    {
        asked.push_back(messageId ? std::to_string(messageId) : text);
        return answer;
    }
    std::vector<std::string> asked;
    int answer = IDNO;
};

// Members are destroyed in reverse order, so the frame goes before the radio counters its form
// points to, and the registry environment goes last.
class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTestTemplate();
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        app.m_strTitle = "Melodara Audio Studio";
        // The table is global; without this a maker left by another test could answer for a task
        // that must have no form here.
        ClearTaskForms();
        // TASK_PLAYER and TASK_EDIT are left out: SwitchingAndGoingBack needs tasks without a
        // form.
        for (int task : {TASK_CAPTURE, TASK_COPYCD, TASK_CONVERT, TASK_BURN, TASK_RIPPER, TASK_GENERAL, TASK_VIEW})
            RegisterTaskForm(task, [] { return std::make_unique<TestForm>(); });
        // The maker holds this fixture's address, so TearDown must clear the table before the
        // fixture goes.
        RegisterTaskForm(TASK_RADIO, [this] { return std::make_unique<TestRadio>(&radio); });
    }
    void TearDown() override
    {
        // A test may have closed the window itself or never built it, hence the check.
        if (frame.IsWindow())
            frame.DestroyWindow();
        ClearTaskForms();
        // Hooks set by a test capture its local variables by reference and must not outlive it.
        GetShellHooks() = ShellHooks{};
    }
    // The frame and its client; the app's frame pointer names it.
    void build()
    {
        // Both pointers are set before Create, so that code running while the frame and its first
        // form are made can already reach the frame through the app.
        app.m_pMainFrame = &frame;
        app.m_pMainWnd = &frame;
        ASSERT_TRUE(frame.Create(app.m_strTitle));
        view = frame.GetTasksPaneView();
        ASSERT_NE(view, nullptr);
    }
    std::vector<std::string> groupCaptions()
    {
        std::vector<std::string> out;
        for (int g = 0; g < view->GetPane().GetGroupCount(); ++g)
            out.push_back(view->GetPane().GetGroupCaption(g));
        return out;
    }
    // FindTask can know a task that has no place in the pane; its pane index then stays negative.
    // Both conditions are needed to tell "shown" from "known".
    bool inPane(int task)
    {
        int group = -1, paneTask = -1;
        return view->FindTask(task, &group, &paneTask) && paneTask >= 0;
    }
    CWnd* shownForm() const { return frame.GetSplitter()->GetSecondPane(); }

    RegistryEnv env;
    TestApp app;
    RadioCalls radio;
    TestFrame frame;
    CTasksPaneView* view = nullptr;
};

TEST_F(Shell, PaneShowsTheFourGroupsLessWhatIsHidden)
{
    build();
    EXPECT_EQ((std::vector<std::string>{"Funciones principales", "Herramientas", "Configuración", "Ayuda"}),
              groupCaptions());
    EXPECT_EQ(view->GetPane().GetTaskCount(0), 7);
    EXPECT_EQ(view->GetPane().GetTaskCaption(0, 1), "Ripeador de Audio CD/DVD");
    EXPECT_FALSE(inPane(TASK_HELP)) << "no help file beside the program";
    EXPECT_FALSE(view->FindTask(TASK_LABEL_EDITOR)) << "no Etikora.exe";
    EXPECT_FALSE(view->FindTask(5)) << "no caption";

    // The hidden state is set through a static call and not through the view, so the pane has to
    // be refreshed before the change is visible.
    CTasksPaneView::SetTaskHidden(TASK_BURN, TRUE);
    CTasksPaneView::SetTaskHidden(TASK_GENERAL, TRUE);
    CTasksPaneView::SetTaskHidden(TASK_VIEW, TRUE);
    view->RefreshTaskPane();
    EXPECT_FALSE(inPane(TASK_BURN));
    // With its general and view tasks hidden, "Configuración" is left empty and its caption goes;
    // the first group loses one task and stays.
    EXPECT_EQ((std::vector<std::string>{"Funciones principales", "Herramientas", "Ayuda"}), groupCaptions());
    // A hidden task's form is still there for the code.
    EXPECT_EQ(view->SwitchToTask(TASK_BURN), S_OK);
    EXPECT_EQ(GetProfileInt("", "LastProjectType", -1), static_cast<UINT>(TASK_BURN));
}

TEST_F(Shell, HelpFileAndLabelEditorBesideTheProgramAddTheirTasks)
{
    // The path and both files have to exist before build(): the pane's tasks are chosen while the
    // frame is created.
    app.m_strAppPath = env.Dir().file("melodara");
    std::ofstream(env.Dir().file("melodara.pdf")) << "help";
    std::ofstream(env.Dir().file("Etikora.exe")) << "editor";
    build();
    EXPECT_TRUE(inPane(TASK_HELP));
    EXPECT_TRUE(inPane(TASK_LABEL_EDITOR));
    EXPECT_EQ(TrayMenuCommands(0, true), (std::vector<UINT>{0, ID_TRAY_RESTORE, ID_TRAY_HELP, ID_TRAY_EXIT}));
}

TEST_F(Shell, StartTaskFromTheProfile)
{
    // A start value of 0 or an absent one falls back on the last task, and a last task that is
    // absent or unusable (25) falls back on the general settings. In the third row both are stored
    // and the start value wins. It is not a task number itself: 5 starts TASK_CONVERT, while the
    // pane has no task 5.
    struct Case {
        int startWith; // -1: absent
        int last;      // -1: absent
        int start;
    } cases[] = {{0, -1, TASK_GENERAL}, {-1, 25, TASK_GENERAL}, {5, 3, TASK_CONVERT}, {0, 3, TASK_COPYCD}};
    for (const Case& c : cases) {
        // Writing a null string deletes the value. Without this a case marked -1 would read what
        // the case before it stored.
        WriteProfileString("", "StartWithProjectType", nullptr);
        WriteProfileString("", "LastProjectType", nullptr);
        if (c.startWith >= 0)
            WriteProfileInt("", "StartWithProjectType", c.startWith);
        if (c.last >= 0)
            WriteProfileInt("", "LastProjectType", c.last);
        EXPECT_EQ(CMainFrame::StartTask(), c.start) << c.startWith << " " << c.last;
    }
    WriteProfileInt("", "StartWithProjectType", 5);
    build();
    EXPECT_EQ(view->GetCurrentTask(), TASK_CONVERT);
    EXPECT_EQ(frame.GetActiveView(), shownForm());
    EXPECT_EQ(view->GetPane().GetTaskCaption(view->GetPane().GetSelectedGroup(), view->GetPane().GetSelectedTask()),
              "Convertir Audio");
}

TEST_F(Shell, SwitchingAndGoingBack)
{
    WriteProfileInt("", "StartWithProjectType", 1); // the radio
    build();
    // The start task alone makes no history; a first switch is needed before there is anything to
    // go back to.
    EXPECT_EQ(view->GoBack(), E_FAIL) << "no previous task yet";
    ASSERT_EQ(app.SwitchToTask(TASK_COPYCD), S_OK);
    CWnd* copy = shownForm();
    ASSERT_EQ(app.SwitchToTask(TASK_RIPPER), S_OK);
    CWnd* ripper = shownForm();
    EXPECT_NE(copy, ripper);
    // The history is one task deep: going back exchanges the current and the previous task. From
    // the ripper it leads to the copy task, and a second time to the ripper again, not on to the
    // radio.
    EXPECT_EQ(app.GoBack(), S_OK);
    EXPECT_EQ(view->GetCurrentTask(), TASK_COPYCD);
    EXPECT_EQ(shownForm(), copy);
    EXPECT_EQ(app.GoBack(), S_OK);
    EXPECT_EQ(view->GetCurrentTask(), TASK_RIPPER);
    // Once for the switch and once for going back. The same form object is reused, otherwise its
    // count would start again.
    EXPECT_EQ(dynamic_cast<TestForm*>(ripper)->activations, 2);

    // No form (a player, or a form that is not built): task 0 is framed,
    // the shown form and "LastProjectType" stay.
    for (int task : {TASK_PLAYER, TASK_EDIT}) {
        // S_FALSE still makes the task current, as the last line of the test shows, but neither
        // replaces the form nor stores the task as the last one.
        EXPECT_EQ(app.SwitchToTask(task), S_FALSE);
        EXPECT_EQ(shownForm(), ripper);
        EXPECT_EQ(GetProfileInt("", "LastProjectType", -1), static_cast<UINT>(TASK_RIPPER));
        EXPECT_EQ(view->GetPane().GetSelectedGroup(), 0);
        EXPECT_EQ(view->GetPane().GetSelectedTask(), 0);
    }
    // A failed switch, unlike S_FALSE, leaves the current task as it was.
    EXPECT_EQ(app.SwitchToTask(7), E_FAIL) << "a task that is never added";
    EXPECT_EQ(view->GetCurrentTask(), TASK_EDIT);
}

// The layout is plain arithmetic and needs no window. A 200-wide view gives the visualisation 150
// rows, so the pane keeps 700 - 150 = 550. At a height of 100 the same sum would be -50, and the
// pane is held at 0. Without a visualisation the pane gets the whole 700.
TEST_F(Shell, PaneAndVisualisationShareTheView)
{
    struct Case {
        int cx, cy, type;
        bool show;
        int paneHeight, visuTop, visuHeight;
    } cases[] = {
        {200, 700, 0, true, 550, 550, 150},
        {200, 700, -1, true, 680, 680, 100}, // closed: only its top 20 pixels show
        {200, 700, 0, false, 700, 0, 0},
        {200, 100, 0, true, 0, 0, 150}, // never below 0
    };
    for (const Case& c : cases) {
        TasksPaneLayout l = ComputeTasksPaneLayout(c.cx, c.cy, c.show, c.type, false);
        EXPECT_EQ(l.paneHeight, c.paneHeight) << c.cy << " " << c.type;
        EXPECT_EQ(l.visu.top, c.visuTop) << c.cy << " " << c.type;
        EXPECT_EQ(RectHeight(l.visu), c.visuHeight) << c.cy << " " << c.type;
    }
}

TEST_F(Shell, TrayClicksOnAFakeClock)
{
    WriteProfileInt("", "StartWithProjectType", 13); // the general settings
    build();
    // The tray icon reports the mouse message in lParam. The result is 1 for a click the frame
    // handles and 0 for a plain mouse move.
    auto tray = [&](UINT mouse) { return frame.SendMessage(WM_TRAY_CALLBACK, 0, mouse); };
    // A single left click acts after 500 ms: radio task, recording toggled.
    EXPECT_EQ(tray(WM_LBUTTONUP), 1);
    // The clock is passed in, so nothing waits: 100 ms ahead the 500 ms timer is not yet due, 600
    // ms ahead it is. The delay leaves time for a second click to arrive.
    RunDueTimers(GetTickCount() + 100);
    EXPECT_EQ(radio.toggles, 0);
    RunDueTimers(GetTickCount() + 600);
    EXPECT_EQ(radio.toggles, 1);
    EXPECT_EQ(view->GetCurrentTask(), TASK_RADIO);
    // A double click only brings the window up.
    tray(WM_LBUTTONUP);
    tray(WM_LBUTTONDBLCLK);
    // The count staying at 1 after the due time shows that the double click cancelled the timer
    // its first release had started.
    RunDueTimers(GetTickCount() + 600);
    EXPECT_EQ(radio.toggles, 1);
    EXPECT_TRUE(frame.IsWindowVisible());
    // A right double click toggles once; the release after it shows no menu.
    tray(WM_RBUTTONDBLCLK);
    EXPECT_EQ(radio.toggles, 2);
    // The flag lives for one release: the double click sets it and the next right button release
    // uses it up, so a later single click can show the menu again.
    EXPECT_TRUE(frame.m_bSkipTrayMenu);
    tray(WM_RBUTTONUP);
    EXPECT_FALSE(frame.m_bSkipTrayMenu);
    EXPECT_EQ(tray(WM_MOUSEMOVE), 0);

    // The first argument chooses the recording entry: 1 offers to start, 2 to stop, and 0, used in
    // the help file test, offers none. The second one adds the help entry.
    EXPECT_EQ(TrayMenuCommands(1, false), (std::vector<UINT>{ID_TRAY_RECORD, 0, ID_TRAY_RESTORE, ID_TRAY_EXIT}));
    EXPECT_EQ(TrayMenuCommands(2, false), (std::vector<UINT>{ID_TRAY_STOP_RECORD, 0, ID_TRAY_RESTORE, ID_TRAY_EXIT}));

    // Without a notification area (Xvfb) a minimised window stays reachable.
    frame.ShowWindow(SW_SHOW);
    frame.SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(frame.IsWindowVisible());
}

TEST_F(Shell, CloseWaitsForJobsAndAsksWhileRecording)
{
    int visuCloses = 0;
    // Set before build(), because the task pane asks the hook for its visualisation while it is
    // created.
    GetShellHooks().makeVisualization = [&] { return std::make_unique<TestVisu>(&visuCloses); };
    build();
    RECT client;
    frame.GetClientRect(&client);
    // Read now, since the window is gone when the saved splitter sizes are compared.
    const int width = client.right;
    // While a disc job or a conversion runs, WM_CLOSE is refused outright. The default answer IDNO
    // plays no part in that; the window stays because of the job.
    app.m_bDiscJobBusy = TRUE;
    frame.SendMessage(WM_CLOSE);
    EXPECT_EQ(frame.asked, (std::vector<std::string>{"2111"}));
    EXPECT_TRUE(frame.IsWindow());
    app.m_bDiscJobBusy = FALSE;
    app.m_bConvertBusy = TRUE;
    frame.SendMessage(WM_CLOSE);
    EXPECT_TRUE(frame.IsWindow());
    app.m_bConvertBusy = FALSE;

    frame.m_strCloseConfirmation = "¿Realmente desea salir?";
    frame.asked.clear();
    frame.SendMessage(WM_CLOSE);
    EXPECT_EQ(frame.asked, (std::vector<std::string>{"¿Realmente desea salir?"}));
    EXPECT_TRUE(frame.IsWindow());
    // After a No nothing has been shut down yet: the radio is stopped only when the close goes
    // ahead.
    EXPECT_EQ(radio.stops, 0);

    frame.answer = IDYES;
    frame.SendMessage(WM_CLOSE);
    EXPECT_FALSE(frame.IsWindow());
    EXPECT_EQ(radio.stops, 1);
    EXPECT_EQ(visuCloses, 1);
    EXPECT_FALSE(app.m_bAcceptMessages);
    // For a client 800 pixels wide this is "-1 150 -1 649": the two panes and one more pixel make
    // up the width.
    EXPECT_EQ(GetProfileString("SplitterWnd", "Panes_0", ""), "-1 150 -1 " + std::to_string(width - 151))
        << "sizes saved with the splitter";
}

// The minimum is 800 x 600 at 96 dpi and grows in proportion: 800 * 144 / 96 = 1200 and 600 * 144
// / 96 = 900. The window part asks for 300 x 200 and must get the minimum for the resolution of
// the screen it runs on, measured on the client area.
TEST_F(Shell, MinimumSizeFollowsTheScreen)
{
    SIZE at96 = CMainFrame::MinimumSize(96, 96), at144 = CMainFrame::MinimumSize(144, 144);
    EXPECT_EQ(at96.cx, 800);
    EXPECT_EQ(at96.cy, 600);
    EXPECT_EQ(at144.cx, 1200);
    EXPECT_EQ(at144.cy, 900);
    build();
    frame.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    frame.GetClientRect(&r);
    SIZE here = CMainFrame::MinimumSize(GetScreenDpi(LOGPIXELSX), GetScreenDpi(LOGPIXELSY));
    EXPECT_EQ(r.right, here.cx);
    EXPECT_EQ(r.bottom, here.cy);
}

TEST_F(Shell, FormTitleFollowsTheRightEdge)
{
    WriteProfileInt("", "StartWithProjectType", 2); // the recorder
    build();
    CWnd* form = shownForm();
    // Taken in the form's own coordinates, so that moving the form on the screen does not count as
    // a move of the title.
    auto titleRect = [&] {
        RECT t;
        ::GetWindowRect(form->GetDlgItem(IDC_FORM_TITLE)->m_hWnd, &t);
        form->ScreenToClient(&t);
        return t;
    };
    RECT client;
    form->GetClientRect(&client);
    const RECT before = titleRect();
    form->MoveWindow(0, 0, client.right + 300, client.bottom);
    const RECT after = titleRect();
    EXPECT_EQ(after.left, before.left + 300);
    EXPECT_EQ(RectWidth(after), RectWidth(before));
}

TEST_F(Shell, StartUpSteps)
{
    // Updates hidden on the machine: nothing asked, "HideUpdate" written.
    app.m_bHideUpdates = 1;
    app.DecideUpdateCheck();
    EXPECT_EQ(GetProfileInt("", "HideUpdate", 0), 1u);
    EXPECT_TRUE(app.asked.empty());
    // First run: the question once, whatever the answer.
    app.m_bHideUpdates = 0;
    int checks = 0;
    // One counter tells the two kinds apart: a quiet check adds 10, an ordinary one adds 1. The
    // later 11 is therefore one of each.
    GetShellHooks().updateCheck = [&](bool quiet) { checks += quiet ? 10 : 1; };
    app.answer = IDYES;
    app.DecideUpdateCheck();
    // The second call finds "FirstTimeRun" already written as 0 and asks nothing.
    app.DecideUpdateCheck();
    EXPECT_EQ(app.asked, (std::vector<UINT>{2339}));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(GetProfileInt("Settings", "FirstTimeRun", 1), 0u);
    app.m_nUpdateCheck = 1;
    app.DecideUpdateCheck();
    EXPECT_EQ(checks, 11) << "asked for at start: the quiet check";

    WriteProfileInt("Settings", "BUP", 2);
    WriteProfileInt("Settings", "Bandwidth", 64);
    app.ReadSettingsCopies();
    // A stored 2 does not count as set. The pregap and the splitter sizes below were never written
    // by this test, so they show the defaults.
    EXPECT_FALSE(app.m_bBUP);
    EXPECT_EQ(app.m_nBandwidth, 64);
    EXPECT_EQ(app.m_nAudioCDTrackPregap, 2);
    EXPECT_EQ(GetProfileString("SplitterWnd", "Panes_0", ""), "-1 204 -1 584");

    app.RegisterRememberedBoxes();
    ASSERT_EQ(app.m_MessageBoxAutoAnswers.size(), 2u);
    EXPECT_EQ(app.m_MessageBoxAutoAnswers[1]->id, 2459);
    // The remembered box is registered with the same flags that WarnWithoutMp3Encoder passes when
    // it asks; the check on lastType below holds the two together.
    EXPECT_EQ(app.m_MessageBoxAutoAnswers[1]->flags, 0x22000030u);
    // The list still holds the update question from above.
    app.asked.clear();
    app.m_Mp3Codecs.m_bLameFound = FALSE;
    app.WarnWithoutMp3Encoder();
    EXPECT_EQ(app.asked, (std::vector<UINT>{2459}));
    EXPECT_EQ(app.lastType, 0x22000030u);
    app.m_Mp3Codecs.m_bLameFound = TRUE;
    app.WarnWithoutMp3Encoder();
    EXPECT_EQ(app.asked.size(), 1u);
}

TEST_F(Shell, FileOfTheFirstStartOpensOnceTheWindowShows)
{
    std::string station = env.Dir().file("radio.pls");
    std::ofstream(station) << "[playlist]\n";
    // A switch, then the station's absolute path (not taken for a switch).
    app.m_CmdInfo.ParseParam("/f3");
    app.m_CmdInfo.ParseParam(station);
    // Keeps the missing encoder question out of the start-up.
    app.m_Mp3Codecs.m_bLameFound = TRUE;
    // InitInstance makes a frame of its own; the fixture's frame and build() are not used here.
    // TearDown does not know that frame, so the test has to destroy it at the end.
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(radio.opened, station);
    EXPECT_TRUE(radio.frameShownAtOpen);
    CTasksPaneView* started = app.m_pMainFrame->GetTasksPaneView();
    EXPECT_EQ(started->GetCurrentTask(), TASK_RADIO);
    app.OpenRadioFile(env.Dir().file("missing.pls"));
    EXPECT_EQ(radio.opened, station) << "a file that is not there is not opened";
    app.m_pMainFrame->DestroyWindow();
}

} // namespace

namespace {

// What an about box showed, read once it is on screen; OK then closes it.
struct AboutSeen {
    std::string link, version, copyright;
    // The icon and developer flags start as the opposite of what the pane's box must show, so a
    // reading that never took place fails the test.
    bool icon = false, developerShown = true, modalWhileShown = false;
};

// Must be called before the message that opens the box: the box is modal, so that SendMessage
// returns only after it has closed. The queued call runs inside the box's own event loop, and both
// references have to stay valid until then.
void readAboutOnceShown(TestApp& app, AboutSeen& seen)
{
    wxTheApp->CallAfter([&app, &seen] {
        wxDialog* shown = nullptr;
        // The queued call may run before the box is on the screen, so it keeps looking through the
        // top-level windows.
        waitFor([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShownOnScreen())
                    shown = d;
            return shown != nullptr;
        });
        ASSERT_NE(shown, nullptr);
        HWND about = WindowOfWidget(shown);
        auto text = [about](UINT id) { return CWnd::FromHandle(::GetDlgItem(about, int(id)))->GetWindowText(); };
        seen.link = text(CVrxAboutDialog::IDC_LINK1);
        seen.version = text(CVrxAboutDialog::IDC_VERSION);
        seen.copyright = text(CVrxAboutDialog::IDC_COPYRIGHT);
        seen.icon = shown->GetIcon().IsOk();
        seen.developerShown = ::IsWindowVisible(::GetDlgItem(about, CVrxAboutDialog::IDC_LINK2));
        // The app's pointer can be checked only from here: by the time the opening call returns,
        // it is null again.
        seen.modalWhileShown = app.m_pModalDialog && app.m_pModalDialog->m_hWnd == about;
        ::SendMessage(about, WM_COMMAND, CVrxAboutDialog::IDC_OK, 0);
    });
}

} // namespace

TEST_F(Shell, AboutBoxesOfThePaneAndTheForms)
{
    build();
    AboutSeen program;
    readAboutOnceShown(app, program);
    view->SendMessage(WM_COMMAND, 2083, 0);
    EXPECT_EQ(program.link, LoadStringResource(CVrxAboutDialog::IDS_DEVELOPER_SITE));
    EXPECT_EQ(program.version, "1.0.0.0");
    EXPECT_EQ(program.copyright, LoadStringResource(IDS_PROGRAM_COPYRIGHT));
    EXPECT_TRUE(program.icon);
    EXPECT_FALSE(program.developerShown);
    EXPECT_TRUE(program.modalWhileShown);
    EXPECT_EQ(app.m_pModalDialog, nullptr);

    // The form's box takes its version from this string, whereas the pane's box above showed its
    // own.
    app.m_strVersionNo = "1.0 (build 7)";
    AboutSeen form;
    readAboutOnceShown(app, form);
    shownForm()->SendMessage(WM_COMMAND, ID_FORM_ABOUT, 0);
    EXPECT_EQ(form.link, LoadStringResource(IDS_ABOUT_SITE));
    EXPECT_EQ(form.version, "1.0 (build 7)");
    EXPECT_EQ(form.copyright, LoadStringResource(IDS_ABOUT_COPYRIGHT));
    EXPECT_TRUE(form.icon);
    EXPECT_FALSE(form.modalWhileShown);
}
